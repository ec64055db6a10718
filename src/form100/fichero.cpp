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
    const std::string cierra = codigo == "1 " ? "02" : abre;
    const auto escritor = escritores.find(escritorDePagina(codigo));
    HojaRenta hoja{q, f, d, std::string(codigo), 1, 1};
    while (hoja.MPAGACTU <= hoja.MPAGCOMP) {
        f.escribe("<T" + std::string(kModelo) + abre + ">");
        F_IMPR(f, 0, 0, hoja.MPAGACTU == 1 || codigo == "19" ? " " : "C", 1);
        if (escritor != escritores.end()) escritor->second(q, hoja);
        q.db.select(kAreaLista);
        f.escribe("</T" + std::string(kModelo) + cierra + ">\r\n");
        ++hoja.MPAGACTU;
    }
}

// Puts the run's queued files in place and lists each.  False, with the
// message of row 23 (CP850) in `error`, when one cannot be: the run stops.
bool colocaPendientes(Qdx& q, CorridaRenta& c, std::string& error) {
    if (c.pendientes.pendientes() == 0) return true;
    const bool ok = c.pendientes.colocaEn(*c.lista, c.escritos, error);
    q.db.select(kAreaLista);
    if (!ok) c.detenida = true;
    return ok;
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
    if (n != 20) return -1;
    switch (comunidad) {
        case 14: case 15: case 18: case 19: case 20: return 1214;
        default: break;
    }
    const std::string tag = etiquetaPagina(p, comunidad);
    static constexpr int kPorEtiqueta[] = {707, 806, 734, 569, 405};  // tags 21 to 25
    return kPorEtiqueta[std::stoi(tag) - 21];
}

std::string discoRenta(const Qdx& q, const CorridaRenta& c, const DeclaracionRenta& d) {
    const std::string nombre = nombreFormulario(kModelo, q.familia.numero(), static_cast<int>(Num::val(d.MDECLAR).toLong()), kExtension);
    return c.MINTERNET == "+" ? std::string(kCarpetaAgencia) + nombre : nombre;
}

std::string ficheroRenta(Qdx& q, const DeclaracionRenta& d, const EscritoresPagina& escritores,
                         std::string* paginaEnCurso) {
    FicheroFormulario f;
    cabecera(f, q.mem.MMEMNIFDES);
    const Cells<int, 20>& flags = d.calc.A_PAGINA;
    for (std::size_t i = 0; i + 1 < kPaginasRenta.size(); i += 2) {
        const std::string_view codigo = kPaginasRenta.substr(i, 2);
        if (codigo != "D " && flags[numeroPaginaFormulario(codigo)] == 0) continue;
        if (paginaEnCurso) *paginaEnCurso = trim(codigo);
        pagina(q, f, d, escritores, codigo);
    }
    finFormulario(f, kModelo);
    q.db.select(kAreaLista);
    return std::move(f.bytes);
}

bool F_FICHEREN(Qdx& q, CorridaRenta& c, DeclaracionRenta& d, const EscritoresPagina& escritores,
                std::string& error) {
    Screen& s = q.con.screen;
    limpiaMensaje(q);
    error.clear();
    const bool internet = c.MINTERNET == "+";

    if (c.detenida) return false;
    if (!c.lista) {
        const std::string tabla = internet ? "INTERREN" : "PAPELREN";
        try {
            c.lista = std::make_unique<ListaFicheros>(q.db, tabla, kAreaListas);
        } catch (const DbfError& e) {
            q.db.select(kAreaLista);
            error = cp("¡ NO SE PUEDE ABRIR ") + tabla + (e.code() == DbfErrc::InUse ? " (EN USO)" : "") +
                    cp(" ! Pulse una tecla");
            c.detenida = true;
            return false;
        }
        // Tested while PAPELREN is held exclusive: no other station's
        // bridge run can export its batch between the test and the writing.
        if (!internet && c.MCANTIDEC == 0 && puentePendiente(q)) {
            c.lista.reset();
            q.db.select(kAreaLista);
            error = mensajePuentePendiente();
            c.detenida = true;
            return false;
        }
        if (c.MCANTIDEC == 0) {
            if (internet && c.M_COPIA == "+") {
                c.lista->borraFicheros(q.rutas, 11, kCarpetaAgencia, kModelo, kExtension);
                c.lista->vacia();
            } else if (!internet) {
                c.lista->borraFicheros(q.rutas, 10, "", kModelo, kExtension);
                c.lista->vacia();
                // The copy reads the emptied table through the same file
                // cache the writes went to, so it is not forced to disk
                // first: the list is forced once, when the run closes it.
                dosCopy(q.rutas, "PAPELREN.DBF", "PAPELREN.BAN");
            }
        }
    }
    q.db.select(kAreaLista);

    if (d.MCLASE == "S") d.MCLASE = "O";
    d.MOPCION = std::string(internet ? modo::Internet : modo::Puente);
    d.M_DISCO = discoRenta(q, c, d);
    s.write(23, 4, (internet ? "PREPARANDO -> " : "PREPARANDO DATOS EN FICHERO PUENTE -> ") + d.M_DISCO);
    // A declaration that gets no file puts the files queued before it in
    // place first, as it stops the run; a file that cannot be put in place
    // is what the user is told of then.
    auto sinFichero = [&](std::string mensaje) {
        if (colocaPendientes(q, c, error)) error = std::move(mensaje);
        return false;
    };
    if (d.MCLASE != "O")
        return sinFichero(cp("¡ ") + trim(d.MNOMBREVIS).substr(0, 40) + cp(" : CLASE SIN IMPRESO ! Pulse una tecla"));

    std::string paginaEnCurso;
    std::string bytes;
    try {
        bytes = ficheroRenta(q, d, escritores, &paginaEnCurso);
    } catch (const CampoNoCabe& e) {
        q.db.select(kAreaLista);
        return sinFichero(cp("¡ ") + strZero(q.familia.numero(), 3) + "/" + d.MDECLAR + cp(" PAGINA ") + paginaEnCurso +
                          " CAMPO " + std::to_string(e.fila) + "," + std::to_string(e.columna) + " NO CABE EN " +
                          std::to_string(e.ancho) + " ! Pulse una tecla");
    }
    // Queued, and put in place (and listed) with the others of its group:
    // at the run's last declaration, or when the group is full.
    std::string motivo;
    if (!c.pendientes.anade(q.rutas, d.M_DISCO, bytes, internet ? d.M_DISCO : lineaPuente(c, d, q.mem.MMEMLENGU),
                            motivo))
        return sinFichero(cp("¡ NO SE PUEDE CREAR ") + d.M_DISCO + " ! Pulse una tecla");
    const bool ultima = c.MCANTIDEC >= c.MCANTIDAD - 1;
    if ((ultima || c.pendientes.lleno()) && !colocaPendientes(q, c, error)) return false;
    if (ultima) terminaCorrida(q, c);
    q.db.select(kAreaLista);
    return true;
}

bool puentePendiente(const Qdx& q) { return dosFileExists(q.rutas, kLotePuente); }

std::string mensajePuentePendiente() {
    // What clears it: the launcher runs a batch it finds before it starts
    // the program.
    return cp("¡ PASO PDF PENDIENTE: ") + std::string(kLotePuente) + cp(" SIN EJECUTAR ! Salga y use el lanzador");
}

void terminaCorrida(Qdx& q, CorridaRenta& c) {
    if (!c.lista) return;
    // Files still queued (the run ended before its counted last
    // declaration) go in place now; one that cannot is told here.
    std::string error;
    if (!colocaPendientes(q, c, error)) avisoTecla(q, error);
    if (c.MINTERNET != "+" && c.escritos > 0) c.lista->exporta(std::string(kLotePuente));
    c.lista.reset();
    q.db.select(kAreaLista);
}

}  // namespace qdx
