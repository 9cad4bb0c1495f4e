// The soundtrack's three tools read their leading options alike: --help or -h alone (after
// --verbose, if given) prints the usage on standard output and exits 0; arguments of the wrong
// count print it on standard error and exit 2; an input that cannot be read is one line on
// standard error, exit 1, and no output file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <tuple>

namespace {

struct Tool {
    const char* name;
    const char* path;
    const char* usage;  // what its usage starts with
};

const Tool pack = {"Pack", QUOREL_PACKER, "usage: quorel-pack [--verbose] SONG LABEL OUTPUT.asm\n"};
const Tool sid = {"Sid", QUOREL_SID_TOOL, "usage: quorel-sid [--verbose] PROGRAM.prg OUTPUT.sid\n"};
const Tool render = {"Render", QUOREL_RENDERER,
                     "usage: quorel-render [--verbose] TUNE.sid SUBTUNE FRAMES"};

// What a tool answers: its exit status and how each of its two streams starts ("" for nothing,
// USAGE for the tool's usage).
struct Answer {
    int status;
    std::string out;
    std::string err;
};

const std::string scratch = std::string(QUOREL_BINARY_DIR) + "/music-tool-arguments";
const std::string absent = scratch + "/absent";  // a folder never made
const std::string folder = scratch + "/folder";  // a folder given where a file belongs

std::string textOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replaceAll(std::string& text, const std::string& word, const std::string& by)
{
    for (std::string::size_type at; (at = text.find(word)) != std::string::npos;)
        text.replace(at, word.size(), by);
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Runs the tool with `arguments` as the shell reads them, OUTPUT, ABSENT and FOLDER standing for
// the case's output file, a folder that is never made and one that is, and holds what it does to
// `expected` (where ABSENT and FOLDER stand for those folders too).
void expectAnswer(const Tool& tool, const std::string& caseName, std::string arguments,
                  Answer expected)
{
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string base = scratch + "/" + tool.name + caseName;
    const std::string output = base + ".output";
    std::remove(output.c_str());
    replaceAll(arguments, "OUTPUT", "'" + output + "'");
    replaceAll(arguments, "ABSENT", "'" + absent + "'");
    replaceAll(arguments, "FOLDER", "'" + folder + "'");
    for (std::string* stream : {&expected.out, &expected.err}) {
        replaceAll(*stream, "USAGE", tool.usage);
        replaceAll(*stream, "ABSENT", absent);
        replaceAll(*stream, "FOLDER", folder);
    }

    const int status = std::system(("'" + std::string(tool.path) + "' " + arguments + " >'" + base +
                                    ".out' 2>'" + base + ".err'")
                                       .c_str());
    const std::string out = textOf(base + ".out"), err = textOf(base + ".err");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), expected.status) << out << err;
    EXPECT_TRUE(expected.out.empty() ? out.empty() : startsWith(out, expected.out)) << out;
    EXPECT_TRUE(expected.err.empty() ? err.empty() : startsWith(err, expected.err)) << err;
    if (expected.status == 1) {
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
    }
    EXPECT_FALSE(std::ifstream(output).good()) << "an output file was left";
}

// The leading options, which every tool answers alike.
struct CommonCase {
    const char* name;
    const char* arguments;
    Answer answer;
};

const CommonCase commonCases[] = {
    {"Help", "--help", {0, "USAGE", ""}},
    {"ShortHelp", "-h", {0, "USAGE", ""}},
    {"VerboseHelp", "--verbose --help", {0, "USAGE", ""}},
    {"VerboseShortHelp", "--verbose -h", {0, "USAGE", ""}},
    {"Nothing", "", {2, "", "USAGE"}},
    {"VerboseAlone", "--verbose", {2, "", "USAGE"}},
};

void PrintTo(const Tool& tool, std::ostream* out)
{
    *out << tool.name;
}

void PrintTo(const CommonCase& c, std::ostream* out)
{
    *out << c.name;
}

class CommonOptions : public testing::TestWithParam<std::tuple<Tool, CommonCase>> {};

TEST_P(CommonOptions, AreAnsweredAsTheUsageSays)
{
    const auto& [tool, c] = GetParam();
    expectAnswer(tool, c.name, c.arguments, c.answer);
}

INSTANTIATE_TEST_SUITE_P(EachTool, CommonOptions,
                         testing::Combine(testing::Values(pack, sid, render),
                                          testing::ValuesIn(commonCases)),
                         [](const testing::TestParamInfo<CommonOptions::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// Each tool's own arguments of the wrong count or form, and an input it cannot read.
struct ToolCase {
    const char* name;
    Tool tool;
    const char* arguments;
    Answer answer;
};

void PrintTo(const ToolCase& c, std::ostream* out)
{
    *out << c.tool.name << c.name;
}

class ToolArguments : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolArguments, AreAnsweredAsTheUsageSays)
{
    const ToolCase& c = GetParam();
    expectAnswer(c.tool, c.name, c.arguments, c.answer);
}

const ToolCase toolCases[] = {
    {"HelpAndMore", pack, "--help OUTPUT", {2, "", "USAGE"}},
    {"VerboseLast", pack, "ABSENT/a.song label OUTPUT --verbose", {2, "", "USAGE"}},
    {"MissingSong",
     pack,
     "--verbose ABSENT/a.song label OUTPUT",
     {1, "", "ABSENT/a.song:0: cannot be read\n"}},
    {"FolderForSong", pack, "FOLDER label OUTPUT", {1, "", "FOLDER:0: is a folder, not a song\n"}},
    {"HelpAndMore", sid, "--help a.prg OUTPUT", {2, "", "USAGE"}},
    {"TwiceVerbose", sid, "--verbose --verbose a.prg OUTPUT", {2, "", "USAGE"}},
    {"MissingProgram",
     sid,
     "--verbose ABSENT/a.prg OUTPUT",
     {1, "", "ABSENT/a.prg: cannot be read\n"}},
    {"FolderForProgram", sid, "FOLDER OUTPUT", {1, "", "FOLDER: is a folder, not a file\n"}},
    {"HelpAndMore", render, "-h OUTPUT", {2, "", "USAGE"}},
    {"NoSubtune", render, "ABSENT/a.sid 0 100 OUTPUT", {2, "", "USAGE"}},
    {"MissingTune",
     render,
     "--verbose ABSENT/a.sid 1 100 OUTPUT",
     {1, "", "ABSENT/a.sid: cannot be read\n"}},
    {"FolderForTune", render, "FOLDER 1 100 OUTPUT", {1, "", "FOLDER: is a folder, not a file\n"}},
};

INSTANTIATE_TEST_SUITE_P(EachTool, ToolArguments, testing::ValuesIn(toolCases),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                             return std::string(info.param.tool.name) + info.param.name;
                         });

}  // namespace
