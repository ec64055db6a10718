#include "kit/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/cp850.h"

namespace fs = std::filesystem;
using qdx::Date;
using qdx::MemVar;
using qdx::Num;
using qdx::Settings;
using qdx::SettingsFile;

namespace {

// A fresh working directory per test, removed afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qdxsetXXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "RENMEMOR.MEM";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string bytes() const {
        std::ifstream f(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& b) const {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << b;
    }
    // The file as a reader sees it; fails the test when it is not sound.
    std::vector<MemVar> fileRecords() const {
        bool damaged = true;
        auto vars = qdx::decodeMemFile(bytes(), &damaged);
        EXPECT_FALSE(damaged);
        return vars;
    }
    static const MemVar* named(const std::vector<MemVar>& vars, std::string_view name) {
        for (const auto& v : vars)
            if (v.name == name) return &v;
        return nullptr;
    }

    fs::path dir;
    fs::path file;
};

// Settings restored, forced as at start-up, no link export, colour display.
Settings startUp(const fs::path& file, SettingsFile* state = nullptr) {
    Settings s;
    SettingsFile st = qdx::restoreSettings(s, file);
    if (state) *state = st;
    qdx::forceSettings(s, qdx::linkExportsPresent(file.parent_path()), true);
    return s;
}

TEST_F(SettingsTest, EveryKindOfValueSurvivesSaveAndRestore) {
    Settings s = startUp(file);
    std::string viewer = "C:\\WINDOWS\\NOTEPAD" + std::string(21, ' ');
    s.MMEMDIRWIN = viewer;
    s.MMEMDISTRI = "";
    s.MMEMAVISO = "\a";
    s.MMEMLINEA1 = qdx::cp("ASESORÍA MUÑOZ Y CÍA") + std::string(10, ' ');
    s.MMEMFECHA = Date::fromYmd(2015, 3, 31);
    s.MMEMNUMERO = Num(1234);
    s.MMEMIVA = *Num::parse("10.5");
    ASSERT_TRUE(s.set("MMEMPRUEBA", MemVar::makeLogical("MMEMPRUEBA", true)));
    ASSERT_TRUE(s.set("MMEMNEGAT", *Num::parse("-0.25")));
    ASSERT_TRUE(qdx::saveSettings(s, file));

    Settings back;
    ASSERT_EQ(qdx::restoreSettings(back, file), SettingsFile::Sound);
    EXPECT_EQ(back.MMEMDIRWIN, viewer);
    EXPECT_EQ(back.MMEMDIRWIN.size(), 39u);
    EXPECT_EQ(back.MMEMDISTRI, "");
    EXPECT_EQ(back.MMEMAVISO, "\a");
    EXPECT_EQ(back.MMEMLINEA1, s.MMEMLINEA1);
    EXPECT_EQ(back.MMEMFECHA, Date::fromYmd(2015, 3, 31));
    EXPECT_EQ(back.MMEMNUMERO, Num(1234));
    EXPECT_EQ(back.MMEMIVA, *Num::parse("10.5"));
    ASSERT_TRUE(back.get("MMEMPRUEBA"));
    EXPECT_TRUE(back.get("MMEMPRUEBA")->logical);
    EXPECT_EQ(back.get("mmemnegat")->number, *Num::parse("-0.25"));
    // Every record comes back as it was written.
    auto before = s.records(), after = back.records();
    ASSERT_EQ(before.size(), after.size());
    for (const auto& v : before) {
        const MemVar* w = named(after, v.name);
        ASSERT_NE(w, nullptr) << v.name;
        EXPECT_EQ(*w, v) << v.name;
    }
}

TEST_F(SettingsTest, EmptyDateSurvivesSaveAndRestore) {
    Settings s = startUp(file);
    s.MMEMFECHA = Date::fromYmd(2015, 1, 1);
    ASSERT_TRUE(qdx::saveSettings(s, file));
    s.MMEMFECHA = Date();
    ASSERT_TRUE(qdx::saveSettings(s, file));
    Settings back;
    qdx::restoreSettings(back, file);
    EXPECT_TRUE(back.MMEMFECHA.isEmpty());
}

TEST_F(SettingsTest, RecordsInAnyOrderAndUnknownRecordsKept) {
    std::vector<MemVar> vars = {
        MemVar::makeText("MMEMOTRO", "valor de otra versión"),
        MemVar::makeNumber("MMEMPAGINA", Num(66)),
        MemVar::makeLogical("MMEMVIEJO", true),
        MemVar::makeText("MMEMIMPWIN", "-"),
        MemVar::makeDate("MMEMFECHA", Date::fromYmd(2015, 2, 14).julian()),
        MemVar::makeText("MMEMAVISO", ""),
    };
    ASSERT_TRUE(qdx::writeMemFile(file, vars));
    SettingsFile st;
    Settings s = startUp(file, &st);
    EXPECT_EQ(st, SettingsFile::Sound);
    EXPECT_EQ(s.MMEMPAGINA, Num(66));
    EXPECT_EQ(s.MMEMIMPWIN, "-");
    EXPECT_EQ(s.MMEMFECHA, Date::fromYmd(2015, 2, 14));
    EXPECT_EQ(s.MMEMAVISO, "");
    // Not in the file: the built-in default and the delivered value.
    EXPECT_EQ(s.MMEMLENGU, "E");
    EXPECT_EQ(s.MMEMCONFIR, "+");

    s.MMEMLENGU = "C";
    ASSERT_TRUE(qdx::saveSettings(s, file));
    auto now = fileRecords();
    for (const auto& v : {vars[0], vars[2]}) {
        const MemVar* w = named(now, v.name);
        ASSERT_NE(w, nullptr) << v.name;
        EXPECT_EQ(*w, v) << v.name;
    }
    ASSERT_NE(named(now, "MMEMLENGU"), nullptr);
    EXPECT_EQ(named(now, "MMEMLENGU")->text, "C");
}

// What a start-up makes of the file's bytes, cut or spoilt in various ways.
TEST_F(SettingsTest, ShortOrSpoiltFiles) {
    std::vector<MemVar> vars = {MemVar::makeText("MMEMIMPWIN", "-"),
                                MemVar::makeNumber("MMEMPAGINA", Num(66)),
                                MemVar::makeText("MMEMLENGU", "G")};
    const std::string whole = qdx::encodeMemFile(vars);
    const size_t lastRecord = whole.size() - 1 - (32 + 2);
    struct Case {
        const char* what;
        std::string bytes;
        SettingsFile state;
        int recordsRead;
    };
    std::string badType = whole;
    badType[lastRecord + 11] = '\x55';
    const Case cases[] = {
        {"sound", whole, SettingsFile::Sound, 3},
        {"no end byte", whole.substr(0, whole.size() - 1), SettingsFile::Sound, 3},
        {"last record cut", whole.substr(0, whole.size() - 3), SettingsFile::Damaged, 2},
        {"unknown type", badType, SettingsFile::Damaged, 2},
        {"empty file", "", SettingsFile::Damaged, 0},
        {"text file", "MMEMIMPWIN=+\n", SettingsFile::Damaged, 0},
    };
    for (const auto& c : cases) {
        writeBytes(c.bytes);
        SettingsFile st;
        Settings s = startUp(file, &st);
        EXPECT_EQ(st, c.state) << c.what;
        EXPECT_EQ(s.MMEMIMPWIN, c.recordsRead >= 1 ? "-" : "+") << c.what;
        EXPECT_EQ(s.MMEMPAGINA, c.recordsRead >= 2 ? Num(66) : Num(72)) << c.what;
        EXPECT_EQ(s.MMEMLENGU, c.recordsRead >= 3 ? "G" : "E") << c.what;
        EXPECT_EQ(qdx::settingsFileMessage(st).empty(), st == SettingsFile::Sound) << c.what;
    }
}

TEST_F(SettingsTest, MissingOrDamagedFileStartsOnInitialValuesAndIsRewrittenSound) {
    for (bool missing : {true, false}) {
        fs::remove(file);
        if (!missing) writeBytes(std::string("\x01\x02\x03garbage", 10));
        SettingsFile st;
        Settings s = startUp(file, &st);
        EXPECT_EQ(st, missing ? SettingsFile::Missing : SettingsFile::Damaged);
        EXPECT_FALSE(qdx::settingsFileMessage(st).empty());
        // Built-in defaults and delivered values.
        EXPECT_EQ(s.MMEMDIRWIN, "C:\\WINDOWS\\NOTEPAD" + std::string(21, ' '));
        EXPECT_EQ(s.MMEMHACI, " ");
        EXPECT_EQ(s.MMEMAVISO, "\a");
        EXPECT_EQ(s.MMEMPAGINA, Num(72));
        EXPECT_EQ(s.MMEMNIFDES.size(), 9u);

        // Nothing changed, and still the next save writes every setting.
        ASSERT_TRUE(qdx::saveSettings(s, file));
        auto now = fileRecords();
        for (const auto& v : s.records()) {
            const MemVar* w = named(now, v.name);
            ASSERT_NE(w, nullptr) << v.name;
            EXPECT_EQ(*w, v) << v.name;
        }
        SettingsFile again;
        startUp(file, &again);
        EXPECT_EQ(again, SettingsFile::Sound);
    }
}

TEST_F(SettingsTest, ForcedValuesWinOverTheFile) {
    ASSERT_TRUE(qdx::writeMemFile(file, {
        MemVar::makeText("MMEMDIRANT", "RENTA12"),
        MemVar::makeText("MMEMIMPOR", "+"),
        MemVar::makeText("MMEMSIM", "1 2 "),
        MemVar::makeText("MMEM1PAT1", ""),
    }));
    Settings s = startUp(file);
    EXPECT_EQ(s.MMEMDIRANT, "RENTA13");
    EXPECT_EQ(s.MMEMIMPOR, "-");  // no link export in the directory
    EXPECT_EQ(s.MMEM1BLO1, "1 2 3 4 5 6 7 8 9 1011121314D S ");
    EXPECT_EQ(s.MMEM2BLO1, "1 2 3 4 5 6 7 8 9 1011121314D ");
    EXPECT_EQ(s.MMEMSIM, "1 2 3 4 5 6 D ");
    EXPECT_EQ(s.MMEMSIMPEG, "1 2 3 4 5 6 D S ");
    EXPECT_EQ(s.MMEM1PAT1, "1 2 3 4 5 6 7 8 9 10D ");
    EXPECT_EQ(s.MMEM3PAT1, "1 2 3 4 5 6 7 8 9 10D ");
}

TEST_F(SettingsTest, AnyLinkExportSetsTheImportFlag) {
    EXPECT_FALSE(qdx::linkExportsPresent(dir));
    for (const char* name : {"EMPDN14.TXT", "empds14.txt", "EMPEM14.TXT", "AGREM14.txt"}) {
        std::ofstream(dir / name) << "x";
        EXPECT_TRUE(qdx::linkExportsPresent(dir)) << name;
        EXPECT_EQ(startUp(file).MMEMIMPOR, "+") << name;
        fs::remove(dir / name);
    }
    EXPECT_FALSE(qdx::linkExportsPresent(dir));
}

TEST_F(SettingsTest, ColourSchemeNeedsAColourDisplayThatForcesItOnlyForItself) {
    ASSERT_TRUE(qdx::writeMemFile(file, {MemVar::makeText("MMEMCOLOR", "+")}));
    Settings withColour;
    qdx::restoreSettings(withColour, file);
    qdx::forceSettings(withColour, false, true);
    EXPECT_EQ(withColour.MMEMCOLOR, "+");

    // A station without colours works without them, and does not write
    // its forced "-" over the office's choice, at its exit or when it
    // saves other settings.
    Settings plain;
    qdx::restoreSettings(plain, file);
    qdx::forceSettings(plain, false, false);
    EXPECT_EQ(plain.MMEMCOLOR, "-");
    ASSERT_TRUE(qdx::saveSettings(plain, file));
    ASSERT_NE(named(fileRecords(), "MMEMCOLOR"), nullptr);
    EXPECT_EQ(named(fileRecords(), "MMEMCOLOR")->text, "+");
    plain.MMEMCOLOR = "+";
    qdx::applyColourRule(plain, false);
    plain.MMEMLUGAR = "SORIA";
    ASSERT_TRUE(qdx::saveSettings(plain, file));
    EXPECT_EQ(named(fileRecords(), "MMEMLUGAR")->text, "SORIA");
    EXPECT_EQ(named(fileRecords(), "MMEMCOLOR")->text, "+");
}

TEST_F(SettingsTest, ByNameReadsAndAssignsThroughTheTable) {
    Settings s = startUp(file);
    ASSERT_TRUE(s.get("mmempagina"));
    EXPECT_EQ(s.get("MMEMPAGINA")->type, MemVar::Type::Number);
    EXPECT_EQ(s.get("MMEMPAGINA")->number, Num(72));
    EXPECT_EQ(s.get("MMEMDIRANT")->text, "RENTA13");
    EXPECT_EQ(s.get("MMEMFECHA")->type, MemVar::Type::Date);
    EXPECT_FALSE(s.get("MMEMNADA"));

    EXPECT_TRUE(s.set("mmempagina", Num(66)));
    EXPECT_EQ(s.MMEMPAGINA, Num(66));
    EXPECT_TRUE(s.set("MMEMCONFIR", std::string("-")));
    EXPECT_EQ(s.MMEMCONFIR, "-");
    EXPECT_TRUE(s.set("MMEMFECHA", Date::fromYmd(2015, 6, 30)));
    EXPECT_EQ(s.MMEMFECHA, Date::fromYmd(2015, 6, 30));
    // A value of another type, or a name the save would not take, is refused.
    EXPECT_FALSE(s.set("MMEMPAGINA", std::string("72")));
    EXPECT_FALSE(s.set("MMEMIMPWIN", Num(1)));
    EXPECT_FALSE(s.set("OTRAVAR", std::string("x")));
    EXPECT_EQ(s.MMEMPAGINA, Num(66));

    // A new MMEM name is made and saved with the rest.
    EXPECT_TRUE(s.set("MMEMNUEVA", std::string("-")));
    ASSERT_TRUE(qdx::saveSettings(s, file));
    Settings back;
    qdx::restoreSettings(back, file);
    ASSERT_TRUE(back.get("MMEMNUEVA"));
    EXPECT_EQ(back.get("MMEMNUEVA")->text, "-");
    EXPECT_EQ(back.MMEMPAGINA, Num(66));
}

TEST_F(SettingsTest, OnlyMmemNamesAreSaved) {
    ASSERT_TRUE(qdx::writeMemFile(file, {MemVar::makeText("MFECHA", "x"),
                                         MemVar::makeText("MMEMIMPWIN", "-")}));
    Settings s = startUp(file);
    ASSERT_TRUE(qdx::saveSettings(s, file));
    auto now = fileRecords();
    EXPECT_EQ(named(now, "MFECHA"), nullptr);
    ASSERT_NE(named(now, "MMEMIMPWIN"), nullptr);
    EXPECT_EQ(named(now, "MMEMIMPWIN")->text, "-");
}

// Two stations started from the same file: each one's save keeps what the
// other saved before it.
TEST_F(SettingsTest, StationsSavingInTurnDoNotUndoEachOther) {
    Settings first = startUp(file);
    ASSERT_TRUE(qdx::saveSettings(first, file));
    Settings a = startUp(file), b = startUp(file);
    a.MMEMIMPWIN = "-";
    ASSERT_TRUE(qdx::saveSettings(a, file));
    b.MMEMLUGAR = "SEVILLA";
    ASSERT_TRUE(qdx::saveSettings(b, file));
    a.MMEMNUMERO = Num(7);
    ASSERT_TRUE(qdx::saveSettings(a, file));

    Settings back = startUp(file);
    EXPECT_EQ(back.MMEMIMPWIN, "-");
    EXPECT_EQ(back.MMEMLUGAR, "SEVILLA");
    EXPECT_EQ(back.MMEMNUMERO, Num(7));
}

// A file that lacks some settings (the delivered one has no MMEMFACTUR):
// what a station starts with is not its change.  Station B, started before
// A saved, leaves without writing its values over A's, whether the name
// was missing from the file or forced at start-up (a display without
// colours).
TEST_F(SettingsTest, SettingsMissingFromTheFileAreNotWrittenByAStationThatLeftThemAlone) {
    ASSERT_TRUE(qdx::writeMemFile(file, {MemVar::makeText("MMEMLUGAR", "SORIA"),
                                         MemVar::makeText("MMEMCOLOR", "-")}));
    Settings b;
    qdx::restoreSettings(b, file);
    qdx::forceSettings(b, false, false);
    Settings a = startUp(file);
    a.MMEMFACTUR = "+";
    a.MMEMCOLOR = "+";
    a.MMEMCOPIA = "+";
    ASSERT_TRUE(qdx::saveSettings(a, file));
    b.MMEMLUGAR = "TERUEL";  // B's own change
    ASSERT_TRUE(qdx::saveSettings(b, file));
    const Settings back = startUp(file);
    EXPECT_EQ(back.MMEMFACTUR, "+");
    EXPECT_EQ(back.MMEMCOLOR, "+");
    EXPECT_EQ(back.MMEMCOPIA, "+");
    EXPECT_EQ(back.MMEMLUGAR, "TERUEL");
    // B's next save still leaves them: it has not changed them since.
    ASSERT_TRUE(qdx::saveSettings(b, file));
    EXPECT_EQ(startUp(file).MMEMFACTUR, "+");
}

// Without its lock a save could interleave with another station's and give
// an invoice number twice: when RENMEMOR.LCK cannot be opened (here a
// folder stands in its place) neither kind of save writes anything.
TEST_F(SettingsTest, SaveWithoutItsLockIsRefused) {
    Settings s = startUp(file);
    ASSERT_TRUE(qdx::saveSettings(s, file));
    const std::string antes = bytes();
    fs::remove(dir / "RENMEMOR.LCK");
    fs::create_directory(dir / "RENMEMOR.LCK");
    s.MMEMLUGAR = "SEVILLA";
    EXPECT_FALSE(qdx::saveSettings(s, file));
    EXPECT_FALSE(qdx::actualizaSettings(s, file, [](Settings& f) { f.MMEMNUMERO = Num(8); }));
    EXPECT_EQ(bytes(), antes);
    EXPECT_NE(s.MMEMNUMERO, Num(8));
    fs::remove(dir / "RENMEMOR.LCK");
    EXPECT_TRUE(qdx::saveSettings(s, file));
    EXPECT_EQ(startUp(file).MMEMLUGAR, "SEVILLA");
}

// A turn of the lock file: its holder saves the settings (a save does not
// wait for a turn); another station waits for the turn until it goes; one
// process never takes it twice (it would wait for itself for ever).
TEST_F(SettingsTest, TurnHeldByOneStationAtATime) {
    Settings s = startUp(file);
    ASSERT_TRUE(qdx::saveSettings(s, file));
    const fs::path hecho = dir / "OTRO";
    // The other station is made before the turn is taken: a child shares
    // the open files of its parent, and with them their locks.
    int senal[2];
    ASSERT_EQ(::pipe(senal), 0);
    const pid_t otro = ::fork();
    if (otro == 0) {
        ::close(senal[1]);
        char c;
        if (::read(senal[0], &c, 1) != 1) ::_exit(2);
        qdx::TurnoAjustes suyo(file, qdx::kTurnoNumeracion);
        std::ofstream(hecho) << (suyo.tenido() ? "1" : "0");
        ::_exit(0);
    }
    ::close(senal[0]);
    auto turno = std::make_unique<qdx::TurnoAjustes>(file, qdx::kTurnoNumeracion);
    ASSERT_TRUE(turno->tenido());
    EXPECT_THROW(qdx::TurnoAjustes(file, qdx::kTurnoNumeracion), std::logic_error);
    s.MMEMLUGAR = "CUENCA";
    EXPECT_TRUE(qdx::saveSettings(s, file));
    EXPECT_TRUE(qdx::actualizaSettings(s, file, [](Settings& f) { f.MMEMNUMERO = Num(9); }));
    ASSERT_EQ(::write(senal[1], "g", 1), 1);
    ::close(senal[1]);
    ::usleep(200 * 1000);
    EXPECT_FALSE(fs::exists(hecho)) << "the other station took the turn while this one held it";
    turno.reset();
    int st = 0;
    ::waitpid(otro, &st, 0);
    std::ifstream in(hecho);
    std::string dicho;
    in >> dicho;
    EXPECT_EQ(dicho, "1");
    EXPECT_EQ(startUp(file).MMEMNUMERO, Num(9));
}

TEST_F(SettingsTest, TwoProcessesSavingAtOnceKeepBothChanges) {
    Settings first = startUp(file);
    ASSERT_TRUE(qdx::saveSettings(first, file));
    constexpr int kRounds = 100;
    auto station = [&](const char* name, char tag) {
        Settings s = startUp(file);
        for (int i = 0; i < kRounds; ++i) {
            if (!s.set(name, std::string(1, tag) + std::to_string(i))) std::_Exit(2);
            if (!qdx::saveSettings(s, file)) std::_Exit(3);
        }
        std::_Exit(0);
    };
    pid_t one = ::fork();
    ASSERT_GE(one, 0);
    if (one == 0) station("MMEMLINEA1", 'A');
    pid_t two = ::fork();
    ASSERT_GE(two, 0);
    if (two == 0) station("MMEMLINEA2", 'B');
    for (pid_t p : {one, two}) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    Settings back = startUp(file);
    EXPECT_EQ(back.MMEMLINEA1, "A" + std::to_string(kRounds - 1));
    EXPECT_EQ(back.MMEMLINEA2, "B" + std::to_string(kRounds - 1));
    // No temporary file left behind.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().filename() == "RENMEMOR.MEM" || e.path().filename() == "RENMEMOR.LCK")
            << e.path();
}

// The letter of a company tax number: the check of its seven digits.
bool validCompanyNif(const std::string& nif) {
    if (nif.size() != 9 || nif[0] < 'A' || nif[0] > 'Z') return false;
    int sum = 0;
    for (int i = 1; i <= 7; ++i) {
        if (nif[i] < '0' || nif[i] > '9') return false;
        int d = nif[i] - '0';
        if (i % 2 == 1) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
    }
    int check = (10 - sum % 10) % 10;
    return nif[8] == '0' + check || nif[8] == "JABCDEFGHI"[check];
}

bool validPersonNif(const std::string& nif) {
    if (nif.size() != 9) return false;
    long n = 0;
    for (int i = 0; i < 8; ++i) {
        if (nif[i] < '0' || nif[i] > '9') return false;
        n = n * 10 + (nif[i] - '0');
    }
    return nif[8] == "TRWAGMYFPDXBNJZSQVHLCKE"[n % 23];
}

TEST(DeliveredSettings, SourceReadsCleanlyAndValuesAreOnesTheScreensAccept) {
    std::vector<std::string> errors;
    auto vars = qdx::parseDeliveredSettings(qdx::deliveredSettingsText(), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(vars, qdx::deliveredSettings());

    // Every setting without a built-in value is delivered.
    for (const char* name : {"MMEMAVISO", "MMEMCONFIR", "MMEMPAGINA", "MMEMCURSOR", "MMEMDISTRI",
                             "MMEMLINEA1", "MMEMLINEA2", "MMEMLINEA3", "MMEMLINEA4", "MMEMLINEA5",
                             "MMEMLINEA6", "MMEMLUGAR", "MMEMCABFAC", "MMEMCABE", "MMEMIVA",
                             "MMEMRET", "MMEMNUMERO", "MMEMFECHA", "MMEMNIFDES"}) {
        bool found = false;
        for (const auto& v : vars) found = found || v.name == name;
        EXPECT_TRUE(found) << name;
    }

    Settings s = qdx::initialSettings();
    EXPECT_TRUE(s.MMEMAVISO == "\a" || s.MMEMAVISO.empty());
    EXPECT_TRUE(s.MMEMCONFIR == "+" || s.MMEMCONFIR == "-");
    EXPECT_TRUE(s.MMEMPAGINA == Num(72) || s.MMEMPAGINA == Num(66));
    EXPECT_TRUE(s.MMEMCURSOR >= Num(1) && s.MMEMCURSOR <= Num(4));
    EXPECT_FALSE(s.MMEMDISTRI.empty());
    EXPECT_LE(s.MMEMDISTRI.size(), 58u);  // row 21 from column 21
    for (const auto* line : {&s.MMEMLINEA1, &s.MMEMLINEA2, &s.MMEMLINEA3, &s.MMEMLINEA4,
                             &s.MMEMLINEA5, &s.MMEMLINEA6, &s.MMEMLUGAR})
        EXPECT_EQ(line->size(), 30u);
    EXPECT_TRUE(s.MMEMCABFAC == "+" || s.MMEMCABFAC == "-");
    EXPECT_TRUE(s.MMEMCABE == "+" || s.MMEMCABE == "-");
    for (const auto* rate : {&s.MMEMIVA, &s.MMEMRET})
        EXPECT_TRUE(*rate >= Num(1) && *rate <= Num(99) && rate->isInteger());
    EXPECT_EQ(s.MMEMNUMERO, Num(0));
    EXPECT_TRUE(validCompanyNif(s.MMEMNIFDES) || validPersonNif(s.MMEMNIFDES)) << s.MMEMNIFDES;
    // CP850 in the letterhead: "Población" as typed in the source.
    EXPECT_EQ(s.MMEMLUGAR.substr(0, 9), qdx::cp("Población"));
}

TEST(DeliveredSettings, SourceErrorsAreReported) {
    const char* bad[] = {
        "MMEMX  C  sin comillas",
        "MMEMX  N  doce",
        "MMEMX  D  31-02-2015",
        "MMEMX  Q  \"?\"",
        "OTRA   C  \"x\"",
        "MMEMDEMASIADO C \"x\"",
        "MMEMX  C  \"\\xZZ\"",
        "MMEMX  L  S",
    };
    for (const char* line : bad) {
        std::vector<std::string> errors;
        auto vars = qdx::parseDeliveredSettings(line, errors);
        EXPECT_EQ(errors.size(), 1u) << line;
        EXPECT_TRUE(vars.empty()) << line;
    }
    std::vector<std::string> errors;
    auto vars = qdx::parseDeliveredSettings(
        "# nota\n\nMMEMA C3 \"ab\\\"cdef\"\r\nMMEMB N -1.50\nMMEMC D 01-01-2015\nMMEMD L T\n"
        "MMEME C \"ñ\\xA4\\\\\"\n",
        errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(vars.size(), 5u);
    EXPECT_EQ(vars[4].text, "\xA4\xA4\\");  // ñ typed and as its CP850 byte
    EXPECT_EQ(vars[0].text, "ab\"");
    EXPECT_EQ(vars[1].number, *Num::parse("-1.5"));
    EXPECT_EQ(vars[2].julian, Date::fromYmd(2015, 1, 1).julian());
    EXPECT_TRUE(vars[3].logical);
}

}  // namespace

namespace {

// The delivered file, as the generator writes it, starts a run on exactly
// the values a run without any file uses.
TEST_F(SettingsTest, DeliveredFileGivesTheInitialValues) {
    ASSERT_TRUE(qdx::writeMemFile(file, qdx::deliveredSettings()));
    SettingsFile st;
    Settings s = startUp(file, &st);
    EXPECT_EQ(st, SettingsFile::Sound);
    Settings none = startUp(dir / "NOHAY.MEM");
    EXPECT_EQ(s.records(), none.records());
}

}  // namespace
