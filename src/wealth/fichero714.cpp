/*
 * Builds the form-714 file of one member in memory and hands it to a run of form files for
 * writing. ficheroPatrimonio reads the member's items once, writes the header, then writes each
 * listed page that is "D " or has its A_PAGINAPA flag set. Each page is a loop of sheets: the
 * writer is found by name, may raise the sheet count, and each sheet body must match the page's
 * fixed length. F_FICHEPAT wraps the build in a callback for the run, turning the two build
 * exceptions into a row-23 message; writing and ending a run share the one run type from
 * tipoCorrida.
 */
#include "wealth/fichero714.h"

#include <stdexcept>

#include "kit/areas.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/text.h"
#include "wealth/calcpat.h"

namespace qdx {

namespace {

constexpr std::string_view kModelo = "714";
constexpr std::string_view kExtension = "PAT";
constexpr std::string_view kCarpetaAgencia = "\\AEAT\\714\\";
constexpr std::string_view kVersion = "1.00";

// Header and <AUX> block (17 + 311 characters).
void cabecera(FicheroFormulario& f, const Qdx& q) {
    const std::string lengua = trim(q.mem.MMEMLENGU);
    // A blank language setting falls back to "E".
    cabeceraFormulario(f, kModelo, lengua.empty() ? std::string("E") : lengua, kVersion, q.mem.MMEMNIFDES);
}

// One page: every sheet its writer asks for, each body checked against the
// page's length.
void pagina(Qdx& q, FicheroFormulario& f, const DeclaracionPatrimonio& d,
            std::map<std::string, std::vector<BienPatrimonio>, std::less<>>& bienes, std::string_view codigo) {
    const std::string etiqueta = etiquetaPaginaPatrimonio(codigo);
    const auto& escritores = escritoresPatrimonio();
    const auto escritor = escritores.find(escritorPaginaPatrimonio(codigo));
    const int longitud = longitudPaginaPatrimonio(codigo);
    // The count starts at one sheet of one; a writer may raise MPAGCOMP through the reference, and
    // the loop condition reads it again on every sheet.
    HojaPatrimonio hoja{q, f, d, std::string(codigo), 1, 1, &bienes};
    while (hoja.MPAGACTU <= hoja.MPAGCOMP) {
        f.escribe("<T" + std::string(kModelo) + etiqueta + ">");
        // The position is taken before the flag, so the one-character flag (" " on the first
        // sheet, "C" after it) counts toward the page length.
        const int inicio = f.MCOL;
        F_IMPR(f, 0, 0, hoja.MPAGACTU == 1 ? " " : "C", 1);
        // With no writer of that name, only the flag is written, and the length check fails for
        // any page longer than one character.
        if (escritor != escritores.end()) escritor->second(q, hoja);
        q.db.select(kAreaLista);
        if (f.MCOL - inicio != longitud)
            throw PaginaMalFormada("pagina " + trim(codigo) + ": " + std::to_string(f.MCOL - inicio) +
                                   " caracteres en lugar de " + std::to_string(longitud));
        f.escribe("</T" + std::string(kModelo) + etiqueta + ">\r\n");
        ++hoja.MPAGACTU;
    }
}

}  // namespace

std::string escritorPaginaPatrimonio(std::string_view p) { return "IMPPA" + trim(p); }

std::string etiquetaPaginaPatrimonio(std::string_view p) {
    // Every other code becomes its page number zero-padded to two digits, so "3 " gives "03" and
    // "10" gives "10".
    if (p == "D ") return "11";
    return strZero(numeroPaginaFormulario(p), 2);
}

int longitudPaginaPatrimonio(std::string_view p) {
    // Pages 1 to 10.
    static constexpr int kLongitudes[] = {790, 1468, 1714, 2129, 2066, 1246, 1737, 1779, 391, 304};
    if (p == "D ") return 128;
    const int n = numeroPaginaFormulario(p);
    // An unknown code gives -1, which no body length can equal, so such a page always throws.
    return n >= 1 && n <= 10 ? kLongitudes[n - 1] : -1;
}

std::string discoPatrimonio(int familia, int digito) {
    return std::string(kCarpetaAgencia) + nombreFormulario(kModelo, familia, digito, kExtension);
}

std::string discoPatrimonio(const DeclaracionPatrimonio& d) { return discoPatrimonio(d.familia.numero(), d.MDECLAR); }

std::string ficheroPatrimonio(Qdx& q, const DeclaracionPatrimonio& d, std::string* paginaEnCurso) {
    FicheroFormulario f;
    BienesPorClase bienes = bienesDeclaracion(q, d, true);
    cabecera(f, q);
    // Codes are two characters each, and i + 1 < size keeps a trailing odd character from being
    // read.
    for (std::size_t i = 0; i + 1 < kPaginasPatrimonio714.size(); i += 2) {
        const std::string_view codigo = kPaginasPatrimonio714.substr(i, 2);
        if (codigo != "D " && d.pat.A_PAGINAPA[numeroPaginaFormulario(codigo)] == 0) continue;
        // Recorded before the page is written, so an exception from inside it names the page.
        if (paginaEnCurso) *paginaEnCurso = trim(codigo);
        pagina(q, f, d, bienes, codigo);
    }
    finFormulario(f, kModelo);
    q.db.select(kAreaLista);
    return std::move(f.bytes);
}

void calculaDeclaracion(Qdx& q, DeclaracionPatrimonio& d) {
    // The member number becomes its digit character: 3 gives '3'.
    calculaPatrimonio(q, d.familia, d.pat, static_cast<char>('0' + d.MDECLAR));
}

namespace {

const TipoCorrida& tipoCorrida() {
    static const TipoCorrida tipo{std::string(kModelo), std::string(kExtension), "INTERPAT", 11,
                                  std::string(kCarpetaAgencia), "", ""};
    return tipo;
}

}  // namespace

void terminaCorridaPatrimonio(Qdx& q, CorridaPatrimonio& c) {
    std::string error;
    if (!c.termina(tipoCorrida(), error)) avisoTecla(q, error);
    q.db.select(kAreaLista);
}

bool F_FICHEPAT(Qdx& q, CorridaPatrimonio& c, DeclaracionPatrimonio& d, std::string& error) {
    error.clear();
    // A stopped run answers false at once and leaves `error` empty.
    if (c.detenida) return false;
    d.M_DISCO = discoPatrimonio(d);
    auto contenido = [&](std::string& bytes, std::string& rechazo) {
        q.db.select(kAreaLista);
        limpiaMensaje(q);
        q.con.screen.write(23, 4, "PREPARANDO -> " + d.M_DISCO);
        // For family 7, member 1, this gives the prefix "¡ 007/1 PAGINA ", after which the page
        // code is appended.
        const std::string quien = cp("¡ ") + strZero(d.familia.numero(), 3) + "/" + std::to_string(d.MDECLAR) + cp(" PAGINA ");
        std::string paginaEnCurso;
        try {
            bytes = ficheroPatrimonio(q, d, &paginaEnCurso);
        } catch (const CampoNoCabe& e) {
            // The width of the field that did not fit is put in the message, which asks for a key
            // press.
            rechazo = quien + paginaEnCurso + " CAMPO NO CABE EN " + std::to_string(e.ancho) + " ! Pulse una tecla";
            return false;
        } catch (const PaginaMalFormada&) {
            rechazo = quien + paginaEnCurso + " MAL FORMADA ! Pulse una tecla";
            return false;
        }
        return true;
    };
    const bool ok = c.escribe(q.db, q.rutas, tipoCorrida(), d.M_DISCO, d.M_DISCO, contenido, error);
    q.db.select(kAreaLista);
    return ok;
}

}  // namespace qdx
