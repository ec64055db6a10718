#include "kit/settings.h"
#include "platform/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "kit/context.h"
#include "platform/cp850.h"
#include "platform/fileio.h"
#include "platform/systemtext.h"

namespace qdx {

// Text of data/RENMEMOR.txt, compiled in by the build.
extern const char kDeliveredSettingsText[];

namespace {

using Member = std::variant<std::string Settings::*, Num Settings::*, Date Settings::*>;

enum class Origin {
    BuiltIn,    // `value` is the default, set before the file is restored
    Delivered,  // the value comes with the delivered settings file
    Forced,     // `value` is set at every start-up after the restore
};

struct SettingDef {
    std::string_view name;
    Member member;
    Origin origin;
    std::string_view value;
};

// Every setting: its name, where it lives in Settings, and its value when
// it has a built-in or forced one.
const std::array kSettings = {
    SettingDef{"MMEMIMPWIN", &Settings::MMEMIMPWIN, Origin::BuiltIn, "+"},
    SettingDef{"MMEMDIRWIN", &Settings::MMEMDIRWIN, Origin::BuiltIn,
               "C:\\WINDOWS\\NOTEPAD                     "},
    SettingDef{"MMEMIMPRE", &Settings::MMEMIMPRE, Origin::BuiltIn, "+"},
    SettingDef{"MMEMFACTUR", &Settings::MMEMFACTUR, Origin::BuiltIn, "-"},
    SettingDef{"MMEMREFER", &Settings::MMEMREFER, Origin::BuiltIn, "+"},
    SettingDef{"MMEMSOLO1", &Settings::MMEMSOLO1, Origin::BuiltIn, "-"},
    SettingDef{"MMEMCOPIA", &Settings::MMEMCOPIA, Origin::BuiltIn, "-"},
    SettingDef{"MMEMLENGU", &Settings::MMEMLENGU, Origin::BuiltIn, "E"},
    SettingDef{"MMEMDOS", &Settings::MMEMDOS, Origin::BuiltIn, "+"},
    SettingDef{"MMEMCOLOR", &Settings::MMEMCOLOR, Origin::BuiltIn, "-"},
    SettingDef{"MMEMHACI", &Settings::MMEMHACI, Origin::BuiltIn, " "},
    SettingDef{"MMEMABANDO", &Settings::MMEMABANDO, Origin::BuiltIn, " "},

    SettingDef{"MMEMAVISO", &Settings::MMEMAVISO, Origin::Delivered, {}},
    SettingDef{"MMEMCONFIR", &Settings::MMEMCONFIR, Origin::Delivered, {}},
    SettingDef{"MMEMPAGINA", &Settings::MMEMPAGINA, Origin::Delivered, {}},
    SettingDef{"MMEMCURSOR", &Settings::MMEMCURSOR, Origin::Delivered, {}},
    SettingDef{"MMEMDISTRI", &Settings::MMEMDISTRI, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA1", &Settings::MMEMLINEA1, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA2", &Settings::MMEMLINEA2, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA3", &Settings::MMEMLINEA3, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA4", &Settings::MMEMLINEA4, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA5", &Settings::MMEMLINEA5, Origin::Delivered, {}},
    SettingDef{"MMEMLINEA6", &Settings::MMEMLINEA6, Origin::Delivered, {}},
    SettingDef{"MMEMLUGAR", &Settings::MMEMLUGAR, Origin::Delivered, {}},
    SettingDef{"MMEMCABFAC", &Settings::MMEMCABFAC, Origin::Delivered, {}},
    SettingDef{"MMEMCABE", &Settings::MMEMCABE, Origin::Delivered, {}},
    SettingDef{"MMEMIVA", &Settings::MMEMIVA, Origin::Delivered, {}},
    SettingDef{"MMEMRET", &Settings::MMEMRET, Origin::Delivered, {}},
    SettingDef{"MMEMNUMERO", &Settings::MMEMNUMERO, Origin::Delivered, {}},
    SettingDef{"MMEMFECHA", &Settings::MMEMFECHA, Origin::Delivered, {}},
    SettingDef{"MMEMNIFDES", &Settings::MMEMNIFDES, Origin::Delivered, {}},

    SettingDef{"MMEMDIRANT", &Settings::MMEMDIRANT, Origin::Forced, "RENTA13"},
    // Set from the presence of the link exports (forceSettings).
    SettingDef{"MMEMIMPOR", &Settings::MMEMIMPOR, Origin::Forced, "-"},
    SettingDef{"MMEM1BLO1", &Settings::MMEM1BLO1, Origin::Forced, "1 2 3 4 5 6 7 8 9 1011121314D S "},
    SettingDef{"MMEM2BLO1", &Settings::MMEM2BLO1, Origin::Forced, "1 2 3 4 5 6 7 8 9 1011121314D "},
    SettingDef{"MMEMSIM", &Settings::MMEMSIM, Origin::Forced, "1 2 3 4 5 6 D "},
    SettingDef{"MMEMSIMPEG", &Settings::MMEMSIMPEG, Origin::Forced, "1 2 3 4 5 6 D S "},
    SettingDef{"MMEM1PAT1", &Settings::MMEM1PAT1, Origin::Forced, "1 2 3 4 5 6 7 8 9 10D "},
    SettingDef{"MMEM3PAT1", &Settings::MMEM3PAT1, Origin::Forced, "1 2 3 4 5 6 7 8 9 10D "},
};

// The link exports whose presence enables the import of activity data.
constexpr std::array<std::string_view, 4> kLinkExports = {
    "EMPDN14.TXT", "EMPDS14.TXT", "EMPEM14.TXT", "AGREM14.TXT"};

constexpr std::string_view kSavePattern = "MMEM*";

std::string upper(std::string_view s) { return asciiUpper(s); }

const SettingDef* findDef(std::string_view name) {
    std::string u = upper(name);
    for (const auto& d : kSettings)
        if (d.name == u) return &d;
    return nullptr;
}

// The variable of that name (letter case ignored), or nullptr.
template <typename Vars>
auto findVar(Vars& vars, std::string_view name) -> decltype(&vars.front()) {
    std::string u = upper(name);
    for (auto& v : vars)
        if (v.name == u) return &v;
    return nullptr;
}

// Places after the point a number needs to be stored without loss (numbers
// travel as doubles, which hold about 15 significant digits).
int neededDecimals(const Num& x) {
    for (int d = 0; d < 10; ++d)
        if (roundTo(x, d) == x) return d;
    return 10;
}

MemVar recordOf(const Settings& s, const SettingDef& d) {
    std::string name(d.name);
    return std::visit(
        [&](auto member) -> MemVar {
            const auto& value = s.*member;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return MemVar::makeText(name, value);
            } else if constexpr (std::is_same_v<T, Num>) {
                return MemVar::makeNumber(name, value, neededDecimals(value));
            } else {
                return MemVar::makeDate(name, value.julian());
            }
        },
        d.member);
}

// Assigns a memory-file variable to the member of a setting; false when its
// type is not the setting's.
bool assign(Settings& s, const SettingDef& d, const MemVar& v) {
    return std::visit(
        [&](auto member) -> bool {
            auto& target = s.*member;
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, std::string>) {
                if (v.type != MemVar::Type::Text) return false;
                target = v.text;
            } else if constexpr (std::is_same_v<T, Num>) {
                if (v.type != MemVar::Type::Number) return false;
                target = v.number;
            } else {
                if (v.type != MemVar::Type::Date) return false;
                target = Date::fromJulian(v.julian);
            }
            return true;
        },
        d.member);
}

// Same type and same value; the display width of a number does not count.
bool sameValue(const MemVar& a, const MemVar& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case MemVar::Type::Text: return a.text == b.text;
        case MemVar::Type::Number: return a.number == b.number;
        case MemVar::Type::Date: return a.julian == b.julian;
        case MemVar::Type::Logical: return a.logical == b.logical;
    }
    return false;
}

// A record of the file over the settings: the setting's member when the
// name is a setting of the same type, else a kept record.
void restoreRecord(Settings& s, const MemVar& v) {
    if (const SettingDef* d = findDef(v.name)) {
        // A record of the wrong type leaves the setting as it is; the next
        // save writes the setting with its proper type.
        assign(s, *d, v);
        return;
    }
    if (MemVar* old = findVar(s.extra, v.name)) *old = v;
    else s.extra.push_back(v);
}

// Later records of a name replace earlier ones, in the first one's place.
std::vector<MemVar> lastOfEachName(const std::vector<MemVar>& vars) {
    std::vector<MemVar> out;
    for (const auto& v : vars) {
        if (MemVar* old = findVar(out, v.name)) *old = v;
        else out.push_back(v);
    }
    return out;
}

// Reads a settings file.  `records` are the variables read; `sound` is
// false when something in it could not be read: an empty file, a record
// with a bad name or type, or a record cut short by the end of the file.
// A file that simply ends after a whole record, without its end byte, is
// sound: it is read as far as it goes.
struct FileRead {
    bool exists = false;
    bool sound = false;
    std::vector<MemVar> records;
};

FileRead readSettingsFile(const std::filesystem::path& file) {
    FileRead r;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return r;
    r.exists = true;
    std::string bytes;
    if (!readWholeFile(file, bytes)) return r;

    // Walk the record boundaries to tell where the readable part ends.
    size_t whole = 0;  // records fully readable
    bool sound = false;
    size_t at = 0;
    while (true) {
        if (at == bytes.size()) {
            sound = at > 0;
            break;
        }
        if (bytes[at] == '\x1A') {
            sound = true;
            break;
        }
        if (at + 32 > bytes.size()) break;
        const char* rec = bytes.data() + at;
        if (rec[0] == '\0' || rec[10] != '\0') break;
        size_t size;
        switch (static_cast<unsigned char>(rec[11])) {
            case 0xC3:
                size = static_cast<unsigned char>(rec[16]) |
                       (static_cast<size_t>(static_cast<unsigned char>(rec[17])) << 8);
                break;
            case 0xCE: case 0xC4: size = 8; break;
            case 0xCC: size = 1; break;
            default: size = std::string::npos; break;
        }
        if (size == std::string::npos || at + 32 + size > bytes.size()) break;
        at += 32 + size;
        ++whole;
    }
    r.records = decodeMemFile(bytes);
    if (r.records.size() > whole) r.records.resize(whole);
    r.sound = sound;
    return r;
}

// The file itself when it exists, else a file of the same name in another
// letter case, else the name as given.
std::filesystem::path existingAnyCase(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return file;
    std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
    std::string want = upper(file.filename().string());
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (upper(e.path().filename().string()) == want) return e.path();
    return file;
}

// The lock file beside the settings file: RENMEMOR.LCK.
std::filesystem::path ficheroCerrojo(const std::filesystem::path& file) {
    return file.parent_path() / (upper(file.stem().string()) + ".LCK");
}

// Bytes of the lock file: the save's, and the turns' (TurnoAjustes) from
// kPrimerTurno on, apart from it so that the holder of a turn can save.
constexpr off_t kByteGuardar = 0;
constexpr off_t kPrimerTurno = 16;

// Holds an exclusive lock on a byte of RENMEMOR.LCK beside the settings
// file while a station reads, merges and writes it, so that two saves
// never interleave.  When the lock file cannot be opened or locked, held()
// is false and the save does not go on without it.
class SaveLock {
public:
    explicit SaveLock(const std::filesystem::path& file) {
        fd_ = ::open(ficheroCerrojo(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        held_ = fd_ >= 0 && lockRange(fd_, F_WRLCK, kByteGuardar, 1, true);  // waiting
    }
    ~SaveLock() {
        if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// Parses the text source of the delivered settings file.  Lines that cannot
// be read are reported in `errors` (the generator refuses them).
std::vector<MemVar> parseDelivered(std::string_view text, std::vector<std::string>* errors) {
    std::vector<MemVar> vars;
    int lineNo = 0;
    auto fail = [&](std::string_view why) {
        if (errors) errors->push_back("line " + std::to_string(lineNo) + ": " + std::string(why));
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        size_t p = 0;
        auto skipBlanks = [&] {
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
        };
        auto word = [&] {
            skipBlanks();
            size_t b = p;
            while (p < line.size() && line[p] != ' ' && line[p] != '\t' && line[p] != '\r') ++p;
            return line.substr(b, p - b);
        };
        skipBlanks();
        if (p == line.size() || line[p] == '#') continue;
        std::string name(word());
        std::string type(word());
        skipBlanks();
        std::string_view rest = line.substr(p);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\t'))
            rest.remove_suffix(1);

        // A quoted value: UTF-8 text converted to CP850; a byte written
        // \xHH is taken as the CP850 byte itself.
        auto quoted = [&](std::string& out) {
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return false;
            std::string utf8;
            out.clear();
            std::string_view in = rest.substr(1, rest.size() - 2);
            for (size_t i = 0; i < in.size(); ++i) {
                if (in[i] != '\\') {
                    utf8 += in[i];
                    continue;
                }
                if (++i >= in.size()) return false;
                if (in[i] == 'x') {
                    std::string hex(in.substr(i + 1, 2));
                    if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
                        !std::isxdigit(static_cast<unsigned char>(hex[1])))
                        return false;
                    out += utf8ToCp850(utf8);
                    utf8.clear();
                    out += static_cast<char>(std::stoi(hex, nullptr, 16));
                    i += 2;
                } else {
                    utf8 += in[i];
                }
            }
            out += utf8ToCp850(utf8);
            return true;
        };

        if (name.empty() || name.size() > 10 || !memNameMatches(kSavePattern, name)) {
            fail("name");
            continue;
        }
        if (type.starts_with('C')) {
            std::string value;
            if (!quoted(value)) {
                fail("text value");
                continue;
            }
            if (type.size() > 1) {
                auto width = Num::parse(type.substr(1));
                if (!width || !width->isInteger() || width->sign() < 0) {
                    fail("text width");
                    continue;
                }
                value.resize(static_cast<size_t>(width->toLong()), ' ');
            }
            vars.push_back(MemVar::makeText(name, value));
        } else if (type == "N") {
            auto n = Num::parse(rest);
            if (!n || rest.empty()) {
                fail("number");
                continue;
            }
            vars.push_back(MemVar::makeNumber(name, *n, neededDecimals(*n)));
        } else if (type == "D") {
            // "" is the empty date; otherwise dd-mm-yyyy, quoted or not.
            std::string value;
            if (!quoted(value)) value = std::string(rest);
            std::optional<Date> d = value.empty() ? std::optional<Date>(Date()) : Date::parse(value);
            if (!d || (rest.empty())) {
                fail("date");
                continue;
            }
            vars.push_back(MemVar::makeDate(name, d->julian()));
        } else if (type == "L" && (rest == "T" || rest == "F")) {
            vars.push_back(MemVar::makeLogical(name, rest == "T"));
        } else {
            fail("type");
        }
    }
    return vars;
}

}  // namespace

// ---------------------------------------------------------------- Settings

std::optional<MemVar> Settings::get(std::string_view name) const {
    if (const SettingDef* d = findDef(name)) return recordOf(*this, *d);
    if (const MemVar* v = findVar(extra, name)) return *v;
    return std::nullopt;
}

bool Settings::set(std::string_view name, const MemVar& value) {
    std::string u = upper(name);
    if (u.empty() || u.size() > 10) return false;
    MemVar v = value;
    v.name = u;
    if (const SettingDef* d = findDef(u)) return assign(*this, *d, v);
    if (MemVar* old = findVar(extra, u)) {
        *old = std::move(v);
        return true;
    }
    if (!memNameMatches(kSavePattern, u)) return false;
    extra.push_back(std::move(v));
    return true;
}

bool Settings::set(std::string_view name, std::string text) {
    return set(name, MemVar::makeText(std::string(name), std::move(text)));
}

bool Settings::set(std::string_view name, const Num& number) {
    return set(name, MemVar::makeNumber(std::string(name), number, neededDecimals(number)));
}

bool Settings::set(std::string_view name, const Date& date) {
    return set(name, MemVar::makeDate(std::string(name), date.julian()));
}

std::vector<MemVar> Settings::records() const {
    std::vector<MemVar> out;
    out.reserve(kSettings.size() + extra.size());
    for (const auto& d : kSettings) out.push_back(recordOf(*this, d));
    for (const auto& v : extra)
        if (!findVar(out, v.name)) out.push_back(v);
    return out;
}

// ------------------------------------------------------------ start and save

const std::vector<MemVar>& deliveredSettings() {
    static const std::vector<MemVar> vars = parseDelivered(kDeliveredSettingsText, nullptr);
    return vars;
}

std::string_view deliveredSettingsText() { return kDeliveredSettingsText; }

std::vector<MemVar> parseDeliveredSettings(std::string_view text, std::vector<std::string>& errors) {
    return parseDelivered(text, &errors);
}

Settings initialSettings() {
    Settings s;
    for (const auto& d : kSettings)
        if (d.origin != Origin::Delivered)
            assign(s, d, MemVar::makeText(std::string(d.name), std::string(d.value)));
    for (const auto& v : deliveredSettings()) restoreRecord(s, v);
    return s;
}

SettingsFile restoreSettings(Settings& s, const std::filesystem::path& file) {
    s = initialSettings();
    FileRead r = readSettingsFile(existingAnyCase(file));
    for (const auto& v : r.records) restoreRecord(s, v);
    // What the run starts with counts as stored, whether the file held it
    // or not: a setting the file lacks is written only once this run
    // changes it, never over what another station saved meanwhile.
    s.stored = s.records();
    if (!r.exists) return SettingsFile::Missing;
    return r.sound ? SettingsFile::Sound : SettingsFile::Damaged;
}

void applyColourRule(Settings& s, bool displayHasColour) {
    if (!displayHasColour) s.MMEMCOLOR = "-";
}

void forceSettings(Settings& s, bool linkExports, bool displayHasColour) {
    for (const auto& d : kSettings)
        if (d.origin == Origin::Forced)
            assign(s, d, MemVar::makeText(std::string(d.name), std::string(d.value)));
    s.MMEMIMPOR = linkExports ? "+" : "-";
    applyColourRule(s, displayHasColour);
    // A value forced at start-up is not this run's change: a station
    // without colours does not write its "-" over another's "+".
    for (const auto& d : kSettings)
        if (d.origin == Origin::Forced || d.name == "MMEMCOLOR") {
            const MemVar v = recordOf(s, d);
            if (MemVar* st = findVar(s.stored, v.name)) *st = v;
            else s.stored.push_back(v);
        }
}

bool linkExportsPresent(const std::filesystem::path& dir) {
    std::error_code ec;
    for (auto name : kLinkExports)
        if (std::filesystem::exists(existingAnyCase(dir / name), ec)) return true;
    return false;
}

std::filesystem::path settingsPath(const std::filesystem::path& workDir) {
    return workDir / std::string(kSettingsFileName);
}

bool guardaAjustes(Qdx& q) {
    if (q.guardarMemoria) return q.guardarMemoria(q);
    return saveSettings(q.mem, settingsPath(q.rutas.workDir));
}

bool saveSettings(Settings& s, const std::filesystem::path& file) {
    std::vector<MemVar> ours;
    for (auto& v : s.records())
        if (memNameMatches(kSavePattern, v.name)) ours.push_back(std::move(v));

    std::filesystem::path target = existingAnyCase(file);
    SaveLock lock(target);
    if (!lock.held()) return false;
    FileRead now = readSettingsFile(target);
    // A sound file takes this run's changes over what it holds; a missing
    // or damaged one is written anew from this run's settings.
    std::vector<MemVar> out = now.sound ? lastOfEachName(now.records) : std::vector<MemVar>{};
    for (const auto& v : ours) {
        const MemVar* before = findVar(s.stored, v.name);
        bool changed = !before || !sameValue(*before, v);
        if (MemVar* there = findVar(out, v.name)) {
            if (changed) *there = v;
        } else {
            out.push_back(v);
        }
    }
    std::erase_if(out, [](const MemVar& v) { return !memNameMatches(kSavePattern, v.name); });
    if (!writeMemFile(target, out)) return false;
    s.stored = std::move(ours);
    return true;
}

bool actualizaSettings(Settings& s, const std::filesystem::path& file,
                       const std::function<void(Settings&)>& cambio) {
    std::filesystem::path target = existingAnyCase(file);
    SaveLock lock(target);
    if (!lock.held()) return false;
    FileRead now = readSettingsFile(target);
    const std::vector<MemVar> enDisco = now.sound ? lastOfEachName(now.records) : std::vector<MemVar>{};
    Settings f = s;
    for (const auto& v : enDisco) restoreRecord(f, v);
    const std::vector<MemVar> antes = f.records();
    cambio(f);
    std::vector<MemVar> cambiados;
    for (auto& v : f.records()) {
        const MemVar* previo = findVar(antes, v.name);
        if ((!previo || !sameValue(*previo, v)) && memNameMatches(kSavePattern, v.name))
            cambiados.push_back(std::move(v));
    }
    if (cambiados.empty()) return true;
    // A damaged or missing file is written anew with this run's settings
    // and the changes, as saveSettings would.
    std::vector<MemVar> out = now.sound ? enDisco : std::vector<MemVar>{};
    if (!now.sound)
        for (auto& v : s.records())
            if (memNameMatches(kSavePattern, v.name)) out.push_back(std::move(v));
    for (const auto& v : cambiados) {
        if (MemVar* there = findVar(out, v.name)) *there = v;
        else out.push_back(v);
    }
    std::erase_if(out, [](const MemVar& v) { return !memNameMatches(kSavePattern, v.name); });
    if (!writeMemFile(target, out)) return false;
    for (const auto& v : cambiados) {
        restoreRecord(s, v);
        if (MemVar* st = findVar(s.stored, v.name)) *st = v;
        else s.stored.push_back(v);
    }
    return true;
}

TurnoAjustes::TurnoAjustes(const std::filesystem::path& settingsFile, int turno) {
    // Two objects of one process on one turn would wait for each other
    // for ever (the locks are of the open file, not of the process).
    // (A child made by fork holds none of its parent's.)
    static thread_local int tenidos = 0;
    static thread_local pid_t de = 0;
    if (de != ::getpid()) {
        de = ::getpid();
        tenidos = 0;
    }
    if (tenidos & (1 << turno)) throw std::logic_error("settings turn taken twice");
    const std::filesystem::path cerrojo = ficheroCerrojo(existingAnyCase(settingsFile));
    fd_ = ::open(cerrojo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int e = errno;
        fallo_ = cerrojo.filename().string() + ": " + systemError(e);
        errno = e;
        return;
    }
    if (!lockRange(fd_, F_WRLCK, kPrimerTurno + turno, 1, true)) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        fallo_ = cerrojo.filename().string() + ": " + systemError(e);
        errno = e;
        return;
    }
    turno_ = turno;
    tenidos |= 1 << turno;
    marca_ = &tenidos;
}

TurnoAjustes::~TurnoAjustes() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing drops the lock
    *marca_ &= ~(1 << turno_);
}

bool numeracionAnteriorPendiente(const std::filesystem::path& workDir) {
    std::error_code ec;
    if (std::filesystem::exists(existingAnyCase(workDir / std::string(kNotaFacturas)), ec)) return true;
    Settings f;
    restoreSettings(f, settingsPath(workDir));
    const std::optional<MemVar> v = f.get(kPlanEnAjustes);
    return v && v->type == MemVar::Type::Text && !trimRight(v->text).empty();
}

std::string settingsFileMessage(SettingsFile state) {
    switch (state) {
        case SettingsFile::Sound: return {};
        case SettingsFile::Missing:
            return cp("¡ FALTA EL FICHERO DE CONFIGURACION: SE USAN LOS VALORES INICIALES !");
        case SettingsFile::Damaged:
            return cp("¡ FICHERO DE CONFIGURACION DAÑADO: SE USAN LOS VALORES INICIALES !");
    }
    return {};
}

}  // namespace qdx
