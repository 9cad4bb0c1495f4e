// The show's texts: the shapes the screens' layouts rely on, and the web page they name.
#include "Invitation.hpp"
#include "window/WebPage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename Text>
std::vector<Text> linesOf(const Text& text)
{
    std::vector<Text> lines;
    typename Text::size_type start = 0;
    for (;;) {
        const typename Text::size_type end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == Text::npos)
            return lines;
        start = end + 1;
    }
}

std::vector<std::string> entriesOf(const std::string& line)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = line.find("  ", start);
        entries.push_back(line.substr(start, end - start));
        if (end == std::string::npos)
            return entries;
        start = end + 2;
    }
}

class ShowTexts : public testing::Test {
protected:
    Invitation show{nullptr};  // the texts need no window
};

TEST_F(ShowTexts, GreetingsHaveTheirTenLines)
{
    struct Line { std::size_t characters, entries; };
    const Line expected[] = {{52, 6}, {54, 3}, {55, 3}, {56, 3}, {52, 4},
                             {46, 3}, {47, 2}, {47, 2}, {45, 2}, {40, 2}};
    EXPECT_EQ(show.greetingsText.size(), 503u);
    const std::vector<std::string> lines = linesOf(show.greetingsText);
    ASSERT_EQ(lines.size(), 10u);
    int withGroup = 0;
    int withSeveralGroups = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        EXPECT_EQ(line.size(), expected[n].characters) << "line " << n + 1 << ": " << line;
        const std::vector<std::string> entries = entriesOf(line);
        EXPECT_EQ(entries.size(), expected[n].entries) << "line " << n + 1 << ": " << line;
        for (const std::string& entry : entries) {
            EXPECT_FALSE(entry.empty() || entry.front() == ' ' || entry.back() == ' ')
                << "entries are separated by exactly two spaces: \"" << entry << "\"";
            EXPECT_EQ(entry.find("  "), std::string::npos) << entry;
            const std::string::size_type slash = entry.find('/');
            withGroup += slash != std::string::npos;
            if (entry.find('^') != std::string::npos) {
                EXPECT_NE(slash, std::string::npos) << "groups follow a handle: " << entry;
                EXPECT_GT(entry.find('^'), slash) << entry;
                ++withSeveralGroups;
            }
        }
        EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                [](char c) { return c >= 0x20 && c < 0x7f; })) << line;
    }
    EXPECT_EQ(withGroup, 19);
    EXPECT_GT(withSeveralGroups, 0);
}

TEST_F(ShowTexts, CreditLineFitsUnderTheInformation)
{
    EXPECT_EQ(show.creditLine.size(), 39u);
    EXPECT_TRUE(std::all_of(show.creditLine.begin(), show.creditLine.end(),
                            [](char c) { return c >= 0x20 && c < 0x7f; }));
}

TEST_F(ShowTexts, InformationNamesTheWebPageThatFOpens)
{
    const std::string command = webPageCommand;
    const std::string opener = "xdg-open ";
    ASSERT_EQ(command.compare(0, opener.size(), opener), 0);
    const std::string address = command.substr(opener.size());
    EXPECT_EQ(address, "https://quorel.example");

    const std::vector<std::wstring> lines = linesOf(show.infoText);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[11], L"   More information at " + std::wstring(address.begin(), address.end()));
    EXPECT_EQ(lines[2], L"  (%s)");
    EXPECT_EQ(lines[0], L"Qu\u00f3rel - The No-Compo Pandemic Special");
    EXPECT_EQ(lines[7], L"  (make up your own compo\u2122!)");
    EXPECT_EQ(lines[9].size(), 61u);  // the longest line
    for (const std::wstring& line : lines)
        EXPECT_LE(line.size(), 61u);
    EXPECT_NE(show.infoText.back(), L'\n');
    const std::wstring::size_type slot = show.infoText.find(L"%s");
    ASSERT_NE(slot, std::wstring::npos);
    EXPECT_EQ(show.infoText.find(L"%s", slot + 1), std::wstring::npos);
}

TEST_F(ShowTexts, HelloLineEndsInACryForHelp)
{
    EXPECT_EQ(show.helloText.size(), 282u);
    EXPECT_EQ(show.helloText.find('\n'), std::string::npos);
    EXPECT_EQ(show.helloText.substr(show.helloText.size() - 9), "SEND HELP");
}

TEST_F(ShowTexts, ANewShowStartsAtTheFirstStateOnBlack)
{
    EXPECT_EQ(show.scene, 1);
    EXPECT_EQ(show.clearColor, sf::Color(0, 0, 0, 255));
    EXPECT_EQ(show.helloX, 800);
    EXPECT_EQ(show.eventName.size(), 6u);
}

}  // namespace
