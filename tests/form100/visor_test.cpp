// The same fixture declaration through the return viewer and into the
// form-100 file: the totals of the viewer's page "3 " (work income and
// movable capital) and the fields of page 2 of the file agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declaraciones.h"
#include "kit/salida.h"
#include "platform/text.h"
#include "support/golden.h"
#include "viewer/paginas.h"
#include "viewer/visor.h"

namespace {

using namespace qdx;

struct VisorYFichero : qdxtest::Declaraciones {};

// The amount at column 67 of the first line of the text file whose text
// (from column 1) begins with `texto` (Latin-1, as the file holds it);
// nothing when absent.
std::optional<Num> importeVisor(const std::string& fichero, std::string_view texto) {
    const std::string buscado = F_ALFAMIN(cp(texto));
    for (std::size_t i = 0; i < fichero.size();) {
        std::size_t fin = fichero.find("\r\n", i);
        if (fin == std::string::npos) fin = fichero.size();
        const std::string l = fichero.substr(i, fin - i);
        i = fin + 2;
        if (l.size() < 2 || !l.substr(1).starts_with(buscado)) continue;
        if (l.size() < 68) return Num();
        std::string cifra;
        for (char c : l.substr(67, 11))
            if (c != ',' && c != ' ') cifra += c;
        return cifra.empty() ? Num() : Num::val(cifra);
    }
    return std::nullopt;
}

TEST_F(VisorYFichero, WorkIncomeAndCapitalTotalsAgree) {
    // The file's page 2, from a calculation of its own.
    std::string pagina2;
    for (const qdxtest::Hoja& h : qdxtest::hojasDe(fichero(qdxtest::kCompleta, 1)))
        if (h.pagina == "2 ") pagina2 = h.cuerpo;
    ASSERT_EQ(pagina2.size(), 585u);
    const auto campoFichero = [&](int n) {
        const std::string c = pagina2.substr(static_cast<std::size_t>((n - 1) * 13), 13);
        const Num v = Num::val(c.starts_with('N') ? c.substr(1) : c) / Num(100);
        return c.starts_with('N') ? -v : v;
    };

    // The viewer's page "3 " of the same declaration into its text file.
    PaginasVisor paginas;
    registraPaginas(paginas);
    q.mem.MMEMDIRWIN = "true";
    q.mem.MMEMIMPWIN = "+";
    Visor v(q);
    v.MDECLAR = "1";
    v.MMENUVIS = "1";
    v.MNOMBREVIS = "RENTA : PRUEBA";
    calculaRenta(q, v.calculo, Declaracion::individual('1'), "SI");
    marcasPagina(v.calculo);
    v.salida.MODOSALIDA = std::string(modo::Impresora);
    ASSERT_TRUE(corridaVisor(v, paginas, "3 "));
    const std::string texto = qdxtest::fileBytes(oficina.dir() / "VISRENTA.TXT");

    struct Caso {
        const char* linea;
        int campo;
    } casos[] = {
        {"Retribuciones dinerarias", 1},
        {"RENDIMIENTO INTEGRO DEL TRABAJO", 10},
        {"  Cotizaciones a la Seguridad Social", 11},
        {"  Defensa jurídica", 13},
        {"  Cuotas sindicales", 14},
        {"Total gastos deducibles", 15},
        {"RENDIMIENTO NETO DEL TRABAJO", 16},
        {"RENDIMIENTO NETO REDUCIDO DEL TRABAJO", 21},
        {"Dividendos y participaciones", 24},
    };
    for (const Caso& c : casos) {
        const auto visto = importeVisor(texto, c.linea);
        ASSERT_TRUE(visto.has_value()) << c.linea;
        EXPECT_EQ(*visto, campoFichero(c.campo)) << c.linea;
    }
    // The capped ones are really capped here: 620.00 of legal defence.
    EXPECT_EQ(campoFichero(13), Num(500));
}

}  // namespace
