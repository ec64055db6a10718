// The frame of a viewer that shows a calculated return page by page (the
// income-tax and the wealth-tax viewers): its output and page prompt, the
// loop that runs each answer on the screen, the printer or the text file,
// the page routines looked up by name, and the screen break at which the
// user ends the view with End.
//
//   struct MiVisor : VisorPaginado { using VisorPaginado::VisorPaginado; ... };
//   TablaPaginas<MiVisor> paginas;
//   paginas.registra("PAGINA3", [](MiVisor& v) {
//       ...
//       if (v.corta()) return;              // End pressed at a screen break
//   });
//   v.MPANTALLA = ...;                       // the screen with the index
//   preguntaYCorridas(v, kPregunta, conDatos, [&](std::string_view r) {
//       std::optional<CorridaSalida> corrida;
//       if (!abreCorrida(v, nombre, "FICHERO.TXT", corrida)) return;
//       ... the pages of the answer ...
//   });
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "kit/context.h"
#include "kit/salida.h"

namespace qdx {

// Page routines by name.
template <class V>
class TablaPaginas {
public:
    using Rutina = std::function<void(V&)>;
    void registra(std::string nombre, Rutina rutina) { rutinas_[std::move(nombre)] = std::move(rutina); }
    // Null when no routine of that name is registered.
    const Rutina* busca(std::string_view nombre) const {
        auto it = rutinas_.find(nombre);
        return it == rutinas_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Rutina, std::less<>> rutinas_;
};

// The variables of a viewer that every page routine sees.
struct VisorPaginado {
    explicit VisorPaginado(Qdx& q) : q(q), salida(q) {}
    VisorPaginado(const VisorPaginado&) = delete;
    VisorPaginado& operator=(const VisorPaginado&) = delete;

    Qdx& q;
    Salida salida;               // output mode, row and template cursor
    std::string MNOMBREVIS;      // heading of printed pages
    std::string MPAGINA = "  ";  // the answer of the page prompt
    std::string MMENU;           // accepted answers
    Screen::Saved MPANTALLA;     // rows 2-24 with the page index

    bool pantalla() const { return salida.enPantalla(); }
    bool puerto() const { return salida.enPuerto(); }
    bool fichero() const { return salida.enFichero(); }

    // Whether the user ended the view of this run with End.
    bool cortado() const;
    // The screen break after a block (F_CORTAR): on the screen the rows
    // below the last written are cleared and a key is awaited; true when
    // the view is ended (End now or before: then nothing is awaited).
    // Nothing on the printer.
    bool corta();
    // A key awaited on the screen with the page as it stands; End ends the
    // view, and true is answered.
    bool esperaTecla();
};

// What tells one viewer's page prompt from another's.
struct PreguntaVisor {
    std::string_view tituloPantalla, tituloImpresora;          // centred on row 3
    std::string_view respuestasPantalla, respuestasImpresora;  // two characters each
};

// The page prompt of the output mode: its title on row 3, "¿ PAGINA ?" with
// the mode's hint on row 23, and the answer read at column 19, one of the
// mode's answers, "+" or "-".
std::string preguntaPagina(VisorPaginado& v, const PreguntaVisor& p);

// The page prompt, again and again until "-": "+" switches between the
// screen and the printer; a page without data (`conDatos`; "00" has no
// page of its own) is refused with a message; the printer is tested before
// a printer run, and "-" there goes back to the screen; otherwise
// `corrida` runs the answer and the screen with the index comes back.
void preguntaYCorridas(VisorPaginado& v, const PreguntaVisor& p,
                       const std::function<bool(std::string_view pagina)>& conDatos,
                       const std::function<void(std::string_view respuesta)>& corrida);

// The start of an output run named `nombre` ("TODAS LAS PAGINAS", "PAGINA
// 3 " ...), with no stop left by an earlier one: on the screen row 3 is
// cleared, "VISUALIZANDO" and the name are shown and MLIN := 2; on the
// printer "IMPRIMIENDO" and the name are shown and the run is opened into
// `corrida`, on the printer port or into the text file `fichero`.  False,
// with a message shown, when it cannot be opened.
bool abreCorrida(VisorPaginado& v, std::string_view nombre, std::string_view fichero,
                 std::optional<CorridaSalida>& corrida);

}  // namespace qdx
