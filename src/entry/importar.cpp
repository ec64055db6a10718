/*
 * Fills a new element of sections "D1", "D2", "D4" and "D5" from a link-table record picked by
 * client number. F_IMPORTAR takes the table from the section code and opens it in the link area.
 * It then loops: pideNumero asks for a number, buscaEnlace finds the record, importesEnlace slices
 * its amounts, and importeQueNoCabe checks them against RENTA14's field widths. Only then are the
 * amounts and the reshaped text copied into the working variables. Both exits close the window and
 * reselect the RENTA14 area.
 */
#include "entry/importar.h"

#include "registros/renta14.h"
#include "platform/cp850.h"
#include "platform/dospath.h"
#include "platform/text.h"
#include "kit/fields.h"
#include "kit/windows.h"

namespace qdx {

namespace {

constexpr int kColVentana = 29;

// The prompt for the client number; the number typed, or -1 to leave.
long pideNumero(Qdx& q) {
    Screen& s = q.con.screen;
    Num numero = 0;
    {
        Confirmacion sinConfirmar(q);
        bindKey(q, '-', F_SETMENU);
        aviso(q);
        s.clear(15, 28, 15, 53);
        s.write(15, 28, cp("¿ NUMERO ?       (-) Salir"));
        // The validation takes only 1 to 9998, so 0 and 9999 are refused even though the
        // four-digit mask can show them.
        F_GET(q, 15, 39, numero, "9999", {}, [&numero](Qdx&) { return numero > Num(0) && numero < Num(9999); });
        q.con.entry.read();
        unbindKey(q, '-');
    }
    // Clears row 13, where F_IMPORTAR writes "¡ NO EXISTE !", so a message about the previous
    // number goes once a new one is read.
    s.clear(13, 28, 13, 53);
    return numero.toLong();
}

}  // namespace

std::string tablaEnlace(std::string_view apartado) {
    if (apartado == "D1") return "EMPDN14.DBF";
    if (apartado == "D2") return "EMPDS14.DBF";
    if (apartado == "D4") return "EMPEM14.DBF";
    if (apartado == "D5") return "AGREM14.DBF";
    return "";
}

std::vector<Num> importesEnlace(const WorkArea& t) {
    std::vector<Num> v;
    v.reserve(kImportesEnlace);
    for (int k = 1; k <= kImportesEnlace; ++k) {
        // Each field holds ten slices of 13 characters, with VALOR3 holding eleven. For k = 14:
        // VALOR2, primero 11, start (14 - 11) * 13 + 1 = 40, so characters 40-52.
        const char* campo = k <= 10 ? "VALOR1" : k <= 20 ? "VALOR2" : "VALOR3";
        const int primero = k <= 10 ? 1 : k <= 20 ? 11 : 21;
        const std::string trozo = substr1(t.getC(campo), (k - primero) * kAnchoImporteEnlace + 1, kAnchoImporteEnlace);
        v.push_back(round2(Num::val(trim(trozo))));
    }
    return v;
}

std::uint32_t buscaEnlace(WorkArea& t, long numero) {
    for (t.goTop(); !t.eof(); t.skip())
        if (Num::val(trim(t.getC("NUMERO"))) == Num(numero)) return t.numeroRegistro();
    return 0;
}

std::string textoImportado(std::string_view apartado, std::string_view textoEnlace) {
    std::string t = padRight(textoEnlace, kLargoTexto);
    if (apartado == "D5") {
        if (t[18] != ' ') t[18] = ' ';
        return t;
    }
    // Keeps positions 1-27, the epigraph of 28-33 trimmed and left-aligned in six places, then
    // 34-40, and adds 30 blanks of room for the step below.
    t = substr1(t, 1, 27) + padRight(trim(substr1(t, 28, 6)), 6) + substr1(t, 34, 7) + space(30);
    // Without a point at position 31, the string becomes 1-30, ".", 31-32, then 37 onward. For
    // example, epigraph "123456" comes out as "123.45", which drops its sixth character and
    // positions 34-36.
    if (t[30] != '.') t = substr1(t, 1, 30) + "." + substr1(t, 31, 2) + substr1(t, 37, 34);
    return padRight(t, kLargoTexto);
}

int importeQueNoCabe(const WorkArea& r, const std::vector<Num>& importes) {
    for (std::size_t i = 0; i < importes.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        const DbfField& f = r.field(campoValor(k));
        // A value too wide for the field's length and decimals formats with asterisks. That is the
        // test for "does not fit".
        if (importes[i].str(f.length, f.decimals).find('*') != std::string::npos) return k;
    }
    return 0;
}

bool F_IMPORTAR(Qdx& q, ContextoElemento& e) {
    const std::string tabla = tablaEnlace(e.MAPARTADO);
    Screen& s = q.con.screen;
    F_ABRECUAD(q, 5, 27, 16, 54, " IMPORTAR DATOS ");
    // A section with no link table and a missing file both end here, before any area is opened.
    if (tabla.empty() || !dosFileExists(q.rutas, tabla)) {
        s.write(9, kColVentana, "NO EXISTE EL FICHERO");
        s.write(10, kColVentana, "DE IMPORTACION.");
        s.write(12, kColVentana, "Pulse una tecla");
        aviso(q);
        aviso(q);
        q.con.keyboard.wait();
        F_CIERCUAD(q);
        q.db.select(kAreaRenta14);
        return false;
    }
    WorkArea& t = q.db.use(kAreaEnlace, tabla);
    s.write(9, kColVentana, cp("Indique el Número del"));
    s.write(10, kColVentana, "Declarante en el otro");
    s.write(11, kColVentana, "Programa de Origen");
    // Shared exit once the link table is open: it closes the table before the window, then
    // reselects RENTA14.
    auto termina = [&](bool importado) {
        t.close();
        F_CIERCUAD(q);
        q.db.select(kAreaRenta14);
        return importado;
    };
    for (;;) {
        const long numero = pideNumero(q);
        if (numero == -1) return termina(false);
        if (!buscaEnlace(t, numero)) {
            s.write(13, kColVentana, cp("¡ NO EXISTE !"));
            continue;
        }
        std::vector<Num> importes = importesEnlace(t);
        // An amount that RENTA14 cannot hold would stop the save of the
        // element: such a record is refused here, by its number.
        if (const int k = importeQueNoCabe(q.db.area(kAreaRenta14), importes)) {
            avisoTecla(q, cp("¡ NUMERO " + std::to_string(numero) + ": EL IMPORTE " + std::to_string(k) +
                             " NO CABE ! Pulse una tecla"));
            continue;
        }
        // The imported element takes the next new number, a blank key and zero values; only its
        // amounts and text come from the link record.
        e.MELEMENTO = e.MNUEVOELE + 1;
        e.MCLAVE = "  ";
        // Ten blanks are added to TEXTO before reshaping, so the slices above read blanks rather
        // than running short.
        e.MTEXTO = textoImportado(e.MAPARTADO, t.getC("TEXTO") + space(10));
        e.MVALOR = 0;
        e.MVALORANT = 0;
        e.A_ELEMENTO = std::move(importes);
        e.A_ELEANTE = e.A_ELEMENTO;
        return termina(true);
    }
}

}  // namespace qdx
