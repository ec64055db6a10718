/*
 * Builds a declaration's form-100 file and hands it to the run that writes and lists it.
 * ficheroRenta writes the header, then each page flagged in A_PAGINA, with page "D " always
 * included, then the closing. Each page runs as many sheets as its writer leaves in MPAGCOMP.
 * F_FICHEREN sets the declaration's mode and file name and gives CorridaRenta::escribe a callback
 * that either produces the bytes or a rejection text. Page tags, writer names and expected body
 * lengths come from the page code and the autonomous community.
 */
#include "form100/fichero.h"

#include "kit/areas.h"
#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr std::string_view kModelo = "100";
constexpr std::string_view kExtension = "REN";
constexpr std::string_view kCarpetaAgencia = "\\AEAT\\100\\";
constexpr std::string_view kVersion = "1.20";

// Header and <AUX> block (17 + 311 characters); form 100 has no language
// letter.
void cabecera(FicheroFormulario& f, const std::string& nifDesarrollador) {
    cabeceraFormulario(f, kModelo, " ", kVersion, nifDesarrollador);
}

// One page: every sheet its writer asks for.
void pagina(Qdx& q, FicheroFormulario& f, const DeclaracionRenta& d, const EscritoresPagina& escritores,
            std::string_view codigo) {
    const std::string abre = etiquetaPagina(codigo, d.MCOMUNIDAD);
    // Page "1 " opens with tag 01 and closes with 02, its body holding both records.
    const std::string cierra = codigo == "1 " ? "02" : abre;
    const auto escritor = escritores.find(escritorDePagina(codigo));
    // The sheet starts as 1 of 1; a writer that counts sheets raises MPAGCOMP during sheet 1,
    // which lengthens this loop.
    HojaRenta hoja{q, f, d, std::string(codigo), 1, 1};
    while (hoja.MPAGACTU <= hoja.MPAGCOMP) {
        f.escribe("<T" + std::string(kModelo) + abre + ">");
        // The first body character is blank on sheet 1 and on every sheet of page "19"; "C" marks
        // a further sheet.
        F_IMPR(f, 0, 0, hoja.MPAGACTU == 1 || codigo == "19" ? " " : "C", 1);
        // A page with no registered writer still gets its tags and marker, with an empty body.
        if (escritor != escritores.end()) escritor->second(q, hoja);
        q.db.select(kAreaLista);
        f.escribe("</T" + std::string(kModelo) + cierra + ">\r\n");
        ++hoja.MPAGACTU;
    }
}

// The two kinds of run: Internet files listed by path in INTERREN, and
// bridge files in the working directory listed by batch line in PAPELREN.
const TipoCorrida& tipoCorrida(const CorridaRenta& c) {
    static const TipoCorrida internet{std::string(kModelo), std::string(kExtension), "INTERREN", 11,
                                      std::string(kCarpetaAgencia), "", ""};
    static const TipoCorrida puente{std::string(kModelo), std::string(kExtension), "PAPELREN", 10, "",
                                    "PAPELREN.BAN", std::string(kLotePuente)};
    // Any MINTERNET other than "+" makes a bridge run.
    return c.MINTERNET == "+" ? internet : puente;
}

// The batch line of a bridge file (54 characters).
std::string lineaPuente(const CorridaRenta& c, const DeclaracionRenta& d, const std::string& lengua) {
    const std::string raiz = d.M_DISCO.substr(0, 8);
    return "if exist " + d.M_DISCO + " call hextravo " + std::string(kModelo) + " " + raiz + " " +
           c.M_VALIDA_P + " " + c.M_COPIA_P + " " + lengua;
}

}  // namespace

std::string escritorDePagina(std::string_view p) {
    if (p == "D ") return "IMPRD";
    if (p == "1 ") return "IMPR1";
    if (p == "2 ") return "IMPR2";
    return "IMPRRO" + std::to_string(numeroPaginaFormulario(p));
}

std::string etiquetaPagina(std::string_view p, int comunidad) {
    if (p == "D ") return "26";
    const int n = numeroPaginaFormulario(p);
    if (n == 1) return "01";
    // Pages 2 to 19 take their number plus 1, so page 5 is "06". Page 20 goes by community: up to
    // 3 is 21, 4-7 is 22, 8-10 is 23, 11-16 is 24, above 16 is 25.
    if (n < 20) return strZero(n + 1, 2);
    if (comunidad > 16) return "25";
    if (comunidad >= 11) return "24";
    if (comunidad >= 8) return "23";
    if (comunidad >= 4) return "22";
    return "21";
}

int longitudPagina(std::string_view p, int comunidad) {
    // Body lengths of pages 2 to 19.
    static constexpr int kLongitudes[] = {585, 832, 1224, 1022, 1164, 1203, 1055, 1324, 516,
                                          390, 690, 480,  762,  424,  508,  669,  1599, 351};
    if (p == "D ") return 106;
    const int n = numeroPaginaFormulario(p);
    if (n == 1) return 1788 + 20 + 1205;  // record 01, "</T10001>" CR LF "<T10002> ", record 02
    if (n >= 2 && n <= 19) return kLongitudes[n - 2];
    // Page numbers other than 1 to 20 have no known length.
    if (n != 20) return -1;
    switch (comunidad) {
        case 14: case 15: case 18: case 19: case 20: return 1214;
        default: break;
    }
    const std::string tag = etiquetaPagina(p, comunidad);
    static constexpr int kPorEtiqueta[] = {707, 806, 734, 569, 405};  // tags 21 to 25
    // Community 5 gives tag 22, so the length is 806.
    return kPorEtiqueta[std::stoi(tag) - 21];
}

std::string discoRenta(bool internet, int familia, int digito) {
    const std::string nombre = nombreFormulario(kModelo, familia, digito, kExtension);
    return internet ? std::string(kCarpetaAgencia) + nombre : nombre;
}

std::string discoRenta(const CorridaRenta& c, const DeclaracionRenta& d) {
    return discoRenta(c.MINTERNET == "+", d.familia.numero(), static_cast<int>(Num::val(d.MDECLAR).toLong()));
}

std::string ficheroRenta(Qdx& q, const DeclaracionRenta& d, const EscritoresPagina& escritores,
                         std::string* paginaEnCurso) {
    FicheroFormulario f;
    cabecera(f, q.mem.MMEMNIFDES);
    const Cells<int, 20>& flags = d.calc.A_PAGINA;
    // The page list is read two characters at a time; an odd trailing character is ignored.
    for (std::size_t i = 0; i + 1 < kPaginasRenta.size(); i += 2) {
        const std::string_view codigo = kPaginasRenta.substr(i, 2);
        if (codigo != "D " && flags[numeroPaginaFormulario(codigo)] == 0) continue;
        // The page is recorded before it is written so an overflow message can name it.
        if (paginaEnCurso) *paginaEnCurso = trim(codigo);
        pagina(q, f, d, escritores, codigo);
    }
    finFormulario(f, kModelo);
    q.db.select(kAreaLista);
    return std::move(f.bytes);
}

bool F_FICHEREN(Qdx& q, CorridaRenta& c, DeclaracionRenta& d, const EscritoresPagina& escritores,
                std::string& error) {
    limpiaMensaje(q);
    error.clear();
    // A stopped run writes nothing and returns false with an empty error.
    if (c.detenida) return false;
    const bool internet = c.MINTERNET == "+";
    // Class "S" is changed to "O" in the declaration itself, before the class check below.
    if (d.MCLASE == "S") d.MCLASE = "O";
    d.MOPCION = std::string(internet ? modo::Internet : modo::Puente);
    d.M_DISCO = discoRenta(c, d);
    auto contenido = [&](std::string& bytes, std::string& rechazo) {
        q.con.screen.write(23, 4, (internet ? "PREPARANDO -> " : "PREPARANDO DATOS EN FICHERO PUENTE -> ") + d.M_DISCO);
        // Only class "O" gets a file; any other class is rejected with the name cut to 40
        // characters.
        if (d.MCLASE != "O") {
            rechazo = cp("¡ ") + trim(d.MNOMBREVIS).substr(0, 40) + cp(" : CLASE SIN IMPRESO ! Pulse una tecla");
            return false;
        }
        std::string paginaEnCurso;
        try {
            bytes = ficheroRenta(q, d, escritores, &paginaEnCurso);
        } catch (const CampoNoCabe& e) {
            rechazo = cp("¡ ") + strZero(d.familia.numero(), 3) + "/" + d.MDECLAR + cp(" PAGINA ") + paginaEnCurso +
                      " CAMPO " + std::to_string(e.fila) + "," + std::to_string(e.columna) + " NO CABE EN " +
                      std::to_string(e.ancho) + " ! Pulse una tecla";
            return false;
        }
        return true;
    };
    const bool ok = c.escribe(q.db, q.rutas, tipoCorrida(c), d.M_DISCO,
                              internet ? d.M_DISCO : lineaPuente(c, d, q.mem.MMEMLENGU), contenido, error);
    // The lista area is selected again whatever the outcome, as after every page and file.
    q.db.select(kAreaLista);
    return ok;
}

bool puentePendiente(const Qdx& q) { return dosFileExists(q.rutas, kLotePuente); }

std::string mensajePuentePendiente() { return mensajeLotePendiente(kLotePuente); }

void terminaCorrida(Qdx& q, CorridaRenta& c) {
    // Files still queued (the run ended before its counted last
    // declaration) go in place now; one that cannot is told here.
    std::string error;
    // Files still queued are moved into place; if any cannot be, the error is shown and the user
    // must press a key.
    if (!c.termina(tipoCorrida(c), error)) avisoTecla(q, error);
    q.db.select(kAreaLista);
}

}  // namespace qdx
