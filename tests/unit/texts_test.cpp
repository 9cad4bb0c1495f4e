// The show's texts: each line fits the canvas where its screen draws it, the shapes the screens
// rely on, and the web page they name.
#include "EmbeddedBlob.hpp"
#include "Invitation.hpp"
#include "Prompt.hpp"
#include "ShowConstants.hpp"
#include "scenes/SceneLayout.hpp"
#include "scenes/SceneMath.hpp"
#include "window/WebPage.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

// Measures the show's texts with the embedded font and checks that they fit where their screens
// draw them. placementsOf pairs each text with its place and vertical band, linesOf cuts it into
// lines, and rightEdge adds up ShowFont's advances to find where a line ends. Further tests pin
// the shapes other code relies on: plain ASCII, the greetings' separators, the single countdown
// slot and the web address. The fixture builds a new Invitation for each test, so no change
// carries over.
template <typename Text>
std::vector<Text> linesOf(const Text& text)
{
    std::vector<Text> lines;
    typename Text::size_type start = 0;
    for (;;) {
        const typename Text::size_type end = text.find('\n', start);
        // On the last line end is npos, and the oversized count is clamped by substr to the rest
        // of the text. A closing newline therefore yields one more, empty line, and an empty text
        // yields a single empty line.
        lines.push_back(text.substr(start, end - start));
        if (end == Text::npos)
            return lines;
        start = end + 1;
    }
}

// Splits at exactly two spaces and tidies nothing: three spaces leave the next entry starting with
// a space and four produce an empty entry, which is how the greetings test detects bad spacing.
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

// An ASCII text widened character by character, as the default locale turns it into code points.
std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

bool isPlainAscii(const std::string& text)
{
    // Rejects control characters too, newline included, so texts of several lines have to be split
    // first. Bytes above 0x7f fail whether char is signed or not: they are either negative or too
    // large.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// The embedded font measured as the graphics library lays text out with it: glyphs loaded at a
// pixel size with the autohinter, advances and line spacing in whole pixels of the canvas.
class ShowFont {
public:
    ShowFont()
    {
        FT_Init_FreeType(&library);
        // FreeType reads the font in place instead of copying it, so the bytes must outlive the
        // face. On failure face stays null, which the fit test asserts against.
        FT_New_Memory_Face(library, fontAsset.bytes, static_cast<FT_Long>(fontAsset.size), 0,
                           &face);
    }
    ~ShowFont()
    {
        // The face goes first: closing the library also destroys its faces and would leave this
        // handle dangling.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would hold the same handles and release them a second time.
    ShowFont(const ShowFont&) = delete;
    ShowFont& operator=(const ShowFont&) = delete;

    float advance(wchar_t character, unsigned size) const
    {
        // The face keeps one current size, so each measurement sets its own first and calls with
        // different sizes can be mixed freely.
        FT_Set_Pixel_Sizes(face, 0, size);
        if (FT_Load_Char(face, static_cast<FT_ULong>(character),
                         FT_LOAD_TARGET_NORMAL | FT_LOAD_FORCE_AUTOHINT) != 0)
            return 0.0f;
        // FreeType gives metrics in 64ths of a pixel: 1152 means 18 pixels.
        return static_cast<float>(face->glyph->metrics.horiAdvance) / 64.0f;
    }
    float lineSpacing(unsigned size) const
    {
        FT_Set_Pixel_Sizes(face, 0, size);
        return static_cast<float>(face->size->metrics.height) / 64.0f;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// A text where its screen draws it, and the band of canvas y its lines must stay within.
struct Placement {
    const char* what;
    std::wstring text;
    TextPlace place;
    // The height check measures down from top, not from place.y; the two differ for the answer and
    // its echo.
    float top, bottom;
};

// Every text of the prompt and the show but the hello line, which crawls across the canvas on
// purpose, at the places the screens draw them.
std::vector<Placement> placementsOf(const Prompt& prompt, const Invitation& show)
{
    constexpr float top = 0.0f;  // the answer rises from its resting row towards the top
    std::vector<Placement> placements = {
        {"prompt's question", wide(prompt.question), promptQuestionPlace, promptQuestionPlace.y,
         promptYesPlace.y},
        {"prompt's yes", wide(prompt.yesLine), promptYesPlace, promptYesPlace.y, promptNoPlace.y},
        {"prompt's no", wide(prompt.noLine), promptNoPlace, promptNoPlace.y, canvasHeight},
        {"question word", wide(show.questionWord), questionPlace, questionPlace.y, canvasHeight},
        {"answer", wide(show.yesAnswer), answerPlace, top, canvasHeight},
        {"answer's echo", wide(show.yesQuestion), answerPlace, top, canvasHeight},
        {"event name", show.eventName, namePlace, namePlace.y, canvasHeight},
        {"event date", wide(show.eventDate), datePlace, datePlace.y, canvasHeight},
        {"greetings heading", wide(show.greetingsHeading), greetingsHeadingPlace,
         greetingsHeadingPlace.y, greetingsPlace.y},
        {"greetings", wide(show.greetingsText), greetingsPlace, greetingsPlace.y, canvasHeight},
        {"information heading", wide(show.infoHeading), infoHeadingPlace, infoHeadingPlace.y,
         infoPlace.y},
        // The longest countdown a clock after 1970 gives; the text must end above the credit line.
        {"information",
         withCountdown(show.infoText, countdownPhrase(show.eventTime, show.countdownWords)),
         infoPlace, infoPlace.y, creditPlace.y},
        {"information once past",
         withCountdown(show.infoText, countdownPhrase(0, show.countdownWords)), infoPlace,
         infoPlace.y, creditPlace.y},
        {"credit line", wide(show.creditLine), creditPlace, creditPlace.y, canvasHeight},
    };
    for (std::size_t bar = 0; bar < show.refusalWords.size(); ++bar) {
        TextPlace row = refusalPlace;
        row.y += refusalRowStep * static_cast<float>(bar);
        placements.push_back(
            {"refusal word", wide(show.refusalWords[bar]), row, row.y, canvasHeight});
    }
    return placements;
}

// The canvas x at which a line's last character ends.
float rightEdge(const ShowFont& font, const TextPlace& place, const std::wstring& line)
{
    // Needed before the cell formula: size() - 1 would wrap around on an empty line, and back()
    // would have no character.
    if (line.empty())
        return place.x;
    // With a positive pitch, characters start at fixed steps and only the last one's own width
    // counts: three characters from x 100 at pitch 25, the last 18 wide, end at 100 + 50 + 18 =
    // 168. Otherwise the advances are summed.
    if (place.pitch > 0.0f)
        return place.x + place.pitch * static_cast<float>(line.size() - 1) +
               font.advance(line.back(), place.size);
    float x = place.x;
    for (wchar_t character : line)
        x += font.advance(character, place.size);
    return x;
}

class ShowTexts : public testing::Test {
protected:
    Prompt prompt{nullptr};  // the texts need no window
    Invitation show{nullptr};
};

TEST_F(ShowTexts, EveryLineFitsTheCanvasWhereItsScreenDrawsIt)
{
    const ShowFont font;
    ASSERT_NE(font.face, nullptr);
    for (const Placement& placement : placementsOf(prompt, show)) {
        const std::vector<std::wstring> lines = linesOf(placement.text);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const float right = rightEdge(font, placement.place, lines[n]);
            EXPECT_LE(right, canvasWidth) << placement.what << ", line " << n + 1 << " at size "
                                          << placement.place.size << " ends at x " << right;
        }
        const float bottom = placement.top + font.lineSpacing(placement.place.size) *
                                                 static_cast<float>(lines.size());
        EXPECT_LE(bottom, placement.bottom)
            << placement.what << ": " << lines.size() << " lines at size " << placement.place.size
            << " reach down to y " << bottom;
    }
}

// The rule itself must see an overflow: one character more than fits, in each kind of placement.
TEST_F(ShowTexts, FitRuleSeesALineOneCharacterTooLong)
{
    const ShowFont font;
    const float advance20 = font.advance(L'W', 20);
    const float advance30 = font.advance(L'W', 30);
    // A zero advance means the glyph did not load, and the count below divides by this one.
    ASSERT_GT(advance20, 0.0f);
    ASSERT_GT(advance30, 0.0f);

    const TextPlace whole{20, 50.0f, 0.0f, drawnWhole};
    // The cast rounds down to whole characters. On an 800-pixel canvas with an advance of 18, 750
    // / 18 gives 41: those end at 788, and one more would end at 806.
    const std::size_t fitsWhole = static_cast<std::size_t>((canvasWidth - whole.x) / advance20);
    EXPECT_LE(rightEdge(font, whole, std::wstring(fitsWhole, L'W')), canvasWidth);
    EXPECT_GT(rightEdge(font, whole, std::wstring(fitsWhole + 1, L'W')), canvasWidth);

    const TextPlace cells{30, 100.0f, 0.0f, cellPitch};
    // Only the last character needs its full advance, so that is taken off before counting
    // pitches, and the first cell, at pitch 0, is added back. With pitch 20 and advance 24, 676 /
    // 20 gives 33, so 34 cells, ending at 784.
    const std::size_t fitsCells =
        static_cast<std::size_t>((canvasWidth - cells.x - advance30) / cells.pitch) + 1;
    EXPECT_LE(rightEdge(font, cells, std::wstring(fitsCells, L'W')), canvasWidth);
    EXPECT_GT(rightEdge(font, cells, std::wstring(fitsCells + 1, L'W')), canvasWidth);
}

TEST_F(ShowTexts, NarrowTextsArePlainAscii)
{
    std::vector<std::string> narrow = {show.questionWord,     show.yesAnswer,   show.yesQuestion,
                                       show.eventDate,        show.helloText,   show.creditLine,
                                       show.greetingsHeading, show.infoHeading, prompt.question,
                                       prompt.yesLine,        prompt.noLine};
    narrow.insert(narrow.end(), show.refusalWords.begin(), show.refusalWords.end());
    for (const std::string& line : linesOf(show.greetingsText))
        narrow.push_back(line);
    for (const std::string& text : narrow)
        EXPECT_TRUE(isPlainAscii(text))
            << "through the default locale only ASCII is safe: " << text;
}

TEST_F(ShowTexts, GreetingsAreTenLinesOfEntriesTwoSpacesApart)
{
    // A closing newline would count as an eleventh, empty line.
    EXPECT_NE(show.greetingsText.back(), '\n');
    const std::vector<std::string> lines = linesOf(show.greetingsText);
    ASSERT_EQ(lines.size(), 10u);
    int entryCount = 0;
    int withGroup = 0;
    int withSeveralGroups = 0;
    for (const std::string& line : lines) {
        for (const std::string& entry : entriesOf(line)) {
            ++entryCount;
            // The empty test comes first because front() and back() need at least one character.
            EXPECT_FALSE(entry.empty() || entry.front() == ' ' || entry.back() == ' ')
                << "entries are separated by exactly two spaces: \"" << entry << "\"";
            EXPECT_EQ(entry.find("  "), std::string::npos) << entry;
            const std::string::size_type slash = entry.find('/');
            withGroup += slash != std::string::npos;
            // The form is a handle, a slash, then groups joined by ^. A ^ without a slash fails
            // both checks, since no position is greater than npos.
            if (entry.find('^') != std::string::npos) {
                EXPECT_NE(slash, std::string::npos) << "groups follow a handle: " << entry;
                EXPECT_GT(entry.find('^'), slash) << entry;
                ++withSeveralGroups;
            }
        }
    }
    // These totals pin the current greetings, so adding or removing an entry means changing them
    // too.
    EXPECT_EQ(entryCount, 30);
    EXPECT_EQ(withGroup, 19);
    EXPECT_GT(withSeveralGroups, 0);
}

TEST_F(ShowTexts, InformationNamesTheWebPageThatFOpens)
{
    EXPECT_EQ(webPageCommand(), "xdg-open https://quorel.example");
    const std::string address(webPageAddress);

    const std::vector<std::wstring> lines = linesOf(show.infoText);
    // Guards the fixed indexes below, the highest of which is 11.
    ASSERT_EQ(lines.size(), 13u);
    // The information text spells the address out itself; comparing it with webPageAddress keeps
    // the page shown and the page opened the same.
    EXPECT_EQ(lines[11], L"   More information at " + std::wstring(address.begin(), address.end()));
    EXPECT_EQ(lines[2], L"  (%s)");
    EXPECT_EQ(lines[0], L"Qu\u00f3rel - The No-Compo Pandemic Special");
    EXPECT_EQ(lines[7], L"  (make up your own compo\u2122!)");
    EXPECT_NE(show.infoText.back(), L'\n');
    const std::wstring::size_type slot = show.infoText.find(L"%s");
    ASSERT_NE(slot, std::wstring::npos);
    // withCountdown fills only the first slot, so a second one would appear on screen as a literal
    // %s.
    EXPECT_EQ(show.infoText.find(L"%s", slot + 1), std::wstring::npos);
}

// Unix time of a date and time in a zone that lies offsetMinutes east of UTC, by the C library.
std::int64_t unixTime(const std::string& date, const std::string& time, int offsetMinutes)
{
    std::tm fields{};
    fields.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    fields.tm_mday = std::stoi(date.substr(8, 2));
    fields.tm_hour = std::stoi(time.substr(0, 2));
    fields.tm_min = std::stoi(time.substr(3, 2));
    fields.tm_sec = time.size() > 5 ? std::stoi(time.substr(6, 2)) : 0;
    return static_cast<std::int64_t>(timegm(&fields)) - offsetMinutes * 60;
}

// The date the title scene types, the opening the information screen states and the moment the
// countdown counts to are one moment, and the moment the show's constants give: a countdown moved
// without its texts, or the other way round, fails here. The .nfo and file_id.diz are checked
// against the same constants by tests/release/check_event_moment.py.
TEST_F(ShowTexts, DateOnScreenOpeningAndCountdownAreOneMoment)
{
    const std::string start(eventStart);
    const std::regex moment(R"((\d{4}-\d\d-\d\d)T(\d\d:\d\d:\d\d)([+-])(\d\d):(\d\d))");
    std::smatch given;
    ASSERT_TRUE(std::regex_match(start, given, moment)) << start;
    const int offset =
        (given[3] == "-" ? -1 : 1) * (std::stoi(given[4]) * 60 + std::stoi(given[5]));
    EXPECT_EQ(show.eventTime, unixTime(given[1], given[2], offset)) << "the countdown's target";

    std::smatch date;
    ASSERT_TRUE(std::regex_match(show.eventDate, date,
                                 std::regex(R"((\d{4}-\d\d-\d\d) @ (\d\d:\d\d) (\w+))")))
        << show.eventDate;
    EXPECT_EQ(unixTime(date[1], date[2], offset), show.eventTime) << "the date on screen";
    EXPECT_EQ(date[3], std::string(eventZone));

    const std::wstring opening = linesOf(show.infoText)[1];
    const std::string openingLine(opening.begin(), opening.end());
    std::smatch stated;
    ASSERT_TRUE(std::regex_match(
        openingLine, stated,
        std::regex(R"(Opening event: (\d{4}-\d\d-\d\d) at (\d\d:\d\d) (\w+) \(UTC([+-]\d+)\))")))
        << openingLine;
    EXPECT_EQ(unixTime(stated[1], stated[2], std::stoi(stated[4]) * 60), show.eventTime)
        << "the information screen's opening";
    EXPECT_EQ(stated[3], date[3]);
}

TEST_F(ShowTexts, HelloLineEndsInACryForHelp)
{
    EXPECT_EQ(show.helloText.size(), 282u);
    EXPECT_EQ(show.helloText.find('\n'), std::string::npos);
    EXPECT_EQ(show.helloText.substr(show.helloText.size() - 9), "SEND HELP");
}

TEST_F(ShowTexts, ANewShowStartsAtTheFirstStateOnBlack)
{
    EXPECT_EQ(show.scene, stateStart);
    EXPECT_EQ(show.clearColor, sf::Color(0, 0, 0, 255));
    // This is the canvas's right edge, from which the crawl moves the line leftwards.
    EXPECT_EQ(show.helloX, 800);
    EXPECT_EQ(show.eventName.size(), 6u);
}

}  // namespace
