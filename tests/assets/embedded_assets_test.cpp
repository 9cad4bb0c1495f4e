// Every EmbeddedBlob holds its file in assets/, byte for byte.
#include "EmbeddedBlob.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readAsset(const std::string& name)
{
    // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
    // vector, which the test turns into a failure of its own.
    std::ifstream file(std::string(QUOREL_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct BlobCase {
    const char* fileName;
    const EmbeddedBlob* blob;
};

void PrintTo(const BlobCase& blobCase, std::ostream* out)
{
    *out << blobCase.fileName;
}

class EmbeddedAsset : public testing::TestWithParam<BlobCase> {};

TEST_P(EmbeddedAsset, MatchesItsFileByteForByte)
{
    const std::vector<unsigned char> expected = readAsset(GetParam().fileName);
    ASSERT_FALSE(expected.empty()) << "assets/" << GetParam().fileName << " is missing or empty";
    const EmbeddedBlob& blob = *GetParam().blob;
    // Fatal on a mismatch, so the comparison below deals only with content.
    ASSERT_EQ(blob.size, expected.size());
    const std::vector<unsigned char> embedded(blob.bytes, blob.bytes + blob.size);
    // Compared inside EXPECT_TRUE so that a failure does not print both vectors.
    EXPECT_TRUE(embedded == expected) << "the embedded bytes differ from the file";
}

INSTANTIATE_TEST_SUITE_P(AllFour, EmbeddedAsset,
                         testing::Values(BlobCase{"font.ttf", &fontAsset},
                                         BlobCase{"intro.flac", &introAsset},
                                         BlobCase{"music.flac", &musicAsset},
                                         BlobCase{"logo.png", &logoAsset}),
                         [](const testing::TestParamInfo<BlobCase>& info) {
                             std::string name = info.param.fileName;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
