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
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
            const std::vector<std::string> t = guia::trozos(cita);
            EXPECT_FALSE(t.empty()) << rel << " quotes nothing";
            for (const std::string& trozo : t)
                EXPECT_TRUE(guia::enPrograma(trozo)) << rel << " quotes \"" << cita << "\": \"" << trozo
                                                     << "\" is not a text of the program";
        }
    }
    EXPECT_GT(vistas, 0);
}
