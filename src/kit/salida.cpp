#include "kit/salida.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "kit/windows.h"
#include "platform/cp850.h"
#include "platform/fileio.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/text.h"

namespace qdx {

namespace fs = std::filesystem;

bool Salida::enFichero() const { return MODOSALIDA == modo::Impresora && q.mem.MMEMIMPWIN == "+"; }

bool Salida::enPuerto() const { return MODOSALIDA == modo::Impresora && q.mem.MMEMIMPWIN != "+"; }

bool Salida::cortada() const { return MCORTAR == key::End; }

// ---- The template cursor ---------------------------------------------------

void Salida::plantilla(std::string_view clave) {
    terminaPlantilla();
    cursor_.emplace(q.db, clave);
    pos_ = -1;
    actual_.clear();
}

std::string Salida::avanza(int n) {
    pos_ += n;
    actual_ = cursor_ && pos_ >= 0 ? cursor_->linea(pos_) : std::string();
    return actual_;
}

void Salida::terminaPlantilla() {
    if (cursor_) consumos.push_back({cursor_->clave(), leidas(), cursor_->lineas()});
    cursor_.reset();
    pos_ = -1;
}

void Salida::escribe(int fila, int col, std::string_view texto) {
    if (!enFichero()) {
        q.salida.write(fila, col, texto);
        return;
    }
    if (fila != filaPendiente_) {
        vaciaFila();
        filaPendiente_ = fila;
    }
    const std::size_t desde = static_cast<std::size_t>(std::max(col, 1) - 1);
    if (lineaPendiente_.size() < desde + texto.size()) lineaPendiente_.resize(desde + texto.size(), ' ');
    lineaPendiente_.replace(desde, texto.size(), texto);
}

void Salida::vaciaFila() {
    if (filaPendiente_ < 0) return;
    q.salida.write(filaPendiente_, 1, trimRight(lineaPendiente_));
    filaPendiente_ = -1;
    lineaPendiente_.clear();
}

const std::string& Salida::clave() const {
    static const std::string vacia;
    return cursor_ ? cursor_->clave() : vacia;
}

// ---- F_VISU and F_SALTAPAN -------------------------------------------------

namespace {

// A text as the text file takes it, without its trailing blanks: in
// Latin-1, or as it is in code page 850.
std::string textoFichero(const Salida& s, std::string_view texto) {
    return s.ficheroCp850 ? trimRight(texto) : F_ALFAMIN(texto);
}

// A text of F_VISU at column `col` of row MLIN: through escribe() for an
// output of whole rows, else straight to the output.
void escribeVisu(Salida& s, int col, std::string_view texto) {
    if (s.filasEnteras) s.escribe(s.MLIN, col, texto);
    else s.q.salida.write(s.MLIN, col, texto);
}

// Step 2 of F_VISU: the template line, or the piece of it that stands
// before the value in the text file.
void escribePlantilla(Salida& s, int skip, int txtcol, int txtlen) {
    const bool trozo = txtcol > 0 && txtlen > 0;
    if (skip <= 0 && !trozo) return;
    std::string linea;
    if (skip > 0) {
        linea = s.avanza(skip);
        if (s.enPantalla())
            escribeVisu(s, 1, s.filasEnteras ? padRight(linea, kAnchoLineaTexto) : linea);
        else if (!s.enFichero())
            escribeVisu(s, 1, trimRight(linea));
    } else {
        linea = s.avanza(0);
    }
    if (!s.enFichero()) return;
    if (trozo)
        escribeVisu(s, txtcol, textoFichero(s, substr1(linea, txtcol, txtlen)));
    else
        escribeVisu(s, 1, textoFichero(s, linea));
}

}  // namespace

std::string_view mascaraImporte(const Num& valor, const Num& tope, std::string_view mascara, std::string_view ancha) {
    return valor > tope ? ancha : mascara;
}

std::string importeVisu(const Num& value) {
    static const Num kTope = Num::ratio(999999999, 100);
    return formatMask(value, mascaraImporte(value, kTope, "9999,999.99", "99999999.99"));
}

bool F_VISU(Salida& s, int skip, int lines, int col, const Num& value, int txtcol, int txtlen) {
    if (!s.filasEnteras) s.vaciaFila();
    s.MLIN += lines;
    escribePlantilla(s, skip, txtcol, txtlen);
    if (!value.isZero()) escribeVisu(s, col, s.importe(value));
    return true;
}

bool F_VISU(Salida& s, int skip, int lines, int col, std::string_view value, int txtcol, int txtlen) {
    if (!s.filasEnteras) s.vaciaFila();
    s.MLIN += lines;
    escribePlantilla(s, skip, txtcol, txtlen);
    if (!isBlank(value)) escribeVisu(s, col, s.enFichero() ? textoFichero(s, value) : std::string(value));
    return true;
}

bool F_SALTAPAN(Salida& s, int n) {
    s.avanza(n);
    if (s.enPuerto()) {
        s.MLIN += n;
        s.q.salida.write(s.MLIN, 1, "");
    }
    return true;
}

// ---- The screen break -------------------------------------------------------

std::string F_CORTAR(Salida& salida) {
    if (!salida.enPantalla()) return "NO";
    Qdx& q = salida.q;
    Screen& s = q.con.screen;
    const int row = s.cursorRow();
    if (row < 21) s.clear(row + 1, 1, 21, 78);
    salida.MCORTAR = q.con.keyboard.wait();
    if (salida.cortada()) return "SI";
    salida.MLIN = 2;
    return "NO";
}

// ---- Text conversion and deduction bases -----------------------------------

std::string F_ALFAMIN(std::string_view text) {
    // Code-page-850 letters of a Spanish text and their Latin-1 bytes; the
    // capitals matter as much as the small letters, since names are stored
    // in capitals, and addresses write floors and doors with the ordinal
    // signs ("1º", "2ª").
    static constexpr std::pair<unsigned char, unsigned char> kLetras[] = {
        {164, 241},  // ñ
        {165, 209},  // Ñ
        {128, 199},  // Ç
        {135, 231},  // ç
        {160, 225},  // á
        {130, 233},  // é
        {161, 237},  // í
        {162, 243},  // ó
        {163, 250},  // ú
        {181, 193},  // Á
        {144, 201},  // É
        {214, 205},  // Í
        {224, 211},  // Ó
        {233, 218},  // Ú
        {154, 220},  // Ü
        {167, 186},  // º
        {166, 170},  // ª
    };
    std::string r = trimRight(text);
    for (char& ch : r) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned char b = ' ';
        if ((c >= 32 && c <= 93) || c == 95 || (c >= 97 && c <= 122)) b = c;
        for (const auto& [desde, hacia] : kLetras)
            if (c == desde) b = hacia;
        ch = static_cast<char>(b);
    }
    return r;
}

Num F_BAS_DE(const Num& base, const Num& amount, const Num& rate) {
    if (round2(base * rate) == amount) return base;
    if (rate.isZero()) return Num();
    return round2(amount / rate);
}

Mitades mitades(const Num& x) {
    const Num mitad = round2(x * Num::ratio(1, 2));
    return {mitad, x - mitad};
}

// ---- One output run --------------------------------------------------------


CorridaSalida::CorridaSalida(Salida& s, std::string_view nombreFichero)
    : s_(s), q_(s.q), nombre_(nombreFichero) {}

CorridaSalida::~CorridaSalida() {
    if (abierta_) termina();
    // A run left without closing keeps nothing: its folder goes, and the
    // last good file under the common name stays.
    carpeta_.remove();
}

bool CorridaSalida::abre() {
    s_.MLIN = 0;
    if (s_.enFichero()) {
        // The file is written under its own name in a folder of this run's
        // own, so that the viewer shows that name and two stations never
        // write one file.
        if (!carpeta_.create((q_.rutas.workDir / nombre_).string())) return false;
        const fs::path p = carpeta_.path() / nombre_;
        if (!q_.salida.openPrinterFile(p)) {
            carpeta_.remove();
            return false;
        }
        fichero_ = p;
    } else {
        if (!q_.salida.openPrinterJob()) return false;
        q_.salida.setPageLength(static_cast<int>(q_.MLONG.toLong()));
    }
    q_.salida.setDevice(OutputChannel::Device::Printer);
    q_.salida.setprc(0, 0);
    abierta_ = true;
    return true;
}

bool CorridaSalida::abreImpresora() {
    s_.MLIN = 0;
    soloImpresora_ = true;
    if (!q_.salida.openPrinterJob()) return false;
    q_.salida.setDevice(OutputChannel::Device::Printer);
    q_.salida.setprc(0, 0);
    abierta_ = true;
    return true;
}

bool CorridaSalida::cierraImpresora() {
    if (!abierta_) return false;
    return termina();
}

bool CorridaSalida::enFichero() const { return !soloImpresora_ && s_.enFichero(); }

void CorridaSalida::escribe(int fila, int col, std::string_view texto) {
    s_.vaciaFila();
    q_.salida.write(fila, col, texto);
    s_.MLIN = q_.salida.prow();
}

int CorridaSalida::columnaCabezal() const { return q_.salida.pcol(); }

void CorridaSalida::separa() {
    if (enFichero()) {
        lineaSeparadora(s_);
    } else {
        q_.salida.eject();
        s_.MLIN = 0;
    }
}

void CorridaSalida::saltoPagina() {
    if (enFichero()) return;
    q_.salida.eject();
    q_.salida.setprc(0, 0);
    s_.MLIN = 0;
}

void CorridaSalida::cabezal(int fila, int col) {
    s_.vaciaFila();
    q_.salida.setprc(fila, col);
    s_.MLIN = fila;
}

void CorridaSalida::codigo(std::string_view bytes) {
    if (!enFichero()) q_.salida.code(bytes);
}

int CorridaSalida::filaCabezal() const { return q_.salida.prow(); }

bool CorridaSalida::termina() {
    s_.vaciaFila();
    abierta_ = false;
    const bool bien = q_.salida.closePrinter();
    q_.salida.setDevice(OutputChannel::Device::Screen);
    return bien;
}

bool CorridaSalida::cierra() {
    if (!abierta_) return false;
    separa();
    return entregaFichero(true, termina());
}

bool CorridaSalida::cierraListado(bool conVisor) {
    if (!abierta_) return false;
    if (!enFichero() && q_.salida.prow() != 0) q_.salida.eject();
    return entregaFichero(conVisor, termina());
}

bool CorridaSalida::entregaFichero(bool conVisor, bool bien) {
    if (fichero_.empty()) return bien;
    // A run whose write failed (a full disk) shows nothing and replaces
    // nothing: the last good file under the common name stays, and its own
    // partial file goes with its folder.
    if (bien) {
        if (conVisor)
            runCommand(trim(q_.mem.MMEMDIRWIN), carpeta_.path().filename().string() + "\\" + nombre_,
                       q_.con.frontend, q_.rutas, s_.ficheroCp850 ? CodigoTexto::Cp850 : CodigoTexto::Latin1);
        // The run's file becomes the common name once the viewer is done
        // with it.
        std::error_code ec;
        writePoint();
        fs::rename(fichero_, q_.rutas.workDir / nombre_, ec);
    }
    carpeta_.remove();
    fichero_.clear();
    return bien;
}

void lineaSeparadora(Salida& s) {
    F_VISU(s, 0, 1, 1, std::string(kAnchoSeparador, '-'));
}

bool impresoraPreparada(Qdx& q) {
    if (q.mem.MMEMIMPWIN == "+" || q.mem.MMEMIMPRE != "+") return true;
    while (!q.salida.printerReady()) {
        if (avisoTecla(q, cp("¡ IMPRESORA NO PREPARADA !  (-) No Imprimir")) == '-') return false;
    }
    return true;
}

}  // namespace qdx
