// The font's generator: it rebuilds the committed font byte for byte, and turns away a
// malformed glyph source with the place of the fault and without writing a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// These constants are initialised from top to bottom, and later ones in this file are built from
// earlier ones, so their order matters.
const fs::path sourceDir = QUOREL_SOURCE_DIR;
const fs::path glyphSource = sourceDir / "tools/font/glyphs.txt";
const std::string python = "/usr/bin/python3";  // the interpreter that has fontTools

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as "", so callers that need content check for it.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // generator starts.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the generator; returns its exit status, with its standard output and error in `messages`.
int buildFont(const fs::path& source, const fs::path& output, const fs::path& messages)
{
    // Standard output is redirected first and standard error then joined to it, which puts both in
    // the one file.
    const std::string command = python + " " + (sourceDir / "tools/font/build_font.py").string() +
                                " " + source.string() + " " + output.string() + " >" +
                                messages.string() + " 2>&1";
    const int status = std::system(command.c_str());
    // -1 stands for a run that did not exit normally, such as one ended by a signal; it matches
    // neither status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path freshFolder(const std::string& name)
{
    // Emptied first, so that a file from an earlier run cannot pass for output of this one.
    const fs::path folder = fs::path(QUOREL_BINARY_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(FontSource, RegeneratesTheCommittedFontByteForByte)
{
    const fs::path folder = freshFolder("font-regenerated");
    const fs::path output = folder / "font.ttf";
    ASSERT_EQ(buildFont(glyphSource, output, folder / "messages.txt"), 0)
        << readFile(folder / "messages.txt");
    const std::string rebuilt = readFile(output);
    const std::string committed = readFile(sourceDir / "assets/font.ttf");
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(rebuilt == committed)
        << "assets/font.ttf is not what tools/font/glyphs.txt makes; run make assets";
    EXPECT_EQ(readFile(folder / "messages.txt"), "") << "a build that works prints nothing";
}

const std::string blankRow = "........\n";  // a cell is 8 columns by 12 rows
std::string cell(const std::string& litRow = "..####..\n")
{
    std::string rows;
    for (int row = 0; row < 12; ++row)
        rows += row == 6 ? litRow : blankRow;
    return rows;
}

// The real source with one line taken out.
std::string realSourceWithout(const std::string& line)
{
    std::string text = readFile(glyphSource);
    const std::size_t at = text.find(line + "\n");
    // The newline goes with the line, so no blank line stays behind. If the line is not found the
    // text comes back whole, and the case that relies on the gap then fails.
    return at == std::string::npos ? text : text.erase(at, line.size() + 1);
}

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The name serves as folder name, source file name and, with its hyphens replaced, test name, so
// it must be unique among the cases.
struct BadSource {
    const char* name;
    std::string text;
    std::string message;  // expected after "NAME.txt:"
};

void PrintTo(const BadSource& bad, std::ostream* out)
{
    *out << bad.name;
}

class FontSourceRejects : public ::testing::TestWithParam<BadSource> {};

TEST_P(FontSourceRejects, NamingFileLineAndProblemAndWritingNothing)
{
    const BadSource& bad = GetParam();
    // A folder for each case keeps the cases from seeing each other's files.
    const fs::path folder = freshFolder(std::string("font-bad-") + bad.name);
    const fs::path source = folder / (std::string(bad.name) + ".txt");
    const fs::path output = folder / "font.ttf";
    writeFile(source, bad.text);

    // Exactly 1, not just any failure: a shell that cannot find the interpreter gives 127.
    EXPECT_EQ(buildFont(source, output, folder / "messages.txt"), 1);
    const std::string messages = readFile(folder / "messages.txt");
    EXPECT_NE(messages.find(source.string() + ":" + bad.message), std::string::npos) << messages;
    std::string leftOver;
    // Looks at everything in the folder, not just font.ttf, so a temporary file under another name
    // is caught as well.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path() != source && entry.path().filename() != "messages.txt")
            leftOver += entry.path().filename().string() + " ";
    EXPECT_EQ(leftOver, "") << "no output, not even a partial one";
}

// This character takes a single line in the source, so removing that line leaves every other
// definition whole. The fault is expected on the last line of the shortened text, hence the line
// count in its message.
const std::string withoutOAcute = realSourceWithout("glyph U+00F3 = U+006F + acute");

INSTANTIATE_TEST_SUITE_P(
    Faults, FontSourceRejects,
    ::testing::Values(
        BadSource{"narrow-row", "glyph .notdef\n" + cell("..###..\n"),
                  "8: row has 7 columns, a cell is 8 wide"},
        BadSource{"wide-row", "# a comment\n\nglyph .notdef\n" + cell("..####...\n"),
                  "10: row has 9 columns, a cell is 8 wide"},
        BadSource{"narrow-fine-row", "glyph .notdef\n" + cell() + "glyph U+2122 fine\n" + blankRow,
                  "15: row has 8 columns, a cell is 16 wide"},
        BadSource{"short-cell", "glyph U+0041\n" + blankRow + blankRow + "glyph U+0042\n",
                  "1: this cell has 2 rows, a cell has 12"},
        BadSource{"stray-character", "glyph .notdef\n" + cell("..#o#...\n"),
                  "8: row holds characters other than '#' and '.'"},
        BadSource{"uncovered-code-point", "glyph .notdef\n" + cell() + "glyph U+0100\n" + cell(),
                  "14: U+0100 is not one of the characters this font covers"},
        BadSource{"not-a-code-point", "glyph .notdef\n" + cell() + "glyph A\n" + cell(),
                  "14: 'A' is not a code point of the form U+XXXX"},
        BadSource{"duplicate-code-point",
                  "glyph .notdef\n" + cell() + "glyph U+0041\n" + cell() + "glyph U+0041\n" +
                      cell(),
                  "27: U+0041 (A) is defined twice (first on line 14)"},
        BadSource{"unknown-mark",
                  "glyph .notdef\n" + cell() + "glyph U+0041\n" + cell() +
                      "glyph U+00C1 = U+0041 + acutely\n",
                  "27: unknown mark acutely"},
        BadSource{"missing-character", withoutOAcute,
                  std::to_string(lineCount(withoutOAcute)) + ": missing glyphs for U+00F3"}),
    [](const ::testing::TestParamInfo<BadSource>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

}  // namespace
