// The kill-at-every-write driver on a file replaced whole: each round kills
// the writer at one more write, and the file is always the old one or the
// new one, never a mix; the rounds end when the writer completes.  And the
// writes that are not a pwrite (a file erased, cut short, a printer job)
// are points where such a kill strikes too.
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/dbf.h"
#include "platform/dospath.h"
#include "platform/fileio.h"
#include "platform/output.h"
#include "platform/screen.h"
#include "support/kill_points.h"
#include "support/workdir.h"

namespace {

std::string contentsOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KillPoints, FileReplacedWholeIsOldOrNewAtEveryKill) {
    qdxtest::WorkDir dir("killpoints");
    const auto file = dir.dir() / "AJUSTES.MEM";
    const std::string viejo(5000, 'v'), nuevo(7000, 'n');
    long rounds = 0;
    const long kills = qdxtest::killAtEveryWrite(
        [&] { ASSERT_TRUE(qdx::writeWholeFile(file, viejo)); },
        [&] {
            if (!qdx::writeWholeFile(file, nuevo)) throw std::runtime_error("not written");
        },
        [&](long) {
            ++rounds;
            const std::string now = contentsOf(file);
            EXPECT_TRUE(now == viejo || now == nuevo) << now.size();
        });
    // The data, the forcing to disk and the rename: each a point of its own.
    EXPECT_GE(kills, 3);
    EXPECT_EQ(rounds, kills + 1);
    EXPECT_EQ(contentsOf(file), nuevo);
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> folderBytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) all[e.path().filename().string()] = contentsOf(e.path());
    return all;
}

void spitFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A kill at the first write of each piece of work leaves the folder as it
// was: its first change (a file erased, a table cut short, a printer file
// emptied) is itself a point where the kill strikes, not a change made
// before any point, which a kill at every write would never come before.
TEST(KillPoints, FirstChangeOfEachKindOfWriteIsAPoint) {
    qdxtest::WorkDir dir("killkinds");
    const auto d = dir.dir();
    const qdx::DosPaths paths = qdx::DosPaths::forWorkDir(d);
    // A table whose header counts four records and whose file holds two
    // and a half: the open cuts it short before anything else.
    std::string cortada;
    {
        qdx::DbfTable::create((d / "CORTADA.DBF").string(), {{"CLAVE", 'C', 4}});
        auto t = qdx::DbfTable::open((d / "CORTADA.DBF").string());
        for (const char* k : {" R1  ", " R2  ", " R3  ", " R4  "}) ASSERT_NE(t->appendRecord(k), 0u);
        t->unlockAll();
        cortada = contentsOf(d / "CORTADA.DBF").substr(0, std::size_t(t->headerLength()) + 12);
    }
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"a file erased", [&] { spitFile(d / "BORRAR.TXT", "x"); },
         [&] {
             if (!qdx::dosErase(paths, "BORRAR.TXT")) throw std::runtime_error("not erased");
         }},
        {"a table cut short at its open", [&] { spitFile(d / "CORTADA.DBF", cortada); },
         [&] { qdx::DbfTable::open((d / "CORTADA.DBF").string()); }},
        {"a printer job", [&] { spitFile(d / "LPT1.PRN", "LA ANTERIOR"); },
         [&] {
             qdx::Screen pantalla;
             qdx::OutputChannel salida(pantalla, qdx::PrinterSink{(d / "LPT1.PRN").string()});
             salida.setDevice(qdx::OutputChannel::Device::Printer);
             salida.write(0, 0, "NUEVA");
             if (!salida.closePrinter()) throw std::runtime_error("not printed");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(d)) std::filesystem::remove_all(e.path());
        c.prepare();
        const auto before = folderBytes(d);
        std::map<std::string, std::string> first;
        const long kills = qdxtest::killAtEveryWrite(
            [&] { c.prepare(); }, [&] { c.work(); },
            [&](long round) {
                if (round == 1) first = folderBytes(d);
            });
        EXPECT_GE(kills, 1);
        EXPECT_TRUE(first == before);
        EXPECT_FALSE(folderBytes(d) == before);
    }
}

}  // namespace
