/*
 * Handles circular letters and address labels. A circular's name is checked against a character
 * set and against the program's own .TXT files, and its file is split into lines. For printing,
 * those lines pass through the RENCIRCU table, which takes over RENTABLA's area for as long as the
 * print lasts. CartaCircular and Etiquetas carry out the ImpresionDestinatarios steps that
 * RunDestinatarios drives: prepara, then on the opened job empieza, one imprime per addressee, and
 * termina. EDITCIRC edits and saves a file and can print one test letter. LIMICIRC either walks
 * LISTA14's family records in a range, filtered by CondicionCircular, or hands the choice to
 * LIMIFACT for selection by invoices.
 */
#include "office/circular.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>

#include "families/rango.h"
#include "kit/areas.h"
#include "kit/fields.h"
#include "kit/windows.h"
#include "office/guardadas.h"
#include "office/listfact.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/output.h"
#include "platform/text.h"

namespace qdx {

namespace {

constexpr const char* kTablaCircular = "RENCIRCU";
// lineasCircular cuts each line to this width, and a missing RENCIRCU is made with a TEXTO of this
// width, so every loaded line fits its field.
constexpr int kAnchoLineaCircular = 70;  // RENCIRCU's TEXTO
// Width of each label column: name, street and town are padded to it so that two labels side by
// side line up.
constexpr int kAnchoDireccion = 35;

// Names of files of the working folder that the program itself reads or
// writes under the extension ".TXT": a circular must never take one.
constexpr std::array<std::string_view, 11> kNombresReservados = {
    "TEXTO",  "EMPDN14", "EMPDS14",  "EMPEM14",  "AGREM14", "VISRENTA",
    "VISPATRI", "COMPARA", "LISPENDI", "LISIMPRE", "LISTOTAL",
};

}  // namespace

// Only upper-case letters pass, so a lower-case name is refused. Example: " CARTA_1 " trims to
// "CARTA_1" and passes; "EMPDN14" is refused as reserved, and "CARTA-1" for its hyphen.
bool nombreCircularValido(std::string_view nombre) {
    const std::string n = trim(nombre);
    if (n.empty() || n.size() > 8) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return std::find(kNombresReservados.begin(), kNombresReservados.end(), n) == kNombresReservados.end();
}

// Example: bytes "HOLA", CR LF, "ADIOS", LF, then the 1A byte give {"HOLA", "ADIOS"}. A final LF
// adds no empty line because the loop ends once i reaches the end, and empty input gives no lines
// at all.
std::vector<std::string> lineasCircular(std::string_view bytes) {
    const std::size_t fin = bytes.find('\x1A');
    if (fin != std::string_view::npos) bytes = bytes.substr(0, fin);
    std::vector<std::string> lineas;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t j = bytes.find('\n', i);
        std::string_view l = bytes.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        // Only one CR directly before the LF is dropped; a line ended by a lone LF keeps all its
        // bytes.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lineas.emplace_back(l.substr(0, kAnchoLineaCircular));
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return lineas;
}

namespace {

// RENCIRCU in RENTABLA's area while the object lives, open exclusively and
// emptied; when it goes, RENCIRCU is emptied and closed and RENTABLA is
// open again (shared) in its area, whatever ended the print.
class TablaCircular {
public:
    // Throws DbfError when RENCIRCU cannot be opened (InUse: another
    // station holds it).
    explicit TablaCircular(Qdx& q) : q_(q) {
        // RENTABLA's area is emptied first because RENCIRCU opens in that same area. If the open
        // or the zap fails, RENTABLA is reopened before the error goes on, so the caller finds its
        // table back.
        q.db.area(kAreaRentabla).close();
        try {
            abre();
            // Any records already in RENCIRCU are dropped, so only this print's lines are loaded.
            area().zap();
        } catch (...) {
            reabreRentabla();
            throw;
        }
    }
    // Errors are swallowed so that a destructor running while an exception unwinds cannot throw
    // again. RENTABLA is reopened even when emptying or closing RENCIRCU failed.
    ~TablaCircular() {
        try {
            WorkArea& a = area();
            if (a.used()) {
                a.zap();
                a.close();
            }
        } catch (const std::exception&) {
        }
        reabreRentabla();
    }
    TablaCircular(const TablaCircular&) = delete;
    TablaCircular& operator=(const TablaCircular&) = delete;

    WorkArea& area() { return q_.db.area(kAreaRentabla); }

    // One record per line.
    void carga(const std::vector<std::string>& lineas) {
        WorkArea& a = area();
        for (const std::string& l : lineas) {
            // appendFilled answering false becomes a DbfError of kind Io, which prepara does not
            // catch, so it reaches whoever started the run.
            if (!a.appendFilled({{"TEXTO", l}}))
                throw DbfError(DbfErrc::Io, a.table().path(), "No se puede ampliar RENCIRCU");
        }
    }
    // The lines as loaded, in record order.
    std::vector<std::string> lineas() {
        std::vector<std::string> out;
        WorkArea& a = area();
        // trimRight strips the padding of the fixed-width field, so a line's own trailing blanks
        // are lost too and an all-blank line comes back empty.
        for (a.goTop(); !a.eof(); a.skip()) out.push_back(trimRight(a.getC("TEXTO")));
        return out;
    }

private:
    // A missing table is made again with its one field.
    void abre() {
        try {
            // Opened exclusively, so a second station printing circulars at the same time gets
            // InUse, which CartaCircular::prepara turns into its message.
            q_.db.use(kAreaRentabla, kTablaCircular, kTablaCircular, OpenMode::Exclusive);
        } catch (const DbfError& e) {
            if (e.code() != DbfErrc::Missing) throw;
            // The file is made at the host path of RENCIRCU.DBF with one C field of
            // kAnchoLineaCircular characters, then opened once more; a second failure propagates
            // to the constructor.
            DbfTable::create(q_.db.hostPathOf(std::string(kTablaCircular) + ".DBF"),
                             {DbfField{"TEXTO", 'C', kAnchoLineaCircular, 0, 0}});
            q_.db.use(kAreaRentabla, kTablaCircular, kTablaCircular, OpenMode::Exclusive);
        }
    }

    void reabreRentabla() {
        try {
            // The area is closed first so that whatever table still holds it, RENCIRCU or nothing,
            // gives way to RENTABLA.
            q_.db.area(kAreaRentabla).close();
            q_.db.use(kAreaRentabla, "RENTABLA", "RENTABLA", OpenMode::Shared);
        } catch (const std::exception&) {
            // Reported by the next use of the area.
        }
        // LISTA14 ends up selected whether or not RENTABLA reopened, so the caller's walk over the
        // family list goes on in the right area.
        q_.db.select(kAreaLista);
    }

    Qdx& q_;
};

// The name is matched without regard to case, so "CARTA.TXT" finds carta.txt; the result is
// nullopt when the working folder has no such file.
std::optional<std::filesystem::path> ficheroCircular(const Qdx& q, const std::string& nombre) {
    return findCaseInsensitive(q.rutas.workDir, nombre);
}

// The letter of IMPRCIRC for each addressee, or the test print of the
// editor (fixed texts in place of the addressee).
class CartaCircular : public ImpresionDestinatarios {
public:
    // texto holds the lines from lineasCircular; prueba selects the fixed addressee texts, and
    // with it imprime does not move LISTA14.
    CartaCircular(Qdx& q, std::string circular, std::vector<std::string> texto, bool prueba)
        : q_(q), circular_(std::move(circular)), texto_(std::move(texto)), prueba_(prueba) {}

    bool prepara() override {
        try {
            // The table lives in tabla_ until the letter object goes, so RENTABLA stays closed for
            // the whole run and comes back only when CartaCircular is destroyed.
            tabla_.emplace(q_);
        } catch (const DbfError& e) {
            if (e.code() != DbfErrc::InUse) throw;
            avisoTecla(q_, cp("¡ HAY OTRO USUARIO IMPRIMIENDO CIRCULARES ! Pulse una tecla"));
            return false;
        }
        tabla_->carga(texto_);
        // The lines are read back from RENCIRCU rather than used as given, so what prints is what
        // the table holds, trimmed on the right.
        lineas_ = tabla_->lineas();
        q_.db.select(kAreaLista);
        // A circular with no text would print a blank sheet per addressee.
        if (std::all_of(lineas_.begin(), lineas_.end(), [](const std::string& l) { return isBlank(l); })) {
            aviso(q_);
            limpiaMensaje(q_);
            q_.con.screen.write(23, 1, cp("¡ NO HAY TEXTO QUE IMPRIMIR !"));
            q_.con.keyboard.wait();
            limpiaMensaje(q_);
            return false;
        }
        return true;
    }

    void empieza(TrabajoImpresora& t) override {
        t.codigo(std::string(prcode::Cancel) + "\r");
        // The page length sent is MLONG, the same value imprime uses to find the last body line,
        // so the printer's pages and the line counting agree.
        t.codigo(prcode::pageLength(static_cast<int>(q_.MLONG.toLong())));
    }

    void imprime(TrabajoImpresora& t, int familia, int digito) override {
        WorkArea& l = q_.db.select(kAreaLista);
        // The family record is remembered because vaADeclarante moves LISTA14 to the declarant's
        // record to get the address; going back keeps the caller's walk in place.
        const std::uint32_t registro = l.numeroRegistro();
        // In a test print these fixed words stand where the name, the address and the reference
        // go.
        std::string nombre = "NOMBRE", calle = "DIRECCION", poblacion = "C.POSTAL  POBLACION";
        std::string ref = "N/Ref.: " + circular_ + " DECLA.";
        if (!prueba_) {
            nombre = l.getC("DECLANOM");
            vaADeclarante(l, familia, 0);
            calle = lineaCalle(l);
            poblacion = lineaPoblacion(l);
            ref = "N/Ref.: " + circular_ + " " + referenciaDeclarante(familia, digito);
            l.go(registro);
        }
        // MLIN is the highest line count a page may reach. With MLONG 66 it is 54: page 1 starts
        // counting at 18 and so holds 37 lines (counts 18 to 54), and each later page starts at 9
        // and holds 46.
        const int MLIN = static_cast<int>(q_.MLONG.toLong()) - 12;
        int MPAGINA = 0;
        // Starting above MLIN makes the first text line open page 1 whenever MLONG is below 87,
        // since then 75 is greater than MLONG minus 12.
        int MCONTLINEA = 75;
        const Settings& m = q_.mem;
        for (const std::string& texto : lineas_) {
            if (MCONTLINEA > MLIN) {
                // Each page after the first closes the previous one: its number goes two rows
                // below the last line, then the sheet is ejected.
                if (MPAGINA > 0) {
                    t.escribe(t.fila() + 2, 40, "-" + std::to_string(MPAGINA) + "-");
                    t.salto();
                }
                ++MPAGINA;
                int fila = t.fila();
                // The letterhead goes on page 1 only, and only when MMEMCABE is "+". Otherwise six
                // rows are skipped, so the address block starts on the same row either way.
                if (MPAGINA == 1 && m.MMEMCABE == "+") {
                    const std::string finas[4] = {m.MMEMLINEA3, m.MMEMLINEA4, m.MMEMLINEA5, m.MMEMLINEA6};
                    t.escribe(++fila, 10,
                              std::string(prcode::BoldOn) + std::string(prcode::DoubleWidthOn) + m.MMEMLINEA1 +
                                  std::string(prcode::DoubleWidthOff) + std::string(prcode::BoldOff));
                    t.escribe(++fila, 10,
                              std::string(prcode::CondensedOn) + std::string(prcode::DoubleWidthOn) +
                                  m.MMEMLINEA2 + std::string(prcode::CondensedOff));
                    for (const std::string& f : finas)
                        t.escribe(++fila, 10,
                                  std::string(prcode::CondensedOn) + f + std::string(prcode::CondensedOff));
                } else {
                    fila += 6;
                }
                // Page 1 adds the addressee at column 40, the place and date, and the reference.
                // Its count restarts at 18 to allow for this block; later pages restart at 9.
                if (MPAGINA == 1) {
                    fila += 4;
                    t.escribe(fila, 40, nombre);
                    t.escribe(++fila, 40, calle);
                    t.escribe(++fila, 40, poblacion);
                    fila += 2;
                    t.escribe(fila, 10, trim(m.MMEMLUGAR) + ", " + q_.MFECHA.text());
                    t.escribe(++fila, 10, ref);
                    MCONTLINEA = 18;
                } else {
                    MCONTLINEA = 9;
                }
                // An empty gap of three lines before the body.
                t.escribe(fila + 3, 0, "");
            }
            // Each text line goes one row below the printer's current row, at column 10.
            t.escribe(t.fila() + 1, 10, texto);
            ++MCONTLINEA;
        }
        // Only a letter of more than one page numbers its last page, at row MLIN + 3; a letter of
        // a single page gets no number. Each letter ends with an eject.
        if (MPAGINA > 1) t.escribe(MLIN + 3, 40, "-" + std::to_string(MPAGINA) + "-");
        t.salto();
        q_.db.select(kAreaLista);
    }

    void termina(TrabajoImpresora&) override {}

private:
    Qdx& q_;
    std::string circular_;
    std::vector<std::string> texto_;
    bool prueba_;
    std::optional<TablaCircular> tabla_;
    std::vector<std::string> lineas_;
};

// IMPRETIQ: labels two to a row, each row of four lines on a page of six.
class Etiquetas : public ImpresionDestinatarios {
public:
    // porDeclarante is the number of copies of each addressee's label; LIMICIRC accepts 1 to 99.
    Etiquetas(Qdx& q, int porDeclarante) : q_(q), METIQNUM(porDeclarante) {}

    void empieza(TrabajoImpresora& t) override {
        t.codigo("\x1B\x18\r");
        // A page of six rows holds one row of labels, so each row printed by fila is followed by
        // its own eject.
        t.codigo(prcode::pageLength(6));
        vacia();
    }

    void imprime(TrabajoImpresora& t, int familia, int digito) override {
        WorkArea& l = q_.db.select(kAreaLista);
        const std::uint32_t registro = l.numeroRegistro();
        // The name comes from the family record before vaADeclarante moves to the declarant's
        // record for the address; the family record is restored afterwards.
        const std::string nombre = padRight(l.getC("DECLANOM"), kAnchoDireccion).substr(0, kAnchoDireccion);
        vaADeclarante(l, familia, 0);
        const std::string calle = padRight(lineaCalle(l), kAnchoDireccion);
        const std::string poblacion = padRight(lineaPoblacion(l), kAnchoDireccion);
        l.go(registro);
        // Labels fill MLINE side by side. After MLINEA labels the row prints and the buffers
        // empty; otherwise two blanks separate the columns. Example: three copies print one full
        // row, and the third label waits in MLINE for the next addressee or for termina.
        for (int i = 0; i < METIQNUM; ++i) {
            MLINE[0] += nombre;
            MLINE[1] += calle;
            MLINE[2] += poblacion;
            // The reference line is indented by 30 blanks within its label.
            MLINE[3] += space(30) + referenciaDeclarante(familia, digito);
            if (++MCONTALINEA == MLINEA) {
                fila(t);
            } else {
                for (std::string& b : MLINE) b += "  ";
            }
        }
        q_.db.select(kAreaLista);
    }

    // The last row, complete or not (empty lines when the last row was
    // printed full), and its page ejected.
    void termina(TrabajoImpresora& t) override { fila(t); }

private:
    // The four buffered lines go on the rows starting at the current one, then the page is ejected
    // and the buffers and the count are cleared.
    void fila(TrabajoImpresora& t) {
        const int r = t.fila();
        for (int i = 0; i < 4; ++i) t.escribe(r + i, 0, MLINE[i]);
        t.salto();
        vacia();
    }
    void vacia() {
        for (std::string& b : MLINE) b.clear();
        MCONTALINEA = 0;
    }

    Qdx& q_;
    int METIQNUM;
    std::array<std::string, 4> MLINE;
    int MCONTALINEA = 0;
    // Labels per row.
    static constexpr int MLINEA = 2;
};

}  // namespace

// When no file is found, bytes stay empty and prepara later reports that there is no text to
// print.
std::unique_ptr<ImpresionDestinatarios> impresionCircular(Qdx& q, const std::string& circular) {
    std::string bytes;
    const auto f = ficheroCircular(q, circular);
    if (f) readWholeFile(*f, bytes);
    return std::make_unique<CartaCircular>(q, circular, lineasCircular(bytes), false);
}

std::unique_ptr<ImpresionDestinatarios> impresionEtiquetas(Qdx& q, int porDeclarante) {
    return std::make_unique<Etiquetas>(q, porDeclarante);
}

namespace {

// Step 1: the circular's name, asked until it is valid; nullopt when left
// blank.  Answers the file name with ".TXT".
std::optional<std::string> pideNombre(Qdx& q, bool editar) {
    Screen& s = q.con.screen;
    // Eight blanks give the entry its width. The value is kept between tries, so after a refused
    // name the field shows it again for correction.
    std::string MCIRCULAR(8, ' ');
    aviso(q);
    s.write(12, 10,
            editar ? "Nombre del Texto a Editar :           [        ] Salir"
                   : "Nombre de la Circular     :           [        ] Salir");
    for (;;) {
        F_GET(q, 12, 38, MCIRCULAR, "@!");
        q.con.entry.read();
        // A blank entry means leave, and the caller returns without doing anything.
        if (isBlank(MCIRCULAR)) return std::nullopt;
        // The notes of a previous refusal, on rows 13 to 16, are cleared before the new name is
        // checked.
        s.clear(13, 48, 16, 78);
        const std::string nombre = trim(MCIRCULAR);
        // The trimmed name gets ".TXT": "CARTA" becomes "CARTA.TXT".
        if (nombreCircularValido(nombre)) return nombre + ".TXT";
        aviso(q);
        s.write(13, 48, cp("¡ NOMBRE NO VALIDO ! Solo :"));
        s.write(14, 48, cp("Letras : A hasta Z, sin Ñ ni ñ"));
        s.write(15, 48, cp("Números: Todos"));
        s.write(16, 48, "Signos : _");
    }
}

// Writes a whole file of the working folder through a file beside it, so
// that a failure leaves the old one.
bool escribeFichero(const Qdx& q, const std::string& nombre, std::string_view bytes) {
    // An existing file matched regardless of case is written under its own name, so saving never
    // leaves two files that differ only in case. A new file takes the typed name.
    const auto existente = ficheroCircular(q, nombre);
    return writeWholeFile(existente ? *existente : q.rutas.workDir / nombre, bytes);
}

// A run of letters or labels: the job opened, the run's codes, the
// addressees, the end.
class RunDestinatarios {
public:
    // Each step can stop the run: if prepara refuses, the job never opens, and if the job fails to
    // open, empieza is skipped. Both callers call termina only after listo() is true.
    RunDestinatarios(Qdx& q, ImpresionDestinatarios& d, std::string_view retorno) : t_(q), d_(d) {
        if (!d.prepara()) return;
        if (!t_.abre()) return;
        d.empieza(t_);
        // The retorno code goes after the output's own start codes and before the position is set
        // to row 0, column 0.
        t_.codigo(retorno);
        t_.situa(0, 0);
        listo_ = true;
    }
    bool listo() const { return listo_; }
    TrabajoImpresora& trabajo() { return t_; }
    void termina() {
        d_.termina(t_);
        t_.cierra();
    }

private:
    TrabajoImpresora t_;
    ImpresionDestinatarios& d_;
    bool listo_ = false;
};

}  // namespace

void EDITCIRC(Qdx& q) {
    Screen& s = q.con.screen;
    F_CENTRA(q, 3, 1, 78, " 6.3.- EDITAR CIRCULARES ");
    s.write(8, 10, cp("¡ ATENCION ! Con esta opción podrá"));
    s.write(9, 10, "modificar una circular o crearla");
    s.write(10, 10, cp("si todavía no existe."));
    const std::optional<std::string> nombre = pideNombre(q, true);
    if (!nombre) return;
    const std::string MCIRCULAR = *nombre;
    std::string bytes;
    // An existing file must be read whole before editing. A missing one is created only after a
    // "+" answer, starting from empty bytes.
    if (const auto f = ficheroCircular(q, MCIRCULAR)) {
        if (!readWholeFile(*f, bytes)) {
            avisoTecla(q, cp("¡ NO SE PUEDE LEER LA CIRCULAR ! Pulse una tecla"));
            return;
        }
    } else if (!pregunta(q, cp("¿ CREARLA ?   [ ]  [+] Si / [-] No  ¡ NO ESTA CREADA !"), "+-")) {
        return;
    }

    const std::string titulo = " 6.3.- EDITAR CIRCULAR : " + MCIRCULAR + " ";
    // When the editor answers false, the function leaves without saving or printing.
    if (!editaCircular(q, bytes, titulo)) return;

    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78, titulo);
    std::string guardar = " ", prueba = " ";
    for (;;) {
        s.write(12, 17, "Guardar Texto   +/-: ");
        s.write(14, 17, "Imprimir Prueba +/-: ");
        F_GET(q, 12, 38, guardar, "X", {}, enLista(guardar, "+-"));
        F_GET(q, 14, 38, prueba, "X", {}, enLista(prueba, "+-"));
        leerGrupo(q, Modo::Edicion);
        std::string texto = cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir");
        // When a test print was asked for, the printer warning is padded to start at a fixed
        // column within the message.
        if (prueba == "+") texto += space(48 - 4 - static_cast<int>(texto.size())) + cp("¡ PREPARE LA IMPRESORA !");
        // pregunta is false for "-" (leave). A blank answer accepts, and "+" loops back to edit
        // the two choices again.
        if (!pregunta(q, texto, " +-")) return;
        if (q.MOPCION == " ") break;
    }
    limpiaMensaje(q);
    s.write(23, 4, "PROCESANDO . . .");
    // A failed save stops here, so no test print follows. An unsaved text still prints as edited,
    // because the letter takes the bytes, not the file.
    if (guardar == "+" && !escribeFichero(q, MCIRCULAR, bytes)) {
        avisoTecla(q, cp("¡ NO SE PUEDE GRABAR LA CIRCULAR ! Pulse una tecla"));
        return;
    }
    if (prueba != "+") return;

    if (!impresoraDespacho(q)) return;
    // The test letter's RENCIRCU holds RENTABLA's area until carta goes at the end of the
    // function.
    CartaCircular carta(q, MCIRCULAR, lineasCircular(bytes), true);
    {
        RunDestinatarios run(q, carta, " \r");
        if (!run.listo()) return;
        limpiaMensaje(q);
        s.write(23, 4, "IMPRIMIENDO . . .");
        // One letter is printed with family and digit 0; prueba makes imprime use its fixed texts,
        // so LISTA14's position does not matter.
        carta.imprime(run.trabajo(), 0, 0);
        run.termina();
    }
    q.db.select(kAreaLista);
}

namespace {

// The family condition of the selection by declarations.
struct CondicionCircular {
    // These hold the "+"/"-" answers for first declarant only, unfinished declarations and
    // finished declarations. MRENTANUM is the family last printed, which cumple refuses so that
    // each family prints once.
    std::string MSOLODEC = "+", MDECPEND = "+", MDECACAB = "+";
    int MRENTANUM = 0;

    // A declaration counts as unfinished when ELEDECLAR is blank, or when ELEDECLAR is "0" with
    // PATIMPRES "0 ", or when PATIMPRES is blank.
    static bool inacabada(const WorkArea& l) {
        const std::string e = l.getC("ELEDECLAR"), p = l.getC("PATIMPRES");
        return e == " " || (e == "0" && p == "0 ") || p == "  ";
    }
    // Only family records (DECLANUM 0) qualify. Example: with unfinished "+" and finished "-", a
    // family record with ELEDECLAR blank passes, while one with ELEDECLAR "1" and PATIMPRES "1 "
    // does not.
    bool cumple(const WorkArea& l) const {
        if (!l.getN("DECLANUM").isZero()) return false;
        if (l.getN("RENTANUM") == Num(MRENTANUM)) return false;
        if (MDECPEND == "+" && MDECACAB == "+") return true;
        if (MDECPEND == "+") return inacabada(l);
        if (MDECACAB == "+") return !inacabada(l);
        return false;
    }
};

}  // namespace

void LIMICIRC(Qdx& q) {
    const char opcion = q.MOPCION.empty() ? ' ' : q.MOPCION[0];
    // Called with any other MOPCION, the function does nothing.
    if (opcion != '6' && opcion != '7') return;
    Screen& s = q.con.screen;
    std::string MCIRCULAR;
    if (opcion == '6') {
        F_CENTRA(q, 3, 1, 78, " 6.6.- IMPRIMIR CIRCULARES ");
        const std::optional<std::string> nombre = pideNombre(q, false);
        if (!nombre) return;
        MCIRCULAR = *nombre;
        // The file must exist before anything else is asked. For the labels option no name is
        // asked, and MCIRCULAR stays empty.
        if (!ficheroCircular(q, MCIRCULAR)) {
            avisoTecla(q, cp("¡ ESTA CIRCULAR NO EXISTE !. Pulse una tecla ..."));
            return;
        }
    }
    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78,
             opcion == '6' ? " 6.6.- IMPRIMIR CIRCULAR : " + MCIRCULAR + " " : " 6.7.- IMPRIMIR ETIQUETAS ");
    std::string porFacturas = " ";
    {
        Confirmacion sinConfirmar(q);
        aviso(q);
        limpiaMensaje(q);
        s.write(23, 4, cp("¿ SELECCIONAR POR FACTURAS ?  [ ]  [+] Si / [-] Por Declaraciones"));
        F_GET(q, 23, 35, porFacturas, "X", {}, [&porFacturas](Qdx& k) { return respuestaMenu(k, porFacturas, "+-"); });
        q.con.entry.read();
    }
    // Selection by invoices is handed wholly to LIMIFACT with the circular's name, which is empty
    // for labels.
    if (porFacturas == "+") {
        LIMIFACT(q, MCIRCULAR);
        return;
    }

    s.restore(q.MPANTAMENU);
    F_CENTRA(q, 3, 1, 78,
             opcion == '6' ? " 6.6.- IMPRIMIR CIRCULAR : " + MCIRCULAR + " POR DECLARACIONES "
                           : " 6.7.- IMPRIMIR ETIQUETAS POR DECLARACIONES ");
    limpiaMensaje(q);
    // The defaults are families 0 to 999 and one label per addressee.
    Num MCLIENINI = 0, MCLIENFIN = 999, METIQNUM = 1;
    CondicionCircular c;
    q.db.select(kAreaLista);
    RangoFamilias rango = rangoClientes(8);
    rango.avisoInferior = true;
    for (;;) {
        preguntaRango(q, rango, MCLIENINI, MCLIENFIN);
        s.write(11, 10, cp("Sólo 1er. Declar.:     +/-"));
        s.write(13, 10, "Declar.Inacabadas:     +/-");
        s.write(15, 10, "Declar. Acabadas :     +/-");
        F_GET(q, 11, 30, c.MSOLODEC, "X", {}, enLista(c.MSOLODEC, "+-"));
        F_GET(q, 13, 30, c.MDECPEND, "X", {}, enLista(c.MDECPEND, "+-"));
        F_GET(q, 15, 30, c.MDECACAB, "X", {}, enLista(c.MDECACAB, "+-"));
        leerGrupo(q, Modo::Edicion);
        if (opcion == '7') {
            s.write(17, 10, "Cantid.por Decla.: ");
            F_GET(q, 17, 30, METIQNUM, "99", {}, entre(METIQNUM, Num(1), Num(99)));
            q.con.entry.read();
        }
        s.clear(19, 1, 19, 78);
        // Both kinds set to "-" match no family. The warning shows now, but the user can still
        // confirm, so the same test is made again after the printer is chosen.
        const bool nada = c.MDECPEND == "-" && c.MDECACAB == "-";
        if (nada) {
            aviso(q);
            s.write(19, 10, cp("¡ ESTAS CONDICIONES NO IMPRIMIRAN NADA !"));
        }
        if (!pregunta(q, cp("¿ CORRECTO ?  [ ]  [+] Revisar / [-] Salir  ¡ PREPARE LA IMPRESORA !"), " +-"))
            return;
        // "+" means revise: the range and choices are asked again, showing the values already
        // entered.
        if (q.MOPCION == "+") continue;
        break;
    }
    if (!impresoraDespacho(q)) return;
    limpiaMensaje(q);
    aviso(q);
    if (c.MDECPEND == "-" && c.MDECACAB == "-") {
        avisoTecla(q, cp("¡ ESTAS CONDICIONES NO IMPRIMEN !, Pulse una tecla ..."));
        return;
    }
    s.write(23, 4, "PROCESANDO ...");

    WorkArea& l = q.db.select(kAreaLista);
    l.goTop();
    while (!l.eof() && l.getN("RENTANUM") < MCLIENINI) l.skip();
    c.MRENTANUM = 0;
    // busca only moves forward, to the next record in range that cumple accepts, and answers
    // whether it found one.
    auto busca = [&] {
        while (!l.eof() && l.getN("RENTANUM") <= MCLIENFIN && !c.cumple(l)) l.skip();
        return !l.eof() && l.getN("RENTANUM") <= MCLIENFIN;
    };
    // Finding the first addressee before any output is made means no printer job is opened, and
    // with a circular no RENCIRCU either, when there is no one to print.
    if (!busca()) {
        avisoTecla(q, cp("¡ NO HAY DECLARANTES CON ESTAS CONDICIONES !, Pulse una tecla ..."));
        return;
    }
    limpiaMensaje(q);
    s.write(23, 4, "IMPRIMIENDO ...");
    std::unique_ptr<ImpresionDestinatarios> d =
        opcion == '6' ? impresionCircular(q, MCIRCULAR)
                      : impresionEtiquetas(q, static_cast<int>(METIQNUM.toLong()));
    // The first addressee's record is kept so that LISTA14 can be put back on it after the run
    // opens, whatever area prepara and empieza leave selected.
    const std::uint32_t inicio = l.numeroRegistro();
    // The circular takes RENTABLA's area; LISTA14 keeps its place.
    RunDestinatarios run(q, *d, opcion == '6' ? " \r" : "\r");
    if (!run.listo()) return;
    q.db.select(kAreaLista);
    l.go(inicio);
    do {
        const int familia = static_cast<int>(l.getN("RENTANUM").toLong());
        // Recording the family lets busca pass over its remaining records, member records
        // included, once it is printed.
        c.MRENTANUM = familia;
        // With MSOLODEC "+", each family gives one output from its family record, with digit 0.
        // Otherwise each member record after it gives one output, with DECLANUM as the digit, and
        // the family record itself prints nothing. Example: family 12 with members 1 and 2 prints
        // for digits 1 and 2.
        if (c.MSOLODEC == "+") {
            // The family record carries the first declarant's name.
            const std::uint32_t registro = l.numeroRegistro();
            d->imprime(run.trabajo(), familia, 0);
            l.go(registro);
            l.skip();
        } else {
            // The inner loop stops at the first record of another family, and busca goes on from
            // there.
            for (l.skip(); !l.eof() && l.getN("RENTANUM") == Num(familia);) {
                const std::uint32_t registro = l.numeroRegistro();
                d->imprime(run.trabajo(), familia, static_cast<int>(l.getN("DECLANUM").toLong()));
                l.go(registro);
                l.skip();
            }
        }
    } while (busca());
    // termina lets the output finish (Etiquetas prints its last row) and closes the job. When the
    // function returns, d goes, and with a circular its RENCIRCU goes too, reopening RENTABLA.
    run.termina();
}

}  // namespace qdx
