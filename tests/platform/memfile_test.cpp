/*
 * Tests the memory-variable file format: `sample` gives one mix of text, numeric, date and logical
 * variables, which is encoded and decoded in memory, checked byte by byte, cut short to test the
 * damage flag, and written to and read back from disk. The name-pattern matcher is tested apart.
 */
#include "platform/memfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using qdx::MemVar;
using qdx::Num;

std::vector<MemVar> sample() {
    return {
        MemVar::makeText("MMEMDIRWIN", "C:\\WINDOWS\\NOTEPAD" + std::string(21, ' ')),
        MemVar::makeText("MMEMAVISO", "\a"),
        MemVar::makeText("MMEMDISTRI", ""),
        MemVar::makeNumber("MMEMPAGINA", Num(72)),
        MemVar::makeNumber("MMEMIVA", *Num::parse("21.5"), 2),
        MemVar::makeNumber("MMEMNEG", *Num::parse("-1234.75"), 2),
        MemVar::makeDate("MMEMFECHA", 2456659),
        MemVar::makeDate("MMEMVACIA", 0),
        MemVar::makeLogical("MMEMLOG", true),
    };
}

TEST(MemFile, RoundTripKeepsEveryValue) {
    auto vars = sample();
    // Starts true so the test shows that decoding clears the flag on sound input.
    bool damaged = true;
    auto back = qdx::decodeMemFile(qdx::encodeMemFile(vars), &damaged);
    EXPECT_FALSE(damaged);
    ASSERT_EQ(back.size(), vars.size());
    for (size_t i = 0; i < vars.size(); ++i) EXPECT_EQ(back[i], vars[i]) << vars[i].name;
    // "C:\WINDOWS\NOTEPAD" is 18 characters plus 21 blanks, so 39 shows trailing blanks survive
    // the round trip.
    EXPECT_EQ(back[0].text.size(), 39u);
}

TEST(MemFile, RecordBytes) {
    std::string b = qdx::encodeMemFile({MemVar::makeText("mmemimpwin", "+"),
                                        MemVar::makeNumber("MMEMPAGINA", Num(72))});
    // Each variable takes a 32-byte header plus its value: 2 bytes for "+" with its terminator and
    // 8 for the number, then one end byte: 32+2+32+8+1 = 75.
    ASSERT_EQ(b.size(), 32u + 2 + 32 + 8 + 1);
    // The lowercase name comes back uppercased and NUL-terminated.
    EXPECT_EQ(b.substr(0, 11), std::string("MMEMIMPWIN\0", 11));
    EXPECT_EQ(static_cast<unsigned char>(b[11]), 0xC3);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(b[17], 0);
    EXPECT_EQ(b.substr(32, 2), std::string("+\0", 2));
    EXPECT_EQ(static_cast<unsigned char>(b[34 + 11]), 0xCE);
    EXPECT_EQ(b[34 + 16], 2);  // width of "72"
    EXPECT_EQ(b[34 + 17], 0);
    EXPECT_EQ(b.back(), '\x1A');
}

TEST(MemFile, FileWithoutEndByteStillReadsAndIsFlagged) {
    std::string b = qdx::encodeMemFile(sample());
    b.pop_back();
    // Starts false so the test shows that decoding sets the flag.
    bool damaged = false;
    auto back = qdx::decodeMemFile(b, &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(back.size(), sample().size());
    // A record cut in the middle is dropped, the ones before it survive.
    back = qdx::decodeMemFile(b.substr(0, b.size() - 3), &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(back.size(), sample().size() - 1);
}

TEST(MemFile, WriteIsAtomicAndReadable) {
    // The process id keeps parallel runs from sharing a folder.
    auto dir = std::filesystem::temp_directory_path() / ("memfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / "RENMEMOR.MEM";
    ASSERT_TRUE(qdx::writeMemFile(file, sample()));
    auto back = qdx::readMemFile(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, sample());
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary left behind
    EXPECT_FALSE(qdx::readMemFile(dir / "NONE.MEM").has_value());
    std::filesystem::remove_all(dir);
}

TEST(MemFile, NamePattern) {
    // Matching ignores case, and '*' also matches an empty tail, as the next line shows.
    EXPECT_TRUE(qdx::memNameMatches("MMEM*", "mmemcolor"));
    EXPECT_TRUE(qdx::memNameMatches("MMEM*", "MMEM"));
    EXPECT_FALSE(qdx::memNameMatches("MMEM*", "MCURSOR"));
    EXPECT_TRUE(qdx::memNameMatches("M?EM*", "MXEMA"));
}

}  // namespace
