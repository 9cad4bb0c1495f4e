// The logo: a 512 x 512 RGBA PNG with transparent and opaque pixels, reproducible from its recipe.
#include "EmbeddedBlob.hpp"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Checks the embedded logo from three sides: its raw PNG header and decoded alpha values, its
// equality with a picture newly drawn by the logo tool, and the tool's refusal of a bad recipe.
// The last two tests run the tool through the shell and judge it by exit status and the files it
// leaves. Each works under its own names in the build directory.
TEST(Logo, IsA512SquareRgbaPngWithTransparentAndOpaquePixels)
{
    // The PNG header itself: width and height, then bit depth 8, colour type 6, no interlace.
    ASSERT_GT(logoAsset.size, 33u);
    // An 8-byte signature, a 4-byte chunk length and a 4-byte chunk type come first, so the width
    // starts at byte 16 and the interlace byte is 16 + 12 = 28, within the 33 bytes asserted
    // above.
    const unsigned char* header = logoAsset.bytes + 16;
    EXPECT_EQ((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3], 512);
    EXPECT_EQ((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7], 512);
    EXPECT_EQ(header[8], 8) << "bit depth";
    EXPECT_EQ(header[9], 6) << "colour type";
    EXPECT_EQ(header[12], 0) << "interlace method";
    EXPECT_LT(logoAsset.size, 64u * 1024u);

    sf::Image logo;
    ASSERT_TRUE(logo.loadFromMemory(logoAsset.bytes, logoAsset.size));
    ASSERT_EQ(logo.getSize(), sf::Vector2u(512, 512));
    unsigned transparent = 0, opaque = 0;
    for (unsigned y = 0; y < 512; ++y)
        for (unsigned x = 0; x < 512; ++x) {
            const sf::Uint8 alpha = logo.getPixel(x, y).a;
            // Each comparison adds 0 or 1; a pixel with alpha 128 enters neither count and leaves
            // the sum below 262144.
            transparent += alpha == 0;
            opaque += alpha == 255;
        }
    EXPECT_GT(transparent, 0u);
    EXPECT_GT(opaque, 0u);
    EXPECT_EQ(transparent + opaque, 512u * 512u) << "flat colours only, no half-transparent pixels";
}

TEST(Logo, RegeneratesToTheCommittedPixels)
{
    const std::filesystem::path output =
        std::filesystem::path(QUOREL_BINARY_DIR) / "logo-regenerated.png";
    std::filesystem::remove(output);
    const std::string command = std::string(QUOREL_LOGO_TOOL) + " " + QUOREL_SOURCE_DIR +
                                "/tools/logo/logo.txt " + output.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    sf::Image regenerated, committed;
    ASSERT_TRUE(regenerated.loadFromFile(output.string()));
    ASSERT_TRUE(committed.loadFromMemory(logoAsset.bytes, logoAsset.size));
    ASSERT_EQ(regenerated.getSize(), committed.getSize());
    const std::size_t byteCount = 4u * committed.getSize().x * committed.getSize().y;
    EXPECT_TRUE(std::equal(committed.getPixelsPtr(), committed.getPixelsPtr() + byteCount,
                           regenerated.getPixelsPtr()))
        << "assets/logo.png is not what tools/logo/logo.txt makes; run make assets";
}

TEST(Logo, MalformedRecipeIsRejectedWithItsLineAndNoOutput)
{
    const std::filesystem::path folder = std::filesystem::path(QUOREL_BINARY_DIR) / "logo-bad";
    std::filesystem::create_directories(folder);
    const std::filesystem::path recipe = folder / "short-row.txt";
    const std::filesystem::path output = folder / "logo.png";
    std::filesystem::remove(output);
    {
        std::FILE* file = std::fopen(recipe.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("# a comment\n................\n.......\n", file);
        std::fclose(file);
    }
    const std::filesystem::path messages = folder / "messages.txt";
    const std::string command = std::string(QUOREL_LOGO_TOOL) + " " + recipe.string() + " " +
                                output.string() + " 2>" + messages.string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(output));
    std::FILE* file = std::fopen(messages.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[256] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    ASSERT_TRUE(read) << "the logo tool wrote no message";
    EXPECT_NE(std::string(text).find("short-row.txt:3: row has 7 cells"), std::string::npos)
        << text;
}

}  // namespace
