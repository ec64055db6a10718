// Files written under a temporary name and moved over their target: a new
// table, the settings file, a fixed-width export.  After a power loss the
// target must be the old file or the whole new one, so the new file's data
// are forced to disk before the rename and the folder after it.  Two
// stations writing the same target at once must not share the temporary
// file, and a failure must not leave it behind.
//
// fsync is wrapped below to note which file or folder each call syncs, and
// to let a test act at the moment a new file is synced, just before it is
// renamed into place.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf.h"
#include "platform/memfile.h"
#include "platform/workarea.h"
#include "table_fixture.h"

namespace {

std::mutex gMutex;
bool gRecording = false;
std::vector<std::string> gSynced;       // what each fsync synced, in order
std::function<void()> gOnFileSync;      // run once, at the next fsync of a file
bool gFailFileSync = false;             // fsync of a file reports an I/O error

std::string pathOf(int fd) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(gMutex);
        struct stat st {};
        const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (gRecording) gSynced.push_back(pathOf(fd));
        if (file && gOnFileSync) hook = std::exchange(gOnFileSync, nullptr);
    }
    if (hook) hook();
    bool fail;
    {
        std::lock_guard<std::mutex> g(gMutex);
        struct stat st {};
        fail = gFailFileSync && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (fail) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace {

using namespace qdx;
using qdx::test::TempDirTest;
namespace fs = std::filesystem;

class FileReplace : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        DbfTable::create("T.DBF", {{"CLAVE", 'C', 3}, {"VALOR", 'N', 4}});
        WorkAreas db;
        WorkArea& w = db.use(1, "T");
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(w.appendBlank());
            w.replace({{"CLAVE", "R" + std::to_string(i)}, {"VALOR", i}});
        }
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> g(gMutex);
            gRecording = false;
            gSynced.clear();
            gOnFileSync = nullptr;
            gFailFileSync = false;
        }
        TempDirTest::TearDown();
    }

    // The files of the folder whose names begin with `target` + ".": the
    // temporary files written for it.
    std::vector<std::string> leftovers(const std::string& target) const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with(target + ".")) found.push_back(e.path().filename());
        return found;
    }

    static constexpr const char* kExport = "R1    1\r\nR2    2\r\nR3    3\r\n";
};

TEST_F(FileReplace, NewFileAndFolderSyncedAroundTheRename) {
    struct Case {
        const char* name;
        const char* target;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"new table", "NUEVA.DBF", [] { DbfTable::create("NUEVA.DBF", {{"A", 'C', 3}}); }},
        {"table created anew", "T.DBF", [] { DbfTable::create("T.DBF", {{"A", 'C', 3}}); }},
        {"settings", "RENMEMOR.MEM",
         [] { ASSERT_TRUE(writeMemFile("RENMEMOR.MEM", {MemVar::makeText("MMEMCOLOR", "+")})); }},
        {"export", "SALIDA.TXT", [] { WorkAreas db; db.use(1, "T").exportSdf("SALIDA.TXT"); }},
    };
    const std::string folder = fs::canonical(dir_).string();
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> g(gMutex);
            gSynced.clear();
            gRecording = true;
        }
        c.write();
        std::vector<std::string> synced;
        {
            std::lock_guard<std::mutex> g(gMutex);
            gRecording = false;
            synced = gSynced;
        }
        EXPECT_TRUE(fs::exists(c.target)) << c.name;
        // The new file synced under its temporary name, then the folder.
        const std::string temp = folder + "/" + c.target + ".";
        size_t file = synced.size(), dir = synced.size();
        for (size_t i = 0; i < synced.size(); ++i) {
            if (file == synced.size() && synced[i].starts_with(temp)) file = i;
            if (file < i && synced[i] == folder) dir = i;
        }
        EXPECT_LT(file, synced.size()) << c.name << ": the new file was not synced before the rename";
        EXPECT_LT(dir, synced.size()) << c.name << ": the folder was not synced after the rename";
        EXPECT_EQ(leftovers(c.target), std::vector<std::string>{}) << c.name;
    }
}

// A file put in place with its folder left for later: the file is forced
// before the rename as always, the folder is not forced then but with the
// next file put in place there (once, not twice), or by
// syncPendingFolders() when none follows; a forced folder is not forced
// again.
TEST_F(FileReplace, FolderLeftForLaterIsSyncedOnceAfterwards) {
    const std::string folder = fs::canonical(dir_).string();
    auto record = [](const std::function<void()>& f) {
        {
            std::lock_guard<std::mutex> g(gMutex);
            gSynced.clear();
            gRecording = true;
        }
        f();
        std::lock_guard<std::mutex> g(gMutex);
        gRecording = false;
        return gSynced;
    };
    auto count = [&folder](const std::vector<std::string>& v) { return std::count(v.begin(), v.end(), folder); };
    WorkAreas db;
    WorkArea& w = db.use(1, "T");

    std::vector<std::string> s = record([&] { w.exportSdf("SALIDA.TXT", FolderSync::Later); });
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].starts_with(folder + "/SALIDA.TXT.")) << s[0];
    EXPECT_EQ(slurp("SALIDA.TXT"), kExport);
    EXPECT_EQ(leftovers("SALIDA.TXT"), std::vector<std::string>{});
    // The settings saved next in the same folder force it for both.
    s = record([] { ASSERT_TRUE(writeMemFile("RENMEMOR.MEM", {MemVar::makeText("MMEMCOLOR", "+")})); });
    EXPECT_EQ(count(s), 1);
    s = record([] { EXPECT_TRUE(syncPendingFolders()); });
    EXPECT_EQ(s, std::vector<std::string>{});

    // None follows: the program's end forces it, once.
    s = record([&] { w.exportSdf("SALIDA.TXT", FolderSync::Later); });
    EXPECT_EQ(count(s), 0);
    s = record([] { EXPECT_TRUE(syncPendingFolders()); });
    EXPECT_EQ(s, std::vector<std::string>{folder});
    s = record([] { EXPECT_TRUE(syncPendingFolders()); });
    EXPECT_EQ(s, std::vector<std::string>{});
}

// A folder noted for later and removed before it was forced (a test's or
// a user's folder gone) has no names left to keep: it does not make the
// next forcing of the noted folders fail, which would report every later
// group of files put in place anywhere as not placed.
TEST_F(FileReplace, AFolderGoneBeforeItsForcingDoesNotFailTheNext) {
    fs::create_directories("IDA");
    std::string tmp;
    const int fd = createBeside("IDA/SALIDA.TXT", tmp);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(pwriteFull(fd, kExport, 9, 0));
    ASSERT_TRUE(renameIntoPlace(fd, tmp.c_str(), "IDA/SALIDA.TXT", FolderSync::Later));
    ::close(fd);
    fs::remove_all("IDA");
    EXPECT_TRUE(syncPendingFolders());
    // Still noted, it would fail here too.
    EXPECT_TRUE(syncPendingFolders());
}

// Another station exports the same file from start to end while this one
// is about to put its own export in place: each writes its own temporary
// file, both succeed, and the file holds one whole export.
TEST_F(FileReplace, TwoStationsExportingTheSameFileAtOnce) {
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    int otherStatus = -1;
    {
        std::lock_guard<std::mutex> g(gMutex);
        gOnFileSync = [&otherStatus] {
            pid_t pid = ::fork();
            if (pid == 0) {
                try {
                    WorkAreas other;
                    other.use(1, "T").exportSdf("SALIDA.TXT");
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int st = 0;
            ::waitpid(pid, &st, 0);
            otherStatus = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        };
    }
    EXPECT_NO_THROW(w.exportSdf("SALIDA.TXT"));
    EXPECT_EQ(otherStatus, 0) << "the other station's export failed, or never ran";
    EXPECT_EQ(slurp("SALIDA.TXT"), kExport);
    EXPECT_EQ(leftovers("SALIDA.TXT"), std::vector<std::string>{});
}

// An export that fails at its end (the disk reports an error when the new
// file is forced to it) leaves the earlier export as it was, no temporary
// file, and says so.
TEST_F(FileReplace, FailedExportLeavesNothingBehind) {
    WorkAreas db;
    WorkArea& w = db.use(1, "T");
    spit("SALIDA.TXT", "anterior\r\n");
    {
        std::lock_guard<std::mutex> g(gMutex);
        gFailFileSync = true;
    }
    EXPECT_THROW(w.exportSdf("SALIDA.TXT"), DbfError);
    EXPECT_EQ(slurp("SALIDA.TXT"), "anterior\r\n");
    EXPECT_EQ(leftovers("SALIDA.TXT"), std::vector<std::string>{});
}

}  // namespace
