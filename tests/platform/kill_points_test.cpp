// The kill-at-every-write driver on a file replaced whole: each round kills
// the writer at one more write, and the file is always the old one or the
// new one, never a mix; the rounds end when the writer completes.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/fileio.h"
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

}  // namespace
