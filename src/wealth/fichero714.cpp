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
    HojaPatrimonio hoja{q, f, d, std::string(codigo), 1, 1, &bienes};
    while (hoja.MPAGACTU <= hoja.MPAGCOMP) {
        f.escribe("<T" + std::string(kModelo) + etiqueta + ">");
        const int inicio = f.MCOL;
        F_IMPR(f, 0, 0, hoja.MPAGACTU == 1 ? " " : "C", 1);
        if (escritor != escritores.end()) escritor->second(q, hoja);
        q.db.select(kAreaLista);
        if (f.MCOL - inicio != longitud)
            throw std::logic_error("pagina " + trim(codigo) + ": " + std::to_string(f.MCOL - inicio) +
                                   " caracteres en lugar de " + std::to_string(longitud));
        f.escribe("</T" + std::string(kModelo) + etiqueta + ">\r\n");
        ++hoja.MPAGACTU;
    }
}

}  // namespace

std::string escritorPaginaPatrimonio(std::string_view p) { return "IMPPA" + trim(p); }

std::string etiquetaPaginaPatrimonio(std::string_view p) {
    if (p == "D ") return "11";
    return strZero(numeroPaginaFormulario(p), 2);
}

int longitudPaginaPatrimonio(std::string_view p) {
    // Pages 1 to 10.
    static constexpr int kLongitudes[] = {790, 1468, 1714, 2129, 2066, 1246, 1737, 1779, 391, 304};
    if (p == "D ") return 128;
    const int n = numeroPaginaFormulario(p);
    return n >= 1 && n <= 10 ? kLongitudes[n - 1] : -1;
}

std::string discoPatrimonio(int familia, int digito) {
    return std::string(kCarpetaAgencia) + nombreFormulario(kModelo, familia, digito, kExtension);
}

std::string discoPatrimonio(const DeclaracionPatrimonio& d) { return discoPatrimonio(d.MNUMERO, d.MDECLAR); }

std::string ficheroPatrimonio(Qdx& q, const DeclaracionPatrimonio& d, std::string* paginaEnCurso) {
    FicheroFormulario f;
    BienesPorClase bienes = bienesDeclaracion(q, d, true);
    cabecera(f, q);
    for (std::size_t i = 0; i + 1 < kPaginasPatrimonio714.size(); i += 2) {
        const std::string_view codigo = kPaginasPatrimonio714.substr(i, 2);
        if (codigo != "D " && d.pat.A_PAGINAPA[numeroPaginaFormulario(codigo)] == 0) continue;
        if (paginaEnCurso) *paginaEnCurso = trim(codigo);
        pagina(q, f, d, bienes, codigo);
    }
    finFormulario(f, kModelo);
    q.db.select(kAreaLista);
    return std::move(f.bytes);
}

void calculaDeclaracion(Qdx& q, DeclaracionPatrimonio& d) {
    calculaPatrimonio(q, d.pat, static_cast<char>('0' + d.MDECLAR));
}

namespace {

// Puts the run's queued files in place and lists each; false, with the
// message of row 23 in `error`, when one cannot be.
bool colocaPendientes(Qdx& q, CorridaPatrimonio& c, std::string& error) {
    if (c.pendientes.pendientes() == 0 || !c.lista) return true;
    const bool ok = c.pendientes.colocaEn(*c.lista, c.escritos, error);
    q.db.select(kAreaLista);
    if (!ok) c.detenida = true;
    return ok;
}

}  // namespace

void terminaCorridaPatrimonio(Qdx& q, CorridaPatrimonio& c) {
    std::string error;
    if (!colocaPendientes(q, c, error)) avisoTecla(q, error);
    q.db.select(kAreaLista);
}

bool F_FICHEPAT(Qdx& q, CorridaPatrimonio& c, DeclaracionPatrimonio& d, std::string& error) {
    Screen& s = q.con.screen;
    error.clear();

    if (c.detenida) return false;
    if (!c.lista) {
        try {
            c.lista = std::make_unique<ListaFicheros>(q.db, "INTERPAT", kAreaListas);
        } catch (const DbfError& e) {
            q.db.select(kAreaLista);
            error = cp("¡ NO SE PUEDE ABRIR INTERPAT") + (e.code() == DbfErrc::InUse ? " (EN USO)" : "") +
                    cp(" ! Pulse una tecla");
            c.detenida = true;
            return false;
        }
        if (c.MCANTIDEC == 0 && c.M_COPIA == "+") {
            // Only names of the form "714nnn_d.PAT", and only in \AEAT\714\.
            c.lista->borraFicheros(q.rutas, 11, kCarpetaAgencia, kModelo, kExtension);
            c.lista->vacia();
        }
    }
    q.db.select(kAreaLista);
    limpiaMensaje(q);
    d.M_DISCO = discoPatrimonio(d);
    s.write(23, 4, "PREPARANDO -> " + d.M_DISCO);

    // A member that gets no file puts the files queued before it in place
    // first, as it stops the run; a file that cannot be put in place is
    // what the user is told of then.
    auto sinFichero = [&](std::string mensaje) {
        q.db.select(kAreaLista);
        if (colocaPendientes(q, c, error)) error = std::move(mensaje);
        return false;
    };
    std::string paginaEnCurso;
    std::string bytes;
    try {
        bytes = ficheroPatrimonio(q, d, &paginaEnCurso);
    } catch (const CampoNoCabe& e) {
        return sinFichero(cp("¡ ") + strZero(d.MNUMERO, 3) + "/" + std::to_string(d.MDECLAR) + cp(" PAGINA ") +
                          paginaEnCurso + " CAMPO NO CABE EN " + std::to_string(e.ancho) + " ! Pulse una tecla");
    } catch (const std::logic_error&) {
        return sinFichero(cp("¡ ") + strZero(d.MNUMERO, 3) + "/" + std::to_string(d.MDECLAR) + cp(" PAGINA ") +
                          paginaEnCurso + " MAL FORMADA ! Pulse una tecla");
    }
    std::string motivo;
    if (!c.pendientes.anade(q.rutas, d.M_DISCO, bytes, d.M_DISCO, motivo)) {
        // No file can be made where this one goes: the run stops.
        sinFichero(cp("¡ NO SE PUEDE CREAR ") + d.M_DISCO + " ! Pulse una tecla");
        c.detenida = true;
        return false;
    }
    const bool ultima = c.MCANTIDEC >= c.MCANTIDAD - 1;
    if ((ultima || c.pendientes.lleno()) && !colocaPendientes(q, c, error)) return false;
    q.db.select(kAreaLista);
    return true;
}

}  // namespace qdx
