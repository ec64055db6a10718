// The main routine run over the headless front end in a fresh working
// directory holding only the delivered files.
#include "shell/qdx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/dbf.h"
#include "platform/headless.h"
#include "platform/memfile.h"
#include "shell/menus.h"
#include "kit/settings.h"
#include "kit/windows.h"

#include "support/workdir.h"
#include "kit/areas.h"
#include "kit/familia.h"
#include "office/registro.h"

namespace {

using namespace qdx;
namespace fs = std::filesystem;

class QdxTest : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = std::make_unique<qdxtest::WorkDir>("qdx_test");
        dir_ = work_->dir();
    }
    void TearDown() override { work_.reset(); }
    std::unique_ptr<qdxtest::WorkDir> work_;

    // Runs the program with these keys; the script running out ends it as
    // a closed terminal would.  Keeps the last screen shown.
    // `setup` may register routines or the family prompt before the run.
    // `onWait` looks at every wait for a key.
    int run(const std::string& keys, const std::function<void(Qdx&)>& setup = {},
            std::function<void(HeadlessFrontend&)> onWait = {}) {
        HeadlessFrontend fe;
        fe.addText(keys);
        if (onWait) fe.onWait(std::move(onWait));
        Console c(fe);
        Qdx q(c, initialSettings());
        if (setup) setup(q);
        int status = QDX(q);
        screen_ = fe.lines();
        bells_ = fe.bells();
        mem_ = q.mem;
        return status;
    }
    bool has(const char* name) { return fs::exists(dir_ / name); }
    void deliver(const char* name) {
        fs::copy_file(fs::path(QDX_BINARY_DIR) / "deliveries" / name, dir_ / name,
                      fs::copy_options::overwrite_existing);
    }
    // Adds a family with this number to the live family table, keeping its
    // index file true when there is one.
    void addFamily(int n) {
        WorkAreas db;
        WorkArea& l = db.use(1, "LISTA14");
        if (has("LISTA14.NDX")) l.setIndexes({{"LISTA14.NDX", "RENTANUM"}});
        ASSERT_TRUE(l.appendBlank());
        l.replace("RENTANUM", Num(n));
        db.closeAll();
    }
    std::vector<long long> families(const char* file) {
        WorkAreas db;
        WorkArea& l = db.use(1, file);
        std::vector<long long> out;
        for (l.goTop(); !l.eof(); l.skip()) out.push_back(l.getN("RENTANUM").toLong());
        db.closeAll();
        return out;
    }
    std::string row(int r) { return cp850ToUtf8(screen_.at(static_cast<size_t>(r))); }

    // A family prompt that chooses the first family and reserves it, as the
    // real prompt does.
    static bool reservaPrimera(Qdx& q) {
        WorkArea& l = q.db.select(kAreaLista);
        l.goTop();
        if (l.eof() || !l.bloqueoRegistro() || !tomaReserva(l, static_cast<int>(l.getN("RENTANUM").toLong())))
            return false;
        l.replace("CARACTER", "R ");
        q.familia.MNUMERO = l.getN("RENTANUM");
        q.familia.MREGISLIS = l.numeroRegistro();
        return true;
    }
    std::string caracter(int n) {
        WorkAreas db;
        WorkArea& l = db.use(1, "LISTA14");
        for (l.goTop(); !l.eof(); l.skip())
            if (l.getN("RENTANUM") == Num(n)) return l.getC("CARACTER");
        return "?";
    }

    fs::path dir_;
    Settings mem_ = initialSettings();
    std::vector<std::string> screen_;
    unsigned bells_ = 0;
};

constexpr const char* kIndices[] = {"RENTEXTO.NDX", "RENTA14.NDX", "IMPRE14.NDX", "PATRI14.NDX", "LISTA14.NDX"};

TEST_F(QdxTest, FirstStartInstallsTheTablesAndReachesTheMainMenu) {
    EXPECT_EQ(run(" "), 0);
    EXPECT_NE(row(3).find(" MENU DE QUOLIDAX-14 "), std::string::npos) << row(3);
    EXPECT_NE(row(8).find("[1] Preparar Declaraciones"), std::string::npos);
    EXPECT_TRUE(has("LISTA14.DBF"));
    EXPECT_TRUE(has("RENTA14.DBF"));
    EXPECT_FALSE(has("LISTA14.RES"));
    EXPECT_FALSE(has("RENTA14.RES"));
    for (const char* n : kIndices) EXPECT_TRUE(has(n)) << n;
}

TEST_F(QdxTest, FirstInstallationErasesStaleIndexFiles) {
    // An index file left from other tables must not survive installation.
    { std::ofstream(dir_ / "LISTA14.NDX") << "stale"; }
    EXPECT_EQ(run(" "), 0);
    EXPECT_GT(fs::file_size(dir_ / "LISTA14.NDX"), 5u);
}

TEST_F(QdxTest, ExitAskedAndConfirmedSavesSettingsAndSaysGoodbye) {
    fs::remove(dir_ / "RENMEMOR.MEM");
    EXPECT_EQ(run(" --"), 0);  // "-" on the question returns to the menu
    EXPECT_NE(row(3).find(" MENU DE QUOLIDAX-14 "), std::string::npos) << row(3);
    EXPECT_EQ(run(" -+"), 0);
    EXPECT_NE(row(23).find("Salida de QUOLIDAX-14. Gracias por su utilización"), std::string::npos) << row(23);
    EXPECT_TRUE(has("RENMEMOR.MEM"));
}

TEST_F(QdxTest, SettingsThatCannotBeSavedEndTheRunAsAnError) {
    // Once the run is at the main menu, a directory takes the settings
    // file's place: no save can replace it.
    bool swapped = false;
    auto swap = [&](HeadlessFrontend& fe) {
        if (!swapped && fe.lineUtf8(3).find(" MENU DE QUOLIDAX-14 ") != std::string::npos) {
            fs::remove(dir_ / "RENMEMOR.MEM");
            fs::create_directory(dir_ / "RENMEMOR.MEM");
            swapped = true;
        }
    };
    EXPECT_THROW(run(" -+", {}, swap), std::runtime_error);
    EXPECT_TRUE(swapped);
    // The tables were closed all the same.
    EXPECT_NO_THROW(DbfTable::open((dir_ / "LISTA14.DBF").string(), OpenMode::Exclusive));
}

TEST_F(QdxTest, MissingSettingsFileIsToldAtTheKeyWait) {
    fs::remove(dir_ / "RENMEMOR.MEM");
    EXPECT_EQ(run(""), 0);
    EXPECT_NE(row(23).find("CONFIGURACION"), std::string::npos) << row(23);
}

TEST_F(QdxTest, ThreeMigrationsKeepThreeBackupsAndEveryFamily) {
    ASSERT_EQ(run(" "), 0);
    for (int gen = 1; gen <= 3; ++gen) {
        addFamily(gen);
        deliver("LISTA14.RES");
        { std::ofstream(dir_ / "LISTA14.PAI") << ""; }
        ASSERT_EQ(run(" "), 0);
        EXPECT_FALSE(has("LISTA14.PAI"));
        EXPECT_FALSE(has("LISTA14.RES"));
    }
    addFamily(4);
    deliver("LISTA14.RES");
    { std::ofstream(dir_ / "LISTA14.PAI") << ""; }
    ASSERT_EQ(run(" "), 0);
    EXPECT_EQ(families("LISTA14"), (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(families("LISTA14.DB1"), (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(families("LISTA14.DB2"), (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(families("LISTA14.DB3"), (std::vector<long long>{1, 2}));
}

TEST_F(QdxTest, MigrationWaitsWhileAnotherStationHasTheFamilies) {
    ASSERT_EQ(run(" "), 0);
    addFamily(7);
    deliver("LISTA14.RES");
    { std::ofstream(dir_ / "LISTA14.PAI") << ""; }
    {
        auto otro = DbfTable::open((dir_ / "LISTA14.DBF").string(), OpenMode::Shared);
        EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::Aplazada);
    }
    EXPECT_TRUE(has("LISTA14.PAI"));
    EXPECT_TRUE(has("LISTA14.RES"));
    EXPECT_FALSE(has("LISTA14.DB1"));
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{7});
    // At the next start, with nobody else there, it goes through.
    EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::Migracion);
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{7});
}

// A family table that lost records outside the program (a power cut, a
// copy put over it) is repaired at the next start, and that start says
// which table lost how many records and to restore the backup, once; the
// start after it, with nothing lost, says nothing.  Before, the records
// went in silence and their families just answered "¡ NO EXISTE !".
TEST_F(QdxTest, TableRepairThatDropsRecordsIsToldOnce) {
    ASSERT_EQ(run(" "), 0);
    for (int n : {1, 2, 3}) addFamily(n);
    const fs::path lista = dir_ / "LISTA14.DBF";
    std::uintmax_t corte = 0;
    {
        auto t = DbfTable::open(lista.string(), OpenMode::ReadOnly);
        corte = std::uintmax_t(t->headerLength() + t->recordLength());
    }
    fs::resize_file(lista, corte);  // the first family only; the header counts three
    const std::string t3 = "¡ LISTA14.DBF PERDIO 2 REGISTROS: RESTAURE LA COPIA ! Pulse una tecla";
    auto dichos = [&] {
        std::vector<std::string> avisos;
        EXPECT_EQ(run("   ", {}, [&](HeadlessFrontend& fe) { avisos.push_back(fe.lineUtf8(23)); }), 0);
        return std::count_if(avisos.begin(), avisos.end(),
                             [&](const std::string& l) { return l.find(t3) != std::string::npos; });
    };
    EXPECT_EQ(dichos(), 1);
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{1});
    EXPECT_EQ(dichos(), 0);
}

// A family backup that cannot be moved (a folder stands where the oldest
// goes) puts the migration off, and the start says so instead of waiting
// in silence as for another station; the families, the delivered table
// and the marker stay for the next start.
TEST_F(QdxTest, BackupThatCannotBeMovedIsToldAndTheMigrationWaits) {
    ASSERT_EQ(run(" "), 0);
    addFamily(7);
    for (const char* n : {"LISTA14.DB1", "LISTA14.DB2"}) fs::copy_file(dir_ / "LISTA14.DBF", dir_ / n);
    fs::create_directories(dir_ / "LISTA14.DB3" / "DENTRO");
    deliver("LISTA14.RES");
    { std::ofstream(dir_ / "LISTA14.PAI") << ""; }
    EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::CopiasBloqueadas);
    EXPECT_TRUE(has("LISTA14.PAI"));
    EXPECT_TRUE(has("LISTA14.RES"));
    EXPECT_TRUE(has("LISTA14.DB1"));
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{7});
    std::vector<std::string> avisos;
    EXPECT_EQ(run("  ", {}, [&](HeadlessFrontend& fe) { avisos.push_back(fe.lineUtf8(23)); }), 0);
    ASSERT_FALSE(avisos.empty());
    EXPECT_NE(avisos.front().find("¡ ACTUALIZACION APLAZADA: REVISE LISTA14.DB1 A DB3 !"), std::string::npos)
        << avisos.front();
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{7});
}

// A carry-over that fails half way (a family number too wide for the new
// layout) leaves the live table and the upgrade files as they were; once
// the number is mended the next start carries every family over once.
TEST_F(QdxTest, MigrationThatFailsHalfWayLeavesTheFamiliesInPlace) {
    ASSERT_EQ(run(" "), 0);
    fs::remove(dir_ / "LISTA14.DBF");
    fs::remove(dir_ / "LISTA14.NDX");
    DbfTable::create((dir_ / "LISTA14.DBF").string(), {{"RENTANUM", 'N', 7, 0, 0}});
    for (long n : {1L, 2L, 123456L, 4L}) addFamily(static_cast<int>(n));
    deliver("LISTA14.RES");
    { std::ofstream(dir_ / "LISTA14.PAI") << ""; }
    const std::vector<long long> antes{1, 2, 123456, 4};

    EXPECT_THROW(actualizaFicheros(DosPaths::forWorkDir(dir_)), DbfError);
    EXPECT_EQ(families("LISTA14"), antes);
    EXPECT_TRUE(has("LISTA14.PAI"));
    EXPECT_TRUE(has("LISTA14.RES"));
    EXPECT_FALSE(has("LISTA14.DB1"));

    {
        WorkAreas db;
        WorkArea& l = db.use(1, "LISTA14");
        l.go(3);
        ASSERT_TRUE(l.bloqueoRegistro());
        l.replace("RENTANUM", Num(3));
        db.closeAll();
    }
    EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::Migracion);
    EXPECT_EQ(families("LISTA14"), (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(families("LISTA14.DB1"), (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_FALSE(has("LISTA14.PAI"));
    EXPECT_FALSE(has("LISTA14.RES"));
}

TEST_F(QdxTest, CurrentLayoutDeliveredAgainIsDiscarded) {
    ASSERT_EQ(run(" "), 0);
    addFamily(3);
    deliver("LISTA14.RES");
    deliver("RENTA14.RES");
    EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::Descarte);
    EXPECT_FALSE(has("LISTA14.RES"));
    EXPECT_FALSE(has("RENTA14.RES"));
    EXPECT_EQ(families("LISTA14"), std::vector<long long>{3});
}

TEST_F(QdxTest, OldLayoutIsSetAsideAndIndexesRebuilt) {
    fs::rename(dir_ / "LISTA14.RES", dir_ / "NUEVA.RES");
    fs::rename(dir_ / "RENTA14.RES", dir_ / "NUEVR.RES");
    DbfTable::create((dir_ / "LISTA14.DBF").string(), {{"RENTANUM", 'N', 3, 0, 0}});
    fs::copy_file(dir_ / "NUEVR.RES", dir_ / "RENTA14.DBF");
    ASSERT_EQ(run(" "), 0);
    ASSERT_TRUE(has("LISTA14.NDX"));
    addFamily(5);
    // Only the family table of the pair: nothing is swapped yet.
    fs::rename(dir_ / "NUEVA.RES", dir_ / "LISTA14.RES");
    EXPECT_EQ(actualizaFicheros(DosPaths::forWorkDir(dir_)), Actualizacion::Nada);
    EXPECT_FALSE(has("LISTA14.PDF"));
    fs::rename(dir_ / "NUEVR.RES", dir_ / "RENTA14.RES");
    ASSERT_EQ(run(" "), 0);
    EXPECT_TRUE(has("LISTA14.PDF"));
    EXPECT_TRUE(has("RENTA14.PDF"));
    EXPECT_EQ(families("LISTA14.PDF"), std::vector<long long>{5});
    EXPECT_TRUE(families("LISTA14").empty());
    for (const char* n : kIndices) EXPECT_TRUE(has(n)) << n;
}

TEST_F(QdxTest, DeletedIndexFileIsRebuiltAtTheNextStart) {
    ASSERT_EQ(run(" "), 0);
    addFamily(9);
    const auto kept = fs::last_write_time(dir_ / "RENTEXTO.NDX");
    fs::remove(dir_ / "LISTA14.NDX");
    ASSERT_EQ(run(" "), 0);
    ASSERT_TRUE(has("LISTA14.NDX"));
    EXPECT_EQ(fs::last_write_time(dir_ / "RENTEXTO.NDX"), kept);
    WorkAreas db;
    abreTablas(db);
    EXPECT_TRUE(db.area(kAreaLista).busquedaClave(Num(9)));
}

// Each key sequence after the key wait, the title on row 3 it leaves, and
// the routine it ran with the answer it saw ("" when none ran).  A refused
// key runs nothing and leaves the menu and its question waiting for the
// next key, which replaces it.
struct MenuCase {
    const char* keys;
    const char* title;
    const char* ran;
    bool refused;
};

TEST_F(QdxTest, MenusAcceptExactlyTheirKeys) {
    const MenuCase cases[] = {
        {" 4", " 4.- LISTADOS INFORMATIVOS ", "", false},
        {" 41", " 4.- LISTADOS INFORMATIVOS ", "ENTRALIS:1", false},
        {" 46", " 4.- LISTADOS INFORMATIVOS ", "ENTRALIS:6", false},
        {" 43", " 4.- LISTADOS INFORMATIVOS ", "", true},   // "[3] Sin uso" cannot be chosen
        {" 47", " 4.- LISTADOS INFORMATIVOS ", "", true},   // "(Desactivado)"
        {" 431", " 4.- LISTADOS INFORMATIVOS ", "ENTRALIS:1", false},  // the next key is asked for
        {" 4-", " MENU DE QUOLIDAX-14 ", "", false},
        {" 5", " 5.- MANTENIMIENTO DE FICHEROS ", "", false},
        {" 54", " 5.- MANTENIMIENTO DE FICHEROS ", "ENTRAMAN:4", false},
        {" 55", " 5.- MANTENIMIENTO DE FICHEROS ", "", true},  // no link export here
        {" 67", " 6.- UTILIDADES DESPACHO ", "ENTRADES:7", false},
        {" 68", " 6.- UTILIDADES DESPACHO ", "", true},
        {" 7", " MENU DE QUOLIDAX-14 ", "", true},
        {" 2", " MENU DE QUOLIDAX-14 ", "ENTRAIMP:2", false},
        {" 3", " MENU DE QUOLIDAX-14 ", "ENTIMPPA:3", false},
        {" 1", " MENU DE QUOLIDAX-14 ", "", false},  // no family prompt yet: back at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string ran;
        ASSERT_EQ(run(c.keys,
                      [&](Qdx& q) {
                          for (const char* r : {"ENTRALIS", "ENTRAMAN", "ENTRADES", "ENTRAIMP", "ENTIMPPA"})
                              q.rutinas[r] = [&ran, r](Qdx& k) { ran += std::string(r) + ":" + k.MOPCION; };
                      }),
                  0);
        EXPECT_NE(row(3).find(c.title), std::string::npos) << row(3);
        EXPECT_EQ(ran, c.ran);
        // The question is asked again (or still).
        EXPECT_NE(row(23).find("¿ OPCION ?    ["), std::string::npos) << row(23);
        if (c.refused) {
            EXPECT_EQ(ran, "");
        }
    }
}

TEST_F(QdxTest, FailureInsideARoutineIsShownAndTheMenuGoesOn) {
    bool zPulsada = false;
    std::vector<std::string> avisos;
    auto enEspera = [&](HeadlessFrontend& fe) { avisos.push_back(fe.lineUtf8(23)); };
    ASSERT_EQ(run(" 54" "x" "Z" "-",
                  [&](Qdx& q) {
                      q.rutinas["ENTRAMAN"] = [&zPulsada](Qdx& k) {
                          F_ABRECUAD(k, 5, 10, 15, 60, " VENTANA ");
                          k.con.keyboard.setKey('Z', [&zPulsada](Console&) { zPulsada = true; });
                          throw DbfError(DbfErrc::Damaged, "RENTA14.DBF", "Tabla RENTA14 deteriorada");
                      };
                  },
                  enEspera),
              0);
    // The reason waits for a key on the message row...
    const auto enError = std::find_if(avisos.begin(), avisos.end(), [](const std::string& l) {
        return l.find("¡ ERROR ! Tabla RENTA14 deteriorada") != std::string::npos;
    });
    ASSERT_NE(enError, avisos.end());
    // ...then the maintenance menu asks again, its window gone and the
    // routine's key binding undone.
    EXPECT_NE(std::find_if(enError, avisos.end(),
                           [](const std::string& l) { return l.find("¿ OPCION ?") != std::string::npos; }),
              avisos.end());
    EXPECT_FALSE(zPulsada);
    EXPECT_EQ(row(5).find("VENTANA"), std::string::npos) << row(5);
    EXPECT_NE(row(3).find(" MENU DE QUOLIDAX-14 "), std::string::npos) << row(3);
}

TEST_F(QdxTest, InsAtTheKeyWaitEditsTheTitleLineAndSavesIt) {
    // What the settings file holds once the main menu is shown.
    std::string savedAtMenu;
    auto atMenu = [&](HeadlessFrontend& fe) {
        if (savedAtMenu.empty() && fe.lineUtf8(3).find(" MENU DE QUOLIDAX-14 ") != std::string::npos) {
            auto vars = readMemFile(dir_ / "RENMEMOR.MEM");
            for (const auto& v : vars ? *vars : std::vector<MemVar>{})
                if (v.name == "MMEMDISTRI") savedAtMenu = v.text;
        }
    };
    ASSERT_EQ(run("\x16" "DESPACHO SOL\r", {}, atMenu), 0);
    EXPECT_EQ(savedAtMenu.substr(0, 12), "DESPACHO SOL");
    EXPECT_EQ(mem_.MMEMDISTRI.substr(0, 12), "DESPACHO SOL");
    EXPECT_NE(row(3).find(" MENU DE QUOLIDAX-14 "), std::string::npos) << row(3);
}

// The free line edited at the start's key wait cannot be saved (a folder
// holds the settings lock's place): the user is told, and the run goes on
// to the main menu.
TEST_F(QdxTest, TitleLineThatCannotBeSavedAtTheStartIsTold) {
    fs::create_directory(dir_ / "RENMEMOR.LCK");
    std::string dicho;
    bool menu = false;
    auto mira = [&](HeadlessFrontend& fe) {
        if (fe.lineUtf8(23).find("NO SE PUEDE GRABAR LA CONFIGURACION") != std::string::npos) dicho = fe.lineUtf8(23);
        menu = menu || fe.lineUtf8(3).find(" MENU DE QUOLIDAX-14 ") != std::string::npos;
    };
    // The run's own leaving cannot save them either: it ends as an error.
    EXPECT_THROW(run("\x16" "DESPACHO SOL\r ", {}, mira), std::runtime_error);
    EXPECT_NE(dicho.find("¡ NO SE PUEDE GRABAR LA CONFIGURACION ! Pulse una tecla"), std::string::npos) << dicho;
    EXPECT_TRUE(menu);
}

// A numbering note of an earlier version that fails its check never stops
// the start: it is set aside as FACTURAS.DAN as it stands, said plainly,
// and the run goes on to the main menu.  Before, the start ended there
// with "¡ NOTA FACTURAS.PEN DAÑADA: RESTAURE LA COPIA !" and exit 1, at
// every start.
TEST_F(QdxTest, DamagedNumberingNoteIsSetAsideAndTheStartGoesOn) {
    std::ofstream(dir_ / "FACTURAS.PEN") << "QDX NOTA";
    std::string dicho;
    bool menu = false;
    auto mira = [&](HeadlessFrontend& fe) {
        if (fe.lineUtf8(23).find("NUMERACION") != std::string::npos) dicho = fe.lineUtf8(23);
        menu = menu || fe.lineUtf8(3).find(" MENU DE QUOLIDAX-14 ") != std::string::npos;
    };
    EXPECT_EQ(run("  ", [](Qdx& q) { registraDespacho(q); }, mira), 0);
    EXPECT_NE(dicho.find("¡ NUMERACION SIN APLICAR: VEA FACTURAS.DAN Y LA GUIA ! Pulse una tecla"), std::string::npos)
        << dicho;
    EXPECT_TRUE(menu);
    EXPECT_FALSE(has("FACTURAS.PEN"));
    std::ifstream in(dir_ / "FACTURAS.DAN");
    std::string linea;
    std::getline(in, linea);
    EXPECT_EQ(linea, "QDX NOTA");
}

TEST_F(QdxTest, ImportFlagOfTheFileGivesWayToTheDirectory) {
    // The file says a link export is there; the directory has none.
    auto vars = readMemFile(dir_ / "RENMEMOR.MEM");
    ASSERT_TRUE(vars);
    std::erase_if(*vars, [](const MemVar& v) { return v.name == "MMEMIMPOR"; });
    vars->push_back(MemVar::makeText("MMEMIMPOR", "+"));
    ASSERT_TRUE(writeMemFile(dir_ / "RENMEMOR.MEM", *vars));
    ASSERT_EQ(run(" 5"), 0);
    EXPECT_EQ(mem_.MMEMIMPOR, "-");
    EXPECT_EQ(row(16).find("[5] Importar Ficheros"), std::string::npos) << row(16);
}

TEST_F(QdxTest, MaintenanceOffersImportWhenALinkExportIsThere) {
    { std::ofstream(dir_ / "EMPDN14.TXT") << "x"; }
    ASSERT_EQ(run(" 5"), 0);
    EXPECT_NE(row(16).find("[5] Importar Ficheros"), std::string::npos) << row(16);
}

TEST_F(QdxTest, FamilyMenuMinusFreesTheFamily) {
    ASSERT_EQ(run(" "), 0);
    addFamily(4);
    // "-" on the family menu: free at once; the prompt then finds nothing
    // more to choose and the run goes back to the main menu.
    int prompts = 0;
    ASSERT_EQ(run(" 1-", [&](Qdx& q) { q.F_RENTA = [&](Qdx& k) { return ++prompts == 1 && reservaPrimera(k); }; }), 0);
    EXPECT_EQ(caracter(4), "  ");
    EXPECT_EQ(prompts, 2);
}

// The terminal goes (or SIGTERM comes) while a family is chosen: leaving
// frees the family, saves the settings and closes the tables.
TEST_F(QdxTest, TerminalGoneAtTheFamilyMenuLeavesAsTheExitWould) {
    ASSERT_EQ(run(" "), 0);
    addFamily(4);
    fs::remove(dir_ / "RENMEMOR.MEM");
    ASSERT_EQ(run(" 1", [](Qdx& q) { q.F_RENTA = reservaPrimera; }), 0);
    EXPECT_EQ(caracter(4), "  ");
    EXPECT_TRUE(has("RENMEMOR.MEM"));
    EXPECT_NO_THROW(DbfTable::open((dir_ / "LISTA14.DBF").string(), OpenMode::Exclusive));
}

// Another station holds the family record when the terminal goes: leaving
// gives up on freeing it after its limit and still saves and closes, rather
// than waiting for ever on a terminal that is gone.
TEST_F(QdxTest, TerminalGoneWhileAnotherStationHoldsTheFamilyStillEnds) {
    ASSERT_EQ(run(" "), 0);
    addFamily(4);
    fs::remove(dir_ / "RENMEMOR.MEM");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t other = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(" 1", [&](Qdx& q) {
        q.F_RENTA = [&](Qdx& k) {
            if (!reservaPrimera(k)) return false;
            k.db.unlockAll();
            other = ::fork();
            if (other == 0) {
                WorkAreas db;
                WorkArea& l = db.use(1, "LISTA14");
                l.goTop();
                char c = l.bloqueoRegistro() ? 'y' : 'n';
                (void)!::write(fds[1], &c, 1);
                ::sleep(30);
                ::_exit(0);
            }
            char c = 0;
            EXPECT_EQ(::read(fds[0], &c, 1), 1);
            EXPECT_EQ(c, 'y');
            return true;
        };
    }), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(other, 0) << "the family prompt was not reached";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_LT(took, kEsperaCierre + 2);
    EXPECT_EQ(caracter(4), "R ");  // could not be freed
    EXPECT_TRUE(has("RENMEMOR.MEM"));
}

TEST(FamilyRefusals, FirstMatchingRuleInOrder) {
    struct Case {
        char op;
        const char* ele;
        const char* pat;
        const char* msg;
    };
    const Case cases[] = {
        {'5', " ", "  ", " ¡ RENTA INACABADA !"},
        {'6', " ", "  ", " ¡ PATRIMONIO INACABADO !"},
        {'5', "0", "1 ", " ¡ RENTA SIN ACTIVAR !      "},
        {'6', "1", "0 ", " ¡ PATRIMONIO SIN ACTIVAR ! "},
        {'4', "0", "0 ", " ¡ SIN ACTIVAR DATOS ECONOMICOS !"},
        {'4', "0", "  ", ""},
        {'5', "1", "0 ", ""},
        {'1', " ", "  ", ""},
        // Errors of the PDF step: none for a return never activated; an
        // unfinished one is told by the option itself.
        {'9', "0", "  ", " ¡ RENTA SIN ACTIVAR !      "},
        {'9', " ", "  ", ""},
        {'8', "0", "  ", ""},  // option 8 still offers the wealth return
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp850ToUtf8(rechazoFamilia(c.op, c.ele, c.pat)), c.msg) << c.op << c.ele << c.pat;
}

}  // namespace
