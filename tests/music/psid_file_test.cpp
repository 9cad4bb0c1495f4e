// The PSID header as players read it: big-endian fields at their offsets, texts zero-padded,
// the program after the header with its load address first; and the committed tune's header.
#include "PsidFile.hpp"
#include "SidChip.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

int word(const std::vector<std::uint8_t>& file, std::size_t at)
{
    return file[at] << 8 | file[at + 1];
}

std::string text(const std::vector<std::uint8_t>& file, std::size_t at)
{
    std::string out;
    for (std::size_t i = at; i < at + music::psidTextSize && file[i] != 0; ++i)
        out += static_cast<char>(file[i]);
    return out;
}

struct HeaderCase {
    const char* name;
    music::PsidHeader header;
};

void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class PsidHeaderFields : public testing::TestWithParam<HeaderCase> {};

TEST_P(PsidHeaderFields, LieWherePlayersReadThem)
{
    const music::PsidHeader& h = GetParam().header;
    const std::vector<std::uint8_t> program = {0x00, 0x10, 0x4C, 0x06, 0x10,
                                               0x4C, 0x07, 0x10, 0x60, 0x60};
    const std::vector<std::uint8_t> file = music::psidFile(h, program);
    ASSERT_EQ(file.size(), music::psidHeaderSize + program.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PSID");
    EXPECT_EQ(word(file, 0x04), 2);
    EXPECT_EQ(word(file, 0x06), 0x7C);
    EXPECT_EQ(word(file, 0x08), 0) << "the load address must come from the program";
    EXPECT_EQ(word(file, 0x0A), h.initAddress);
    EXPECT_EQ(word(file, 0x0C), h.playAddress);
    EXPECT_EQ(word(file, 0x0E), h.songs);
    EXPECT_EQ(word(file, 0x10), h.startSong);
    EXPECT_EQ(static_cast<std::uint32_t>(word(file, 0x12)) << 16 |
                  static_cast<std::uint32_t>(word(file, 0x14)),
              h.speed);
    EXPECT_EQ(text(file, 0x16), h.name);
    EXPECT_EQ(text(file, 0x36), h.author);
    EXPECT_EQ(text(file, 0x56), h.released);
    EXPECT_EQ(word(file, 0x76), h.flags);
    for (std::size_t at = 0x78; at < 0x7C; ++at)
        EXPECT_EQ(file[at], 0) << "at offset " << at;
    EXPECT_TRUE(std::equal(program.begin(), program.end(), file.begin() + 0x7C));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, PsidHeaderFields,
    testing::Values(
        HeaderCase{"OneRasterTune",
                   {0x1000, 0x1003, 1, 1, 0, "Tune", "Someone", "1987 Group",
                    music::psidPal | music::psid6581}},
        HeaderCase{"TwoCiaSubtunes",
                   {0x1000, 0x1003, 2, 1, 0b11, "Quorel 2021 Invitation",
                    "Tesselmop, Brassfig, Ulvo", "2021 Quorel", music::psidPal | music::psid8580}},
        // Exactly 32 bytes fill the field and need no terminating zero.
        HeaderCase{"FullTexts",
                   {0xC000, 0xC003, 255, 255, 0xFFFFFFFFu, std::string(32, 'N'),
                    std::string(32, 'A'), std::string(32, 'R'), music::psidPal | music::psid8580}}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(PsidFile, RefusesATextLongerThanItsField)
{
    music::PsidHeader header;
    // One character more than the 32 that FullTexts shows to fit.
    header.author = std::string(33, 'x');
    EXPECT_THROW(music::psidFile(header, {0x00, 0x10, 0x60}), std::invalid_argument);
}

TEST(PsidFile, TheCommittedTuneHasTwoCiaSubtunesOnThePal8580)
{
    std::ifstream in(std::string(QUOREL_SOURCE_DIR) + "/assets/quorel.sid", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    ASSERT_GT(file.size(), music::psidHeaderSize + 8);
    EXPECT_EQ(word(file, 0x0E), 2);
    EXPECT_EQ(word(file, 0x10), 1);
    EXPECT_EQ(word(file, 0x14), 0b11);
    const int chip =
        music::chipModel == music::ChipModel::Mos8580 ? music::psid8580 : music::psid6581;
    EXPECT_EQ(word(file, 0x76), music::psidPal | chip)
        << "the header must name the model the tracks are rendered on";
    EXPECT_EQ(text(file, 0x36), "Tesselmop, Brassfig & Ulvo");
    EXPECT_EQ(text(file, 0x56).substr(0, 5), "2021 ");
    const int load = file[0x7C] | file[0x7D] << 8;
    EXPECT_EQ(word(file, 0x0A), load);
    EXPECT_EQ(word(file, 0x0C), load + 3);
    // Routine and both songs' data as small as the trackers' own tunes.
    EXPECT_LE(file.size() - music::psidHeaderSize, 8192u);
}

// The routine writes no I/O register but the chip's and its timer's, and names no video
// register at all (neither to write nor to read where the beam is): it leaves the screen, the
// video chip and the rest of the machine as the player set them.
TEST(ReplayRoutine, WritesOnlyTheChipAndItsTimer)
{
    std::ifstream in(std::string(QUOREL_SOURCE_DIR) + "/tools/music/replay/replay.asm");
    const std::regex constant("^\\s*(\\w+)\\s*=\\s*\\$([dD][0-9a-fA-F]{3})\\b");
    const std::regex ioLiteral("\\$[dD][0-9a-fA-F]{3}\\b");
    std::map<std::string, int> io;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = line.substr(0, line.find(';'));
        std::smatch found;
        if (std::regex_search(code, found, constant)) {
            io[found[1]] = std::stoi(found[2].str(), nullptr, 16);
            continue;
        }
        EXPECT_FALSE(std::regex_search(code, ioLiteral))
            << "replay.asm:" << number << " names an I/O address but by a constant";
    }
    const auto chip = [](int a) { return a >= 0xD400 && a <= 0xD418; };
    const auto timer = [](int a) {
        return a == 0xDC04 || a == 0xDC05 || a == 0xDC0D || a == 0xDC0E;
    };
    ASSERT_FALSE(io.empty()) << "the routine names the chip";
    for (const auto& [name, address] : io) {
        EXPECT_FALSE(address >= 0xD000 && address <= 0xD3FF) << name << " is a video register";
        EXPECT_TRUE(chip(address) || timer(address)) << name;
    }
}

}  // namespace
