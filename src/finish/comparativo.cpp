/*
 * Prints the comparison report of the current family and its element list through a Salida fixed
 * to printer mode and a CorridaSalida on COMPARA.TXT. IMPRCOMP shows the warning screen, asks the
 * question and tests the printer. It then builds a Comparativo, reads the family record and its
 * members from LISTA14 with leeFamilia, opens the output, and writes informe followed by ENTELEME
 * before closing it. The Comparativo carries the state these share: the members read, the
 * children's relationships, and the line count and page number that the element list's page breaks
 * depend on.
 */
#include "finish/comparativo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entry/secciones.h"
#include "families/lista14.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "kit/salida.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/text.h"
#include "registros/clases.h"
#include "registros/renta14.h"

namespace qdx {

// When menuDeApartado gives no letter, the stored code is used instead, padded to two characters
// so the list's column keeps its width.
std::string letraApartado(std::string_view apartado) {
    const std::string letra = menuDeApartado(apartado);
    return letra.empty() ? padRight(apartado, 2) : letra;
}

namespace {

// Lines of a page below which the element list breaks on the printer.
constexpr int kMargenPagina = 10;

// One member record of the family as the report reads it.
struct Miembro {
    int digito = 0;
    std::string nombre;
    Num cuota;
    std::string tipdeclar, obldec, renimpres;
};

// The report's own variables.
struct Comparativo {
    explicit Comparativo(Qdx& q) : q(q), s(q, modo::Impresora), corrida(s, "COMPARA.TXT") {
        // The report's texts go into the file as the program keeps them.
        s.ficheroCp850 = true;
    }
    Qdx& q;
    Salida s;  // always the printer (the port, or its text file)
    CorridaSalida corrida;
    int familia = 0;
    std::string nombreFamilia;
    std::vector<Miembro> miembros;  // the family record (digit 0) first
    std::vector<std::string> parentescos;  // HIJOnPAR of each child
    // Lines written on the current page. informe starts it at 3, and ENTELEME compares it with
    // MLONG less kMargenPagina to decide page breaks.
    int MCONTALINEA = 0;
    int pagina = 1;

    // Page breaks only apply when output goes to the port; the text file runs on without them.
    bool enPapel() const { return !s.enFichero(); }
    // Linear search for the first member with that digit; null when no record with it was read.
    const Miembro* miembro(int digito) const {
        for (const Miembro& m : miembros)
            if (m.digito == digito) return &m;
        return nullptr;
    }
};

// The family record and its members, read from LISTA14.
void leeFamilia(Comparativo& c) {
    Qdx& q = c.q;
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // Reads HIJO1PAR, HIJO2PAR and so on until a name the table lacks (fieldPos 0), so the number
    // of relationships follows the table's structure.
    for (int n = 1;; ++n) {
        const std::string campo = "HIJO" + std::to_string(n) + "PAR";
        if (l.fieldPos(campo) == 0) break;
        c.parentescos.push_back(l.getC(campo));
    }
    // Walks forward from the family record while RENTANUM equals c.familia, so c.familia must be
    // set before the call; this relies on the member records following the family record in the
    // current order.
    for (; !l.eof() && l.getN("RENTANUM") == Num(c.familia); l.skip()) {
        Miembro m;
        m.digito = static_cast<int>(l.getN("DECLANUM").toLong());
        // If the first record read is not the family record (digit 0), reading stops with no
        // members, and informe then prints only its heading.
        if (m.digito != 0 && c.miembros.empty()) break;
        m.nombre = l.getC("DECLANOM");
        m.cuota = l.getN("CUOTA");
        m.tipdeclar = l.getC("TIPDECLAR");
        m.obldec = l.getC("OBLDEC");
        m.renimpres = l.getC("RENIMPRES");
        c.miembros.push_back(m);
    }
    // Leaves LISTA14 back on the family record.
    l.go(q.familia.MREGISLIS);
}

// Any TIPDECLAR other than "O" or "S", a blank one included, prints as pending.
std::string clase(const Miembro& m) {
    if (m.tipdeclar == "O") return "ORDIN.";
    if (m.tipdeclar == "S") return "SIMPL.";
    return "PENTE.";
}

// One return line, two rows down.
void lineaRenta(Comparativo& c, std::string_view etiqueta, const Miembro& m) {
    // The columns line up under informe's heading: quota at 42, type at 56, obliged at 65, printed
    // at 72.
    F_VISU(c.s, 0, 2, 2, etiqueta);
    F_VISU(c.s, 0, 0, 42, m.cuota);
    F_VISU(c.s, 0, 0, 56, clase(m));
    F_VISU(c.s, 0, 0, 65, m.obldec == "+" ? "SI" : "NO");
    // Only a RENIMPRES beginning with "+" prints as printed; a finished but unprinted "- " shows
    // "NO".
    F_VISU(c.s, 0, 0, 72, m.renimpres.starts_with('+') ? "SI" : "NO");
}

// The heading and the return lines.
void informe(Comparativo& c) {
    Qdx& q = c.q;
    F_VISU(c.s, 0, 1, 1, "INFORME COMPARATIVO EJERCICIO 2014");
    F_VISU(c.s, 0, 0, 65, q.MFECHA.text());
    F_VISU(c.s, 0, 2, 1, "Familia : " + strNum(c.familia, 3) + " " + c.nombreFamilia);
    c.MCONTALINEA = 3;
    F_VISU(c.s, 0, 2, 2, "Declarante de Renta                           Cuota   Tipo   Oblig.  Impr.");

    const Miembro* familia = c.miembro(0);
    // With no family record read, the report stops after its heading.
    if (!familia) return;
    // The family record's ELEDECLAR says how the family files.
    WorkArea& l = q.db.select(kAreaLista);
    l.go(q.familia.MREGISLIS);
    // For individual filing, only miembros[1] is printed, with no sum and no joint line.
    if (l.getC("ELEDECLAR") == "I") {
        // The individual return is the member record that follows the
        // family record.
        if (c.miembros.size() > 1)
            lineaRenta(c, "DECLARACION INDIVIDUAL  . . . . . . . .", c.miembros[1]);
    } else {
        Num suma;
        // Declarants follow MMENUDECLA order; digits outside 1 to 8 and digits with no record read
        // are skipped. For example, "012" prints members 1 and 2 and their sum, then the joint
        // line from the family record.
        for (char d : q.familia.MMENUDECLA) {
            if (d < '1' || d > '8') continue;
            const Miembro* m = c.miembro(d - '0');
            if (!m) continue;
            lineaRenta(c, std::string(1, d) + ".- " + m->nombre, *m);
            suma += m->cuota;
        }
        F_VISU(c.s, 0, 2, 2, "Suman las cuotas individuales . . . . .");
        F_VISU(c.s, 0, 0, 42, suma);
        lineaRenta(c, "DECLARACION CONJUNTA  . . . . . . . . .", *familia);
    }
    c.MCONTALINEA += 2;
}

// The role of a declarant digit in the element list.
std::string papel(const Comparativo& c, int digito) {
    // Digits from 3 up are children, numbered digit minus 2 with their HIJOnPAR. For example,
    // digit 4 gives parentescos[1] + " 2"; a child beyond the relationships read gets an empty
    // relationship, giving " 3" for digit 5.
    switch (digito) {
        case 0: return "MATRIM.";
        case 1: return "DECLAR.";
        case 2: return "CONYUG.";
        default: {
            const int hijo = digito - 2;
            const std::string par =
                hijo >= 1 && hijo <= static_cast<int>(c.parentescos.size()) ? c.parentescos[hijo - 1] : "";
            return par + " " + std::to_string(hijo);
        }
    }
}

std::string lineaElementosDe(const Comparativo& c, int digito) {
    const Miembro* m = c.miembro(digito);
    return "ELEMENTOS DE : " + strNum(c.familia, 3) + "/ " + std::to_string(digito) + ".- " + papel(c, digito) + " " +
           (m ? m->nombre : std::string());
}

// The block's heading lines: its name and the column heading.
void cabeceraBloque(Comparativo& c, int digito) {
    F_VISU(c.s, 0, 2, 1, lineaElementosDe(c, digito));
    F_VISU(c.s, 0, 2, 1, "*NUM*RENTA*PATRI*DESCRIPCION");
    F_VISU(c.s, 0, 0, 78, "*");
}

// A new page of the element list on the printer, with its header.
void saltoPagina(Comparativo& c, int digito) {
    Qdx& q = c.q;
    c.corrida.saltoPagina();
    ++c.pagina;
    F_VISU(c.s, 0, 1, 5, "Fecha : " + q.MFECHA.text());
    F_VISU(c.s, 0, 0, 65, cp("Página : ") + strNum(c.pagina, 2));
    F_VISU(c.s, 0, 2, 5, "Familia : " + strNum(c.familia, 3) + " " + c.nombreFamilia);
    F_VISU(c.s, 0, 2, 1, std::string(79, '-'));
    cabeceraBloque(c, digito);
    // The rows advanced by the page header and the block heading add up to 9 (1+2+2+2+2).
    c.MCONTALINEA = 9;
}

// One element of the list.
struct Elemento {
    int digito;
    long long numero;
    std::string apartado, clave, texto;
};

std::vector<Elemento> elementosFamilia(Comparativo& c) {
    std::vector<Elemento> r;
    WorkArea& renta = c.q.db.select(kAreaRenta14);
    // Reads the family's records of RENTA14 in kOrdenSeccion order from the family number as key.
    // Keys "FA" and "FB" are left out.
    recorreClave(renta, kOrdenSeccion, strNum(c.familia, 3), [&](WorkArea& e) {
        const std::string clave = e.getC("CLAVE");
        if (clave == "FA" || clave == "FB") return true;
        r.push_back({static_cast<int>(e.getN("DECLANUM").toLong()), e.getN("ELEMENTO").toLong(), e.getC("APARTADO"),
                     clave, e.getC("TEXTO")});
        return true;
    });
    return r;
}

// ENTELEME: every element of the family, declarant by declarant, invoice
// records left out.
void ENTELEME(Comparativo& c) {
    // The page's usable lines: for example, MLONG 66 gives a limit of 56.
    const int limite = static_cast<int>(c.q.MLONG.toLong()) - kMargenPagina;
    c.pagina = 1;
    int digito = -1;
    for (const Elemento& e : elementosFamilia(c)) {
        // Each change of digit starts a block with a rule and a heading, adding six lines. A digit
        // that reappears after another starts a block again.
        if (e.digito != digito) {
            digito = e.digito;
            F_VISU(c.s, 0, 2, 1, std::string(79, '-'));
            cabeceraBloque(c, digito);
            c.MCONTALINEA += 6;
        }
        // The page break is checked before each element line and only on paper.
        if (c.enPapel() && c.MCONTALINEA >= limite) saltoPagina(c, digito);
        // Each line holds the element number in three characters, the section letter, the key
        // through F_DEVUPA, and the text.
        const std::string linea = strNum(e.numero, 3) + "  " + letraApartado(e.apartado) + "    " +
                                  F_DEVUPA(e.clave) + "   " + e.texto;
        F_VISU(c.s, 0, 1, 2, linea);
        ++c.MCONTALINEA;
    }
    c.q.db.select(kAreaLista);
}

void pantallaInforme(Qdx& q) {
    Screen& s = q.con.screen;
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, " 1.4.- IMPRESION DE INFORME COMPARATIVO Y ELEMENTOS ");
    lineaFamilia(q);
    s.write(8, 17, cp("¡ ATENCION ! con esta opción se listará"));
    s.write(9, 17, "             por impresora un informe");
    s.write(10, 17, "             comparativo sobre las Rentas");
    s.write(11, 17, "             de la Unidad Familiar activa");
    s.write(12, 17, cp("             así como de los elementos de"));
    s.write(13, 17, "             Renta y Patrimonio.");
    s.write(15, 17, "IMPORTANTE : Tenga preparada la impresora");
    s.write(16, 17, "             antes de continuar.");
}

}  // namespace

void IMPRCOMP(Qdx& q) {
    pantallaInforme(q);
    // Nothing is printed unless the question is answered and the printer test passes.
    if (!pregunta(q, cp("¿ IMPRIMIR ?  [ ]  [-] No   ¡ PREPARE LA IMPRESORA !"), " -")) return;
    if (!impresoraPreparada(q)) return;
    limpiaMensaje(q);
    q.con.screen.write(23, 4, "IMPRIMIENDO . . .");

    Comparativo c(q);
    c.familia = q.familia.numero();
    c.nombreFamilia = q.familia.MNOMBRE;
    leeFamilia(c);

    CorridaSalida& corrida = c.corrida;
    // If the output cannot be opened, a warning is shown and nothing is written; LISTA14 is still
    // reselected.
    if (!corrida.abre()) {
        avisoTecla(q, cp("¡ NO SE PUEDE ABRIR LA SALIDA DE IMPRESION ! Pulse una tecla"));
        q.db.select(kAreaLista);
        return;
    }
    corrida.codigo("\r");
    informe(c);
    ENTELEME(c);
    // A failed close is reported, and the message row is still cleared afterwards.
    if (!corrida.cierraListado(true))
        avisoErrorImpresion(q);
    limpiaMensaje(q);
    q.db.select(kAreaLista);
}

}  // namespace qdx
