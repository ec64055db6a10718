// Stations appending, changing keys under record locks and walking the
// indexes of one table at once, killed (SIGKILL) at random moments, round
// after round.  After each round, with every station dead, each index must
// either agree with the table or ask for a rebuild at the next open: never
// open as sound and disagree.  Every append a station noted must be in the
// table, and no walk may meet keys out of their order.
//
// QDX_SOAK_SECONDS (default 6) and QDX_SOAK_STATIONS (default 4) make a
// longer run by hand; the figures are printed at the end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "index_check.h"
#include "platform/workarea.h"
#include "table_fixture.h"

namespace {

using namespace qdx;
using qdx::test::checkIndex;
using qdx::test::IndexState;
using qdx::test::TempDirTest;

const std::vector<IndexSpec>& kIndices = qdx::test::kItemIndexes;
const char* const kApartados[] = {"A ", "B1", "C ", "E1", "OD"};
constexpr int kFamilies = 40;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// One station, until it is killed.  It notes in its own log, one line
// each: "A recno tag" for an append done, "X ..." for a walk that met keys
// out of order, "E ..." for an error, and "O 25" every 25 operations.  The
// kill may cut the line being written (a write can stop short at a page
// boundary of the file), so only the last line of a log can be cut.
[[noreturn]] void station(int id, unsigned seed, const std::string& logName) {
    int log = ::open(logName.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    auto note = [&](const std::string& line) {
        if (::write(log, line.data(), line.size()) < 0) ::_exit(3);
    };
    std::mt19937 rng(seed);
    WorkAreas db;
    auto open = [&]() -> WorkArea& {
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndices);
        return w;
    };
    WorkArea* w = &open();
    for (long ops = 1, seq = 0;; ++ops) {
        const int fam = 1 + int(rng() % kFamilies);
        const char* ap = kApartados[rng() % 5];
        try {
            const unsigned op = rng() % 100;
            if (op < 25) {
                if (w->appendBlank()) {
                    std::string tag = std::to_string(id) + "-" + std::to_string(seed % 10000) + "-" + std::to_string(++seq);
                    w->replace({{"RENTANUM", fam}, {"DECLANUM", int(rng() % 3)}, {"APARTADO", ap},
                                {"CLAVE", rng() % 2 ? "BA" : "  "}, {"TEXTO", tag}});
                    note("A " + std::to_string(w->numeroRegistro()) + " " + tag + "\n");
                }
            } else if (op < 50) {
                w->go(1 + std::uint32_t(rng() % w->recCount()));
                if (w->bloqueoRegistro()) w->replace({{"RENTANUM", fam}, {"APARTADO", ap}});
                w->unlock();
            } else if (op < 85) {
                w->orden(1 + int(rng() % kIndices.size()));
                const bool back = rng() % 3 == 0;
                if (back) w->goBottom();
                else w->busquedaClave(Num(fam).str(3));
                std::string prev;
                for (int k = 0; k < 40 && !w->eof() && !w->bof(); ++k) {
                    std::string key = w->currentKey();
                    if (!prev.empty() && (back ? key > prev : key < prev))
                        note("X orden " + std::to_string(w->orden()) + " \"" + prev + "\" then \"" + key + "\"\n");
                    prev = key;
                    w->skip(back ? -1 : 1);
                }
            } else if (op < 97) {
                GrupoRegistros g;
                w->orden(1);
                w->grupoClave(Num(fam).str(3), g);
            } else {
                db.closeAll();
                w = &open();
            }
        } catch (const std::exception& e) {
            note(std::string("E ") + e.what() + "\n");
        }
        if (ops % 25 == 0) note("O 25\n");
    }
}

struct Figures {
    int rounds = 0, kills = 0;
    long ops = 0, appends = 0, losses = 0, walkFaults = 0, errors = 0;
    int indexesAgreeing = 0, indexesToRebuild = 0, indexesDisagreeing = 0, roundsToRebuild = 0;
    int roundsDisagreeing = 0, wrongAfterOpen = 0;
    std::vector<std::string> details;
};

class Soak : public TempDirTest {};

TEST_F(Soak, StationsKilledAtRandomLeaveNoSilentlyWrongIndex) {
    const int seconds = envInt("QDX_SOAK_SECONDS", 6), stations = envInt("QDX_SOAK_STATIONS", 4);
    DbfTable::create("RENTA14.DBF", {{"RENTANUM", 'N', 3}, {"DECLANUM", 'N', 1}, {"APARTADO", 'C', 2},
                                     {"CLAVE", 'C', 2}, {"TEXTO", 'C', 20}});
    {
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndices);
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace({{"RENTANUM", 1 + i % kFamilies}, {"APARTADO", kApartados[i % 5]}});
        }
    }
    std::mt19937 rng(20140630);
    Figures fig;
    std::vector<std::string> logs;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        ++fig.rounds;
        // Every station runs a while and is killed at its own moment.
        std::vector<std::pair<int, pid_t>> deaths;
        for (int s = 0; s < stations; ++s) {
            const unsigned seed = unsigned(rng());
            logs.push_back("R" + std::to_string(fig.rounds) + "S" + std::to_string(s) + ".LOG");
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) station(s, seed, logs.back());
            deaths.emplace_back(100 + int(rng() % 500), pid);
        }
        std::sort(deaths.begin(), deaths.end());
        const auto start = std::chrono::steady_clock::now();
        for (auto [ms, pid] : deaths) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++fig.kills;
        }
        // What the next open would find.
        bool toRebuild = false, disagrees = false;
        for (const auto& spec : kIndices) {
            auto v = checkIndex("RENTA14.DBF", spec);
            if (v.state == IndexState::Agrees) ++fig.indexesAgreeing;
            if (v.state == IndexState::NeedsRebuild) ++fig.indexesToRebuild, toRebuild = true;
            if (v.state == IndexState::Disagrees) {
                ++fig.indexesDisagreeing;
                disagrees = true;
                fig.details.push_back(v.detail);
            }
        }
        fig.roundsToRebuild += toRebuild;
        fig.roundsDisagreeing += disagrees;
        // The next open rebuilds what it must; then everything agrees (if
        // not, the next round starts from indexes built anew).
        WorkAreas db;
        WorkArea& w = db.use(1, "RENTA14");
        w.setIndexes(kIndices);
        for (const auto& spec : kIndices) {
            auto v = checkIndex("RENTA14.DBF", spec);
            if (v.state != IndexState::Agrees) {
                ++fig.wrongAfterOpen;
                fig.details.push_back("after the open: " + v.detail);
                w.reindex();
            }
        }
    }

    // The stations' notes against the table.
    auto t = DbfTable::open("RENTA14.DBF");
    const DbfField& texto = t->field("TEXTO");
    std::string rec;
    for (const std::string& log : logs) {
        std::istringstream in(slurp(log));
        for (std::string line; std::getline(in, line);) {
            if (in.eof()) break;  // a line cut by the kill
            std::istringstream l(line);
            std::string what;
            l >> what;
            if (what == "O") {
                long n = 0;
                l >> n;
                fig.ops += n;
            } else if (what == "A") {
                std::uint32_t recno = 0;
                std::string tag;
                l >> recno >> tag;
                ++fig.appends;
                if (!t->readRecord(recno, rec) || readChar(texto, rec).substr(0, tag.size()) != tag) {
                    ++fig.losses;
                    fig.details.push_back("lost " + line);
                }
            } else if (what == "X") {
                ++fig.walkFaults;
                fig.details.push_back(line);
            } else if (what == "E") {
                ++fig.errors;
                fig.details.push_back(line);
            }
        }
    }
    std::ostringstream report;
    report << "soak: " << seconds << " s, " << stations << " stations, " << fig.rounds << " rounds, " << fig.kills
           << " kills, " << fig.ops << "+ operations, " << fig.appends << " appends noted, " << t->recordCount()
           << " records; indexes after a round: " << fig.indexesAgreeing << " agreeing, " << fig.indexesToRebuild
           << " asking for a rebuild (in " << fig.roundsToRebuild << " rounds), " << fig.indexesDisagreeing
           << " silently wrong (in " << fig.roundsDisagreeing << " rounds), " << fig.wrongAfterOpen
           << " still wrong after the next open; losses " << fig.losses << ", walks out of order " << fig.walkFaults << ", errors "
           << fig.errors << "\n";
    std::printf("%s", report.str().c_str());
    RecordProperty("figures", report.str());
    for (size_t i = 0; i < std::min<size_t>(fig.details.size(), 10); ++i) ADD_FAILURE() << fig.details[i];
    EXPECT_EQ(fig.indexesDisagreeing, 0);
    EXPECT_EQ(fig.wrongAfterOpen, 0);
    EXPECT_EQ(fig.losses, 0);
    EXPECT_EQ(fig.walkFaults, 0);
    EXPECT_EQ(fig.errors, 0);
    EXPECT_GT(fig.rounds, 0);
}

}  // namespace
