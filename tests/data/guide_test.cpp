// The office's guide and the README name only what exists: every
// environment variable they name is read somewhere in the sources or the
// scripts, every path of the source tree they name is there (a build output
// by its target), and every text they quote between double quotes is one
// the program shows: a string literal of the sources or a line of the
// delivered texts.  A quote may stand for a changing part with "…"; each
// piece around it must exist.
//
// The sources hold the program's texts as UTF-8 literals or as code page
// 850 escapes ("da\xA4" "ado"); the literals are read as the compiler reads
// them (adjacent ones joined, escapes decoded) and turned into UTF-8, the
// guide's own encoding.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "form100/fixture.h"
#include "guia_puestos.h"
#include "support/escritor_nota.h"
#include "platform/text.h"
#include "platform/cp850.h"

namespace fs = std::filesystem;

namespace guia {

const fs::path kRaiz = fs::path(QDX_SOURCE_DIR);

std::string leeFichero(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool esFuenteCpp(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".h" || e == ".hpp" || e == ".cc" || e == ".in";
}

int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The body of one ordinary literal, escapes decoded: a byte given by an
// escape is a code page 850 byte and becomes its UTF-8 character; the
// literal's own characters are UTF-8 already.
std::string decodifica(const std::string& cuerpo) {
    std::string out;
    for (std::size_t i = 0; i < cuerpo.size(); ++i) {
        const char c = cuerpo[i];
        if (c != '\\' || i + 1 >= cuerpo.size()) {
            out += c;
            continue;
        }
        const char e = cuerpo[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case 'x': {
                int v = 0, n = 0;
                while (n < 2 && i + 1 < cuerpo.size() && valorHex(cuerpo[i + 1]) >= 0) {
                    v = v * 16 + valorHex(cuerpo[++i]);
                    ++n;
                }
                out += qdx::cp850ToUtf8(std::string(1, static_cast<char>(v)));
                break;
            }
            default: out += e; break;  // \\ \" \' \?
        }
    }
    return out;
}

// Every string literal of a C++ source, adjacent literals joined into one,
// in UTF-8.  Comments and character literals are skipped; raw strings are
// taken as they stand.
std::vector<std::string> literales(const std::string& src) {
    std::vector<std::string> out;
    bool unir = false;  // the last token was a literal: the next one joins it
    std::size_t i = 0;
    const std::size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const std::size_t fin = src.find("*/", i + 2);
            i = fin == std::string::npos ? n : fin + 2;
            continue;
        }
        if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const std::size_t abre = src.find('(', i + 2);
            if (abre == std::string::npos) break;
            const std::string cierre = ")" + src.substr(i + 2, abre - i - 2) + "\"";
            const std::size_t fin = src.find(cierre, abre + 1);
            const std::string cuerpo = src.substr(abre + 1, (fin == std::string::npos ? n : fin) - abre - 1);
            if (unir && !out.empty()) out.back() += cuerpo;
            else out.push_back(cuerpo);
            unir = true;
            i = fin == std::string::npos ? n : fin + cierre.size();
            continue;
        }
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < n && src[j] != '"') j += src[j] == '\\' ? 2 : 1;
            const std::string cuerpo = decodifica(src.substr(i + 1, std::min(j, n) - i - 1));
            if (unir && !out.empty()) out.back() += cuerpo;
            else out.push_back(cuerpo);
            unir = true;
            i = j + 1;
            continue;
        }
        if (c == '\'') {
            // A digit separator (1'000) follows a digit or letter; anything
            // else opens a character literal.
            if (i > 0 && std::isalnum(static_cast<unsigned char>(src[i - 1]))) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < n && src[j] != '\'') j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
            unir = false;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) unir = false;
        ++i;
    }
    return out;
}

// The texts a quote may be found in: the literals of src/ and tools/, the
// delivered texts under data/ and the scripts of tools/, whole.
const std::vector<std::string>& textosPrograma() {
    static const std::vector<std::string> textos = [] {
        std::vector<std::string> t;
        for (const char* carpeta : {"src", "tools", "data"}) {
            for (const auto& e : fs::recursive_directory_iterator(kRaiz / carpeta)) {
                if (!e.is_regular_file()) continue;
                const fs::path& p = e.path();
                if (p.extension() == ".md") continue;
                const std::string bytes = leeFichero(p);
                if (esFuenteCpp(p)) {
                    for (std::string& l : literales(bytes)) t.push_back(std::move(l));
                } else {
                    t.push_back(bytes);
                }
            }
        }
        return t;
    }();
    return textos;
}

// Every file a variable may be read or set in: the sources, tests and
// benchmarks, the data, the tools, and the top-level scripts; this test's
// own source aside, whose patterns would match anything.
const std::string& todoElCodigo() {
    static const std::string todo = [] {
        std::string t;
        for (const char* carpeta : {"src", "tools", "data", "tests", "bench"})
            for (const auto& e : fs::recursive_directory_iterator(kRaiz / carpeta))
                if (e.is_regular_file() && e.path().extension() != ".md" && e.path().filename() != "guide_test.cpp")
                    t += leeFichero(e.path()) + "\n";
        for (const char* f : {"run.sh", "test.sh", "CMakeLists.txt", ".ci/run"})
            if (fs::exists(kRaiz / f)) t += leeFichero(kRaiz / f) + "\n";
        return t;
    }();
    return todo;
}

// A document without its fenced code blocks and its code spans: what is
// left is prose, whose double quotes are the program's texts.
std::string prosa(const std::string& doc) {
    std::string sinBloques;
    std::istringstream in(doc);
    std::string linea;
    bool enBloque = false;
    while (std::getline(in, linea)) {
        if (linea.rfind("```", 0) == 0) {
            enBloque = !enBloque;
            continue;
        }
        if (!enBloque) sinBloques += linea + "\n";
    }
    std::string out;
    bool enCodigo = false;
    for (char c : sinBloques) {
        if (c == '`') {
            enCodigo = !enCodigo;
            continue;
        }
        if (!enCodigo) out += c;
    }
    return out;
}

// The texts between double quotes, a line break inside one read as a blank.
std::vector<std::string> citas(const std::string& doc) {
    std::vector<std::string> out;
    const std::string p = prosa(doc);
    std::size_t i = 0;
    while ((i = p.find('"', i)) != std::string::npos) {
        const std::size_t fin = p.find('"', i + 1);
        if (fin == std::string::npos) {
            out.push_back(p.substr(i));  // an unclosed quote fails as not found
            break;
        }
        std::string cita;
        const std::string crudo = p.substr(i + 1, fin - i - 1);
        for (std::size_t k = 0; k < crudo.size();) {
            if (crudo[k] != ' ' && crudo[k] != '\n') {
                cita += crudo[k++];
                continue;
            }
            // A run of blanks keeps its width unless it holds a line
            // break: then it is one blank.
            const std::size_t m = crudo.find_first_not_of(" \n", k);
            const std::string run = crudo.substr(k, m == std::string::npos ? std::string::npos : m - k);
            cita += run.find('\n') == std::string::npos ? run : " ";
            k = m == std::string::npos ? crudo.size() : m;
        }
        out.push_back(cita);
        i = fin + 1;
    }
    return out;
}

// The pieces of a quote around its "…".
std::vector<std::string> trozos(const std::string& cita) {
    static const std::string kElipsis = "\xE2\x80\xA6";
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = cita.find(kElipsis, i);
        const std::string t = cita.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!t.empty()) out.push_back(t);
        if (j == std::string::npos) break;
        i = j + kElipsis.size();
    }
    return out;
}

bool enPrograma(const std::string& trozo) {
    for (const std::string& t : textosPrograma())
        if (t.find(trozo) != std::string::npos) return true;
    return false;
}

// A name of a build target: declared in a CMakeLists.txt, or a benchmark,
// whose executable takes its source's name.
bool esObjetivo(const std::string& nombre) {
    if (fs::exists(kRaiz / "bench" / (nombre + ".cpp"))) return true;
    const std::regex decl("add_(executable|custom_target|library)\\(\\s*" + nombre + "[\\s)]");
    for (auto it = fs::recursive_directory_iterator(kRaiz); it != fs::recursive_directory_iterator(); ++it) {
        const std::string nombre = it->path().filename().string();
        if (it->is_directory()) {
            // Build folders, the working folder and git's own hold no
            // CMake code of the sources.
            if (it.depth() == 0 && (nombre.rfind("build", 0) == 0 || nombre == "work" || nombre == ".git"))
                it.disable_recursion_pending();
            continue;
        }
        if (nombre == "CMakeLists.txt" && std::regex_search(leeFichero(it->path()), decl)) return true;
    }
    return false;
}

// A path of the source tree named by a document: it exists, or it lies in
// the build folder and ends in a folder of the sources or a target.  A
// component such as <name> or * stands for any name in its folder.
bool rutaExiste(std::string ruta) {
    while (ruta.rfind("../", 0) == 0) ruta.erase(0, 3);
    while (ruta.rfind("./", 0) == 0) ruta.erase(0, 2);
    std::vector<std::string> partes;
    std::stringstream s(ruta);
    std::string parte;
    while (std::getline(s, parte, '/'))
        if (!parte.empty()) partes.push_back(parte);
    while (!partes.empty() && (partes.back().find('<') != std::string::npos ||
                               partes.back().find('*') != std::string::npos))
        partes.pop_back();
    if (partes.empty()) return false;
    const bool enBuild = partes.front() == "build";
    if (enBuild) partes.erase(partes.begin());
    if (partes.empty()) return true;
    fs::path p = kRaiz;
    for (const std::string& x : partes) p /= x;
    if (fs::exists(p)) return true;
    return enBuild && esObjetivo(partes.back());
}

std::string documento(const char* rel) {
    const fs::path p = kRaiz / rel;
    EXPECT_TRUE(fs::exists(p)) << rel;
    return leeFichero(p);
}

const char* const kDocumentos[] = {"README.md", "docs/guide.md"};

// Whether a quote is a message that only scenarios marked pending see (see
// below).
bool soloPendiente(const std::string& cita);

}  // namespace guia

TEST(GuideCheck, ReadsLiteralsAsTheCompilerDoes) {
    const std::string fuente =
        "// a comment with \"no literal\" in it\n"
        "auto a = cp(\"\\xAD HAY\" \" OTRO\");  /* \"nor here\" */\n"
        "char q = '\"'; int n = 1'000;\n"
        "auto b = \"da\\xA4\"\n    \"ado: \" + x + \"\\\\AEAT\\\\100\\\\\";\n"
        "auto r = R\"(raw \"text\")\";\n";
    const std::vector<std::string> l = guia::literales(fuente);
    const std::vector<std::string> esperado = {"\xC2\xA1 HAY OTRO", "da\xC3\xB1" "ado: ", "\\AEAT\\100\\",
                                                "raw \"text\""};
    EXPECT_EQ(l, esperado);
}

TEST(GuideCheck, QuotesAreReadFromProseOnly) {
    const std::string doc =
        "Says \"\xC2\xA1 NO SE PUEDE\nCREAR \xE2\x80\xA6 ! Pulse una tecla\" and `\"code\"`.\n"
        "```text\n\"a screen\"\n```\n";
    const std::vector<std::string> c = guia::citas(doc);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "\xC2\xA1 NO SE PUEDE CREAR \xE2\x80\xA6 ! Pulse una tecla");
    EXPECT_EQ(guia::trozos(c[0]), (std::vector<std::string>{"\xC2\xA1 NO SE PUEDE CREAR ", " ! Pulse una tecla"}));
}

TEST(Guide, EnvironmentVariablesExist) {
    const std::regex variable("(QUOLIDAX_|QDX_)[A-Z0-9_]*|\\bPAGER\\b");
    for (const char* rel : guia::kDocumentos) {
        const std::string doc = guia::documento(rel);
        std::set<std::string> vistas;
        for (std::sregex_iterator it(doc.begin(), doc.end(), variable), fin; it != fin; ++it)
            vistas.insert(it->str());
        for (const std::string& v : vistas)
            EXPECT_NE(guia::todoElCodigo().find(v), std::string::npos) << rel << " names " << v;
    }
}

TEST(Guide, PathsAndCommandsExist) {
    const std::regex ruta("^(\\.\\./|\\./)*(run\\.sh|test\\.sh|(tools|src|data|tests|bench|docs|\\.ci|build)/.*)$");
    const std::regex objetivo("--target\\s+([A-Za-z0-9_]+)");
    int vistas = 0;
    for (const char* rel : guia::kDocumentos) {
        const std::string doc = guia::documento(rel);
        std::string palabra;
        auto mira = [&] {
            while (!palabra.empty() && (palabra.back() == '.' || palabra.back() == ':')) palabra.pop_back();
            if (std::regex_match(palabra, ruta)) {
                ++vistas;
                EXPECT_TRUE(guia::rutaExiste(palabra)) << rel << " names " << palabra;
            }
            palabra.clear();
        };
        for (char c : doc) {
            if (std::isspace(static_cast<unsigned char>(c)) || std::string("`[](),;|\"'").find(c) != std::string::npos)
                mira();
            else
                palabra += c;
        }
        mira();
        for (std::sregex_iterator it(doc.begin(), doc.end(), objetivo), fin; it != fin; ++it)
            EXPECT_TRUE(guia::esObjetivo((*it)[1].str())) << rel << " builds target " << (*it)[1].str();
    }
    EXPECT_GT(vistas, 0);
}

TEST(Guide, QuotedMessagesAreTheProgramsOwn) {
    int vistas = 0;
    for (const char* rel : guia::kDocumentos) {
        for (const std::string& cita : guia::citas(guia::documento(rel))) {
            ++vistas;
            // A message of a behaviour not built yet: its scenario, marked
            // pending, says what is missing.
            if (guia::soloPendiente(cita)) continue;
            std::vector<std::string> t = guia::trozos(cita);
            // What the program leaves on the terminal at a fault: its own
            // prefix, then the fault's text.
            const std::string kPrefijo = "QUOLIDAX: ";
            if (cita.rfind(kPrefijo, 0) == 0 && cita.size() > kPrefijo.size()) {
                t = guia::trozos(cita.substr(kPrefijo.size()));
                t.insert(t.begin(), kPrefijo);
            }
            EXPECT_FALSE(t.empty()) << rel << " quotes nothing";
            for (const std::string& trozo : t)
                EXPECT_TRUE(guia::enPrograma(trozo)) << rel << " quotes \"" << cita << "\": \"" << trozo
                                                     << "\" is not a text of the program";
        }
    }
    EXPECT_GT(vistas, 0);
}

// ---------------------------------------------------------------------------
// The guide's procedures, driven (guia_puestos.h tells the scenario files).
// A message the guide quotes (a text beginning "¡", the program's alerts,
// or "QUOLIDAX", what it leaves on the terminal) belongs to the section
// that quotes it: some scenario of that section must see it on a station's
// screen (or in what an ended station left on its terminal), there, after
// the keys the guide gives.  A quote no scenario of its section sees fails,
// naming the section; a scenario that does not find on screen what it
// claims fails, naming its sections.

namespace guia {

// A section of the guide: "## 5. Several workstations" and its text.
struct Seccion {
    int numero = 0;
    std::string titulo;
    std::string texto;
};

std::vector<Seccion> secciones(const std::string& doc) {
    std::vector<Seccion> out;
    std::istringstream in(doc);
    std::string linea;
    const std::regex cabecera("^## ([0-9]+)\\. (.*)$");
    while (std::getline(in, linea)) {
        std::smatch m;
        if (std::regex_match(linea, m, cabecera)) {
            out.push_back({std::stoi(m[1].str()), m[2].str(), ""});
            continue;
        }
        if (!out.empty()) out.back().texto += linea + "\n";
    }
    return out;
}

bool esMensaje(const std::string& cita) { return cita.rfind("\xC2\xA1", 0) == 0 || cita.rfind("QUOLIDAX", 0) == 0; }

// Whether `texto` shows the quote: its pieces around each "…" in order.
bool muestra(const std::string& texto, const std::string& cita) {
    std::size_t desde = 0;
    for (const std::string& t : trozos(cita)) {
        const std::size_t i = texto.find(t, desde);
        if (i == std::string::npos) return false;
        desde = i + t.size();
    }
    return true;
}

struct Paso {
    int linea = 0;
    std::string puesto;  // "" for a step of the folder
    std::string orden;
    std::vector<std::string> args;
    std::vector<int> teclas;  // CP850 codes
};

struct Guion {
    std::string nombre;
    std::set<int> secciones;
    std::string pendiente;
    std::vector<Paso> pasos;
    std::vector<std::string> vistos;  // the texts of its sees and ends
};

// The words of a line; a word in double quotes may hold blanks and the
// escapes \" and \\.
std::vector<std::string> palabras(const std::string& s, const std::string& donde) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t') {
            ++i;
            continue;
        }
        std::string w;
        if (s[i] == '"') {
            ++i;
            bool cerrada = false;
            while (i < s.size()) {
                char c = s[i++];
                if (c == '"') {
                    cerrada = true;
                    break;
                }
                if (c == '\\' && i < s.size()) c = s[i++];
                w += c;
            }
            if (!cerrada) throw std::runtime_error(donde + ": unclosed quote");
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') w += s[i++];
        }
        out.push_back(w);
    }
    return out;
}

Guion leeGuion(const fs::path& p) {
    Guion g;
    g.nombre = p.filename().string();
    std::istringstream in(leeFichero(p));
    std::string linea;
    int n = 0;
    while (std::getline(in, linea)) {
        ++n;
        const std::string donde = g.nombre + ":" + std::to_string(n);
        const std::size_t ini = linea.find_first_not_of(" \t");
        if (ini == std::string::npos || linea[ini] == '#') continue;
        Paso paso;
        paso.linea = n;
        std::string resto = linea.substr(ini);
        auto corta = [&resto] {
            const std::size_t sp = resto.find(' ');
            std::string w = resto.substr(0, sp);
            resto = sp == std::string::npos ? "" : resto.substr(sp + 1);
            return w;
        };
        std::string primera = corta();
        if (primera.size() == 1 && std::isupper(static_cast<unsigned char>(primera[0]))) {
            paso.puesto = primera;
            primera = corta();
        }
        paso.orden = primera;
        if (paso.orden == "keys" || paso.orden == "keys-cut") {
            std::string teclas = resto;
            if (paso.orden == "keys-cut") {
                paso.args.push_back(corta());
                teclas = resto;
            }
            paso.teclas = qdx::Scenario::parse("keys " + teclas, donde).keys;
        } else {
            paso.args = palabras(resto, donde);
        }
        if (paso.orden == "section") {
            for (const std::string& a : paso.args) g.secciones.insert(std::stoi(a));
            continue;
        }
        if (paso.orden == "pending") {
            g.pendiente = paso.args.empty() ? "pending" : paso.args[0];
            continue;
        }
        if (paso.orden == "sees" || paso.orden == "ends") g.vistos.push_back(paso.args.empty() ? "" : paso.args.back());
        g.pasos.push_back(paso);
    }
    return g;
}

fs::path carpetaGuiones() { return fs::path(QDX_TEST_DIR) / "guia"; }

std::vector<fs::path> ficherosGuiones() {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(carpetaGuiones()))
        if (e.path().extension() == ".guia") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// The environment a scenario sets for its stations, put back as it was.
class Entorno {
public:
    void pon(const std::string& nombre, const std::string& valor) {
        if (!antes_.count(nombre)) {
            const char* v = std::getenv(nombre.c_str());
            antes_[nombre] = v ? std::make_unique<std::string>(v) : nullptr;
        }
        ::setenv(nombre.c_str(), valor.c_str(), 1);
    }
    ~Entorno() {
        for (auto& [n, v] : antes_) {
            if (v) ::setenv(n.c_str(), v->c_str(), 1);
            else ::unsetenv(n.c_str());
        }
    }

private:
    std::map<std::string, std::unique_ptr<std::string>> antes_;
};

// What another program of the office reads of a table, read raw by
// python3-dbfread (each record's fields as the file holds them, in UTF-8):
// one line a record not marked deleted, its fields joined by "|".  False,
// with the reader's words in `lineas`, when it could not read it.
bool leidoPorOtroPrograma(const std::string& tabla, std::string& lineas) {
    const std::string orden =
        "PYTHONIOENCODING=utf-8 /usr/bin/python3 -c 'import sys,dbfread\n"
        "for r in dbfread.DBF(sys.argv[1],raw=True,ignore_missing_memofile=True):\n"
        "  print(b\"|\".join(r.values()).decode(\"cp850\"))' '" +
        tabla + "' 2>&1";
    lineas.clear();
    FILE* f = ::popen(orden.c_str(), "r");
    if (!f) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) lineas.append(buf, n);
    return ::pclose(f) == 0;
}

// The bytes of a table that say what it holds: the header's record count
// and lengths (bytes 4 to 11), and everything from the field descriptors
// on.  The rest of the header (the date of the last update, the count of
// repairs) may change without a record changing.
std::string contenidoTabla(const std::string& bytes) {
    if (bytes.size() < 32) return bytes;
    return bytes.substr(4, 8) + bytes.substr(32);
}

// A scenario's disk, from record-disk to power-cut: the working folder as
// it was, and the record of every forcing of the stations started since.
// After the power cut the stations come up after another boot; the boot
// is put back as it was when the scenario ends.
struct Disco {
    std::string forzados;  // the record; empty when none is kept
    qdxtest::power_cut::Disk antes;
    bool cortado = false;
    void graba(const fs::path& carpeta) {
        quitaRegistro();
        antes = qdxtest::power_cut::diskOf(carpeta);
        forzados = (carpeta.parent_path() / ("forzados_" + std::to_string(::getpid()))).string();
    }
    void corta(const fs::path& carpeta) {
        const std::vector<qdxtest::power_cut::Forcing> f = qdxtest::power_cut::readLog(forzados);
        qdxtest::power_cut::layOut(carpeta, antes, f, long(f.size()));
        quitaRegistro();
        cortado = true;
        qdx::assumeBootId("otro arranque");
    }
    void quitaRegistro() {
        if (!forzados.empty()) fs::remove(forzados);
        forzados.clear();
    }
    ~Disco() {
        quitaRegistro();
        if (cortado) qdx::assumeBootId("");
    }
};

// Runs a scenario; answers "" or what went wrong, with the screen.
std::string corre(const Guion& g) {
    std::unique_ptr<qdxtest::Oficina> oficina;
    std::map<std::string, std::unique_ptr<Puesto>> puestos;
    std::map<std::string, std::string> copia;
    std::map<std::string, std::string> montajes;  // per station
    Entorno entorno;
    std::map<std::string, std::unique_ptr<qdxtest::EscritorDeNota>> escritores;  // stations at work on a note
    Disco disco;
    for (const Paso& p : g.pasos) {
        const std::string donde = g.nombre + ":" + std::to_string(p.linea) + ": ";
        auto arg = [&](std::size_t i) -> const std::string& {
            if (i >= p.args.size()) throw std::runtime_error(donde + p.orden + " wants more words");
            return p.args[i];
        };
        if (p.orden != "office" && !oficina) return donde + "the scenario begins with office";
        if (p.puesto.empty()) {
            if (p.orden == "office") {
                oficina = std::make_unique<qdxtest::Oficina>("guia", "100");
                fs::create_directories(oficina->dir() / "UNIDAD" / "AEAT" / "714");
                entorno.pon("QUOLIDAX_DRIVE", (oficina->dir() / "UNIDAD").string());
            } else if (p.orden == "finished-families") {
                qdxtest::familiasDePrueba();
            } else if (p.orden == "family") {
                qdx::WorkAreas db;
                qdx::abreTablas(db);
                qdxtest::escribeFamilia(db.area(qdx::kAreaLista), std::stoi(arg(0)), {{1, qdx::utf8ToCp850(arg(1))}});
            } else if (p.orden == "field") {
                qdxtest::ponCampo(std::stoi(arg(0)), std::stoi(arg(1)), arg(2), qdx::utf8ToCp850(arg(3)));
            } else if (p.orden == "setting") {
                // A setting of RENMEMOR.MEM, as the configuration screen
                // leaves it.
                static const std::map<std::string, std::string qdx::Settings::*> kAjustes = {
                    {"MMEMIMPWIN", &qdx::Settings::MMEMIMPWIN}, {"MMEMIMPRE", &qdx::Settings::MMEMIMPRE},
                    {"MMEMCONFIR", &qdx::Settings::MMEMCONFIR}, {"MMEMFACTUR", &qdx::Settings::MMEMFACTUR}};
                // Any other MMEM name: a text variable of the file, as an
                // earlier version of the program left one (MMEMFACPEN).
                const auto it = kAjustes.find(arg(0));
                if (it == kAjustes.end() && arg(0).rfind("MMEM", 0) != 0)
                    return donde + "no such setting here: " + arg(0);
                qdx::Settings ajustes = qdx::initialSettings();
                qdx::restoreSettings(ajustes, qdx::settingsPath(oficina->dir()));
                if (!qdx::actualizaSettings(ajustes, qdx::settingsPath(oficina->dir()), [&](qdx::Settings& f) {
                        if (it != kAjustes.end()) f.*(it->second) = arg(1);
                        else f.set(arg(0), arg(1));
                    }))
                    return donde + "the settings cannot be written";
            } else if (p.orden == "invoice") {
                // An invoice line as the invoice screen saves it: number
                // 0, the date, the concept, VAT yes and withholding no.
                qdx::WorkAreas db;
                qdx::abreTablas(db);
                qdx::WorkArea& r = db.area(qdx::kAreaRenta14);
                if (!r.appendBlank()) return donde + "no invoice line appended";
                r.replace({{"RENTANUM", std::stoi(arg(0))},
                           {"DECLANUM", std::stoi(arg(1))},
                           {"CLAVE", "FA"},
                           {"TEXTO", qdx::Num(0).str(4) + qdx::padRight(arg(2), 8) + qdx::space(16) +
                                         qdx::padRight(qdx::utf8ToCp850(arg(3)), 30) + "+-"},
                           {"VALOR", qdx::Num::val(arg(4))}});
                r.unlock();
            } else if (p.orden == "last-invoice") {
                int d = 0, m = 0, a = 0;
                std::sscanf(arg(1).c_str(), "%d-%d-%d", &d, &m, &a);
                qdx::Settings ajustes = qdx::initialSettings();
                qdx::restoreSettings(ajustes, qdx::settingsPath(oficina->dir()));
                if (!qdx::actualizaSettings(ajustes, qdx::settingsPath(oficina->dir()), [&](qdx::Settings& f) {
                        f.MMEMNUMERO = std::stoi(arg(0));
                        f.MMEMFECHA = qdx::Date::fromYmd(a, m, d);
                    }))
                    return donde + "the settings cannot be written";
            } else if (p.orden == "env") {
                entorno.pon(arg(0), arg(1));
            } else if (p.orden == "mkdir") {
                fs::create_directories(arg(0));
            } else if (p.orden == "remove") {
                fs::remove(arg(0));
            } else if (p.orden == "write") {
                std::ofstream(arg(0), std::ios::binary | std::ios::trunc) << arg(1);
            } else if (p.orden == "cut") {
                fs::resize_file(arg(0), fs::file_size(arg(0)) - std::stoul(arg(1)));
            } else if (p.orden == "copy") {
                fs::copy_file(arg(0), arg(1), fs::copy_options::overwrite_existing);
            } else if (p.orden == "hold") {
                // Another station at work on the note (holding it), until
                // let-go.
                auto& e = escritores[arg(0)];
                e = std::make_unique<qdxtest::EscritorDeNota>(oficina->dir(), arg(0), arg(1), std::chrono::minutes(2));
                if (!e->tenida()) return donde + "the note " + arg(0) + " cannot be held";
            } else if (p.orden == "let-go") {
                const auto e = escritores.find(arg(0));
                if (e == escritores.end()) return donde + arg(0) + " is not held";
                e->second->termina();
            } else if (p.orden == "write-lines") {
                std::ofstream out(arg(0), std::ios::binary | std::ios::trunc);
                for (std::size_t i = 1; i < p.args.size(); ++i) out << p.args[i] << '\n';
            } else if (p.orden == "backup") {
                copia.clear();
                for (const auto& e : fs::directory_iterator(oficina->dir()))
                    if (e.is_regular_file()) copia[e.path().filename().string()] = leeFichero(e.path());
                if (!p.args.empty()) {
                    fs::create_directories(arg(0));
                    for (const auto& [nombre, bytes] : copia)
                        std::ofstream(fs::path(arg(0)) / nombre, std::ios::binary | std::ios::trunc) << bytes;
                }
            } else if (p.orden == "remove-not-in-backup") {
                std::vector<fs::path> fuera;
                for (const auto& e : fs::directory_iterator(oficina->dir())) {
                    const std::string nombre = e.path().filename().string();
                    if (!e.is_regular_file() || copia.count(nombre)) continue;
                    for (const std::string& patron : p.args)
                        if (::fnmatch(patron.c_str(), nombre.c_str(), 0) == 0) fuera.push_back(e.path());
                }
                for (const fs::path& f : fuera) fs::remove(f);
            } else if (p.orden == "same-as-backup") {
                for (const std::string& t : p.args) {
                    if (!copia.count(t)) return donde + "the backup holds no " + t;
                    const std::string vivo = contenidoTabla(leeFichero(t)), copiado = contenidoTabla(copia[t]);
                    if (vivo != copiado) {
                        std::size_t i = 0;
                        while (i < vivo.size() && i < copiado.size() && vivo[i] == copiado[i]) ++i;
                        return donde + t + " is not the backup's: " + std::to_string(vivo.size()) + " bytes against " +
                               std::to_string(copiado.size()) + ", the first that differs at " + std::to_string(i) +
                               " (counting from the record count)";
                    }
                }
            } else if (p.orden == "flip") {
                std::string bytes = leeFichero(arg(0));
                const std::size_t i = std::stoul(arg(1));
                if (i >= bytes.size()) return donde + arg(0) + " has no byte " + arg(1);
                bytes[i] = static_cast<char>(~bytes[i]);
                std::ofstream(arg(0), std::ios::binary | std::ios::trunc) << bytes;
            } else if (p.orden == "record-disk") {
                // The folder as on disk now: this process leaves the log
                // (its changes forced), and the stations started from here
                // record what they force.
                qdx::cierraDiarios();
                disco.graba(oficina->dir());
            } else if (p.orden == "power-cut") {
                if (disco.forzados.empty()) return donde + "power-cut wants record-disk before it";
                for (auto& [nombre, puesto] : puestos)
                    if (puesto) puesto->mata();
                qdx::cierraDiarios();
                disco.corta(oficina->dir());
            } else if (p.orden == "outside-reads" || p.orden == "outside-lacks") {
                std::string lineas;
                if (!leidoPorOtroPrograma(arg(0), lineas))
                    return donde + "python3-dbfread cannot read " + arg(0) + ":\n" + lineas;
                const bool visto = lineas.find(arg(1)) != std::string::npos;
                if (visto != (p.orden == "outside-reads"))
                    return donde + "python3-dbfread reads " + arg(0) + (visto ? " with \"" : " without \"") + arg(1) +
                           "\":\n" + lineas;
            } else if (p.orden == "repairs") {
                const std::string bytes = leeFichero(arg(0));
                if (bytes.size() < 32) return donde + arg(0) + " has no header";
                const int n = static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;
                if (n != std::stoi(arg(1)))
                    return donde + arg(0) + " counts " + std::to_string(n) + " repairs in header bytes 12-13, not " +
                           arg(1);
            } else if (p.orden == "restore") {
                for (const auto& [nombre, bytes] : copia) {
                    std::ofstream out(oficina->dir() / nombre, std::ios::binary | std::ios::trunc);
                    out << bytes;
                }
            } else {
                return donde + "unknown command " + p.orden;
            }
            continue;
        }
        std::unique_ptr<Puesto>& puesto = puestos[p.puesto];
        std::string error;
        if (p.orden == "start-terminal") {
            puesto = std::make_unique<Puesto>(std::stoi(arg(0)), std::stoi(arg(1)));
            continue;
        }
        if (p.orden == "mount") {
            montajes[p.puesto] = tablaMontajes(oficina->dir(), arg(0), p.args.size() > 1 ? arg(1) : "");
            continue;
        }
        if (p.orden == "start") {
            puesto = std::make_unique<Puesto>(montajes[p.puesto], disco.forzados);
            if (!puesto->espera(error)) return donde + p.puesto + " start: " + error;
            continue;
        }
        if (!puesto) return donde + "station " + p.puesto + " was never started";
        const std::string pantalla = "\nStation " + p.puesto + ":\n";
        if (p.orden == "keys" || p.orden == "keys-cut") {
            if (p.orden == "keys-cut" && !puesto->armaCorte(std::stol(arg(0))))
                return donde + p.puesto + " does not take keys";
            if (!puesto->teclas(p.teclas, error)) return donde + p.puesto + " keys: " + error + pantalla + puesto->volcado();
        } else if (p.orden == "sees" || p.orden == "lacks") {
            if (puesto->muerto()) return donde + p.puesto + " was killed";
            std::vector<int> filas;
            if (p.args.size() == 2) filas.push_back(std::stoi(arg(0)));
            else for (int r = 0; r < qdx::Screen::Rows; ++r) filas.push_back(r);
            const std::string& texto = p.args.back();
            bool visto = false;
            for (int r : filas) visto = visto || muestra(puesto->fila(r), texto);
            if (visto != (p.orden == "sees"))
                return donde + p.puesto + " " + p.orden + " \"" + texto + "\": " +
                       (visto ? "it is on the screen" : "not on the screen") + pantalla + puesto->volcado();
        } else if (p.orden == "ends") {
            if (!puesto->acabado())
                return donde + p.puesto + ": the program has not ended" + pantalla + puesto->volcado();
            if (puesto->ultimo().estado != std::stoi(arg(0)) ||
                std::string(puesto->ultimo().linea).find(arg(1)) == std::string::npos)
                return donde + p.puesto + " ends " + arg(0) + " \"" + arg(1) + "\": it ended otherwise" + pantalla +
                       puesto->volcado();
        } else if (p.orden == "kill") {
            puesto->mata();
        } else {
            return donde + "unknown command " + p.orden;
        }
    }
    return "";
}

bool soloPendiente(const std::string& cita) {
    if (!esMensaje(cita)) return false;
    bool pendiente = false;
    for (const fs::path& p : ficherosGuiones()) {
        const Guion g = leeGuion(p);
        for (const std::string& v : g.vistos) {
            if (!muestra(v, cita)) continue;
            if (g.pendiente.empty()) return false;
            pendiente = true;
        }
    }
    return pendiente;
}

std::string nombreSecciones(const std::set<int>& numeros) {
    static const std::vector<Seccion> todas = secciones(documento("docs/guide.md"));
    std::string s;
    for (int n : numeros) {
        std::string titulo = "(no such section)";
        for (const Seccion& x : todas)
            if (x.numero == n) titulo = x.titulo;
        s += (s.empty() ? "" : ", ") + std::string("section ") + std::to_string(n) + " (" + titulo + ")";
    }
    return s;
}

}  // namespace guia

TEST(GuideCheck, AQuoteIsShownByItsPiecesInOrder) {
    const std::string cita = "\xC2\xA1 NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\\xE2\x80\xA6!";
    EXPECT_TRUE(guia::muestra("\xC2\xA1 NO ESTAN LOS FICHEROS EN EL DIRECTORIO \\RENTA13\\!", cita));
    EXPECT_FALSE(guia::muestra("\xC2\xA1 NO ESTAN LOS FICHEROS EN EL DIRECTORIO", cita));
    EXPECT_TRUE(guia::esMensaje("\xC2\xA1 RESERVADA !"));
    EXPECT_FALSE(guia::esMensaje("[1] Restaurar Indices"));
}

// Every message the guide quotes is seen by a scenario of the section that
// quotes it, and every scenario belongs to a section of the guide.
TEST(Guide, EveryQuotedMessageIsSeenByAScenarioOfItsSection) {
    std::vector<guia::Guion> guiones;
    for (const fs::path& p : guia::ficherosGuiones()) guiones.push_back(guia::leeGuion(p));
    ASSERT_FALSE(guiones.empty());
    const std::vector<guia::Seccion> secciones = guia::secciones(guia::documento("docs/guide.md"));
    std::set<int> numeros;
    for (const guia::Seccion& s : secciones) numeros.insert(s.numero);
    for (const guia::Guion& g : guiones) {
        EXPECT_FALSE(g.secciones.empty()) << g.nombre << " names no section of the guide";
        for (int n : g.secciones) EXPECT_TRUE(numeros.count(n)) << g.nombre << " names section " << n;
    }
    for (const guia::Seccion& s : secciones) {
        for (const std::string& cita : guia::citas(s.texto)) {
            if (!guia::esMensaje(cita)) continue;
            bool visto = false;
            for (const guia::Guion& g : guiones)
                if (g.secciones.count(s.numero))
                    for (const std::string& v : g.vistos) visto = visto || guia::muestra(v, cita);
            EXPECT_TRUE(visto) << "docs/guide.md section " << s.numero << " (" << s.titulo << ") quotes \"" << cita
                               << "\", which no scenario of that section sees (tests/data/guia)";
        }
    }
}

namespace guia {

// The counts of the guide's scenarios a document states: a number followed,
// within two words, by "scenarios" or "procedures" ("the guide's 36
// procedures", "36 guide scenarios").
std::vector<int> cuentasDeEscenarios(const std::string& doc) {
    static const std::regex cuenta("\\b([0-9]+)\\s+(?:[A-Za-z'-]+\\s+){0,2}(?:scenarios|procedures)\\b",
                                   std::regex::icase);
    std::vector<int> out;
    for (std::sregex_iterator it(doc.begin(), doc.end(), cuenta), fin; it != fin; ++it)
        out.push_back(std::stoi((*it)[1].str()));
    return out;
}

}  // namespace guia

TEST(GuideCheck, ReadsTheStatedCountOfScenarios) {
    EXPECT_EQ(guia::cuentasDeEscenarios("drives the guide's 36 procedures, `tests/data/guia`"), std::vector<int>{36});
    EXPECT_EQ(guia::cuentasDeEscenarios("its 7 guide\nscenarios and 2 machines"), std::vector<int>{7});
    EXPECT_TRUE(guia::cuentasDeEscenarios("two machines, section 3, 36 families").empty());
}

// A count of the scenarios that the guide or the README states is the
// number of scenario files there are.
TEST(Guide, AStatedCountOfScenariosIsTheCountThereIs) {
    const int hay = static_cast<int>(guia::ficherosGuiones().size());
    for (const char* rel : guia::kDocumentos)
        for (int n : guia::cuentasDeEscenarios(guia::documento(rel)))
            EXPECT_EQ(n, hay) << rel << " states " << n << " scenarios; tests/data/guia holds " << hay;
}

class GuideProcedure : public ::testing::TestWithParam<std::string> {};

TEST_P(GuideProcedure, ShowsWhatTheGuideQuotes) {
    if (!fs::exists(guia::carpetaGuiones() / GetParam())) GTEST_SKIP() << GetParam() << " was removed after the build";
    const guia::Guion g = guia::leeGuion(guia::carpetaGuiones() / GetParam());
    if (!g.pendiente.empty()) GTEST_SKIP() << "not built yet: " << g.pendiente;
    std::string error;
    try {
        error = guia::corre(g);
    } catch (const std::exception& e) {
        error = g.nombre + ": " + qdx::cp850ToUtf8(qdx::systemText(e.what()));
    }
    if (!error.empty())
        ADD_FAILURE() << "docs/guide.md " << guia::nombreSecciones(g.secciones) << ": the procedure of " << g.nombre
                      << " does not show what the guide says.\n" << error;
}

INSTANTIATE_TEST_SUITE_P(Guia, GuideProcedure, ::testing::ValuesIn([] {
                             std::vector<std::string> v;
                             for (const fs::path& p : guia::ficherosGuiones()) v.push_back(p.filename().string());
                             return v;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = fs::path(i.param).stem().string();
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
