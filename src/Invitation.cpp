#include "Invitation.hpp"

#include "EventMoment.hpp"
#include "ShowConstants.hpp"
#include "ShowTiming.hpp"

namespace {

// The address and the opening's text are plain ASCII, so widening each character is the whole
// conversion.
std::wstring wide(std::string_view ascii)
{
    // Each char becomes one wchar_t with no decoding, so a UTF-8 accented letter, two bytes long,
    // would come out as two wrong characters.
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

Invitation::Invitation(sf::RenderWindow* window)
    : Stage(window), bpm(mainTempo), introBuffer(), intro(), introClock(),
      font(), refusalWords{"Nein", "Nope", "Nahh", "Neee"}, questionWord("Brint?"),
      yesAnswer("Ja."), yesQuestion("Ja?"), eventName(L"Qu\u00f3rel"), eventDate(eventDateText()),
      helloText("Hello there! There was no invitation made for the online-only brint 2021 so Pemmi "
                "told me to just make one. Well, the result is this! Sounds like a C64, right? "
                "Actually, the Commodore that I created this on is OH GOD WHAT IS HAPPENING OH NO "
                "THIS WASN'T SUPPOSED TO DO THIS SEND HELP"),
      greetingsHeading("GREETINGS"),
      // Invented handles and groups; each line ends inside the canvas at character size 20.
      greetingsText("Plumvex/Grub  Orrin  Tadwick  Zerble  Quim  Harl/Nod\n"
                    "Brassfig/Tin Owl Parlour  Ulvo/Kettlecrew  Marrow Pipp\n"
                    "Velda Sprocket/Pebble Foundry  Wimble/Moth^Grub  Gorsey\n"
                    "Tesselmop/Quiet Anvil^Cobalt Teapot  Fen/Ova  Oddwhistle\n"
                    "Snibbet/Rustic Modem  Crumhorn  Yarrowbee  Plink/Ova\n"
                    "Dorsey Vane/Nimbus Porridge  Elkmire/Grog  Zop\n"
                    "Hobnail Jenks/Velvet Spanner^Tin Owl  Mossbrook\n"
                    "Quillet/Lantern Moth Society  Rindle/Kettlecrew\n"
                    "Pargeter/Soggy Biscuit Union  Thimblewick/Ova\n"
                    "Nettle Rook/Cobalt Teapot  Bergamot/Grog"),
      infoHeading("YOU ARE INVITED"),
      infoText(L"Qu\u00f3rel - The No-Compo Pandemic Special\n"
               L"Opening event: " +
               wide(eventOpeningText()) +
               L"\n"
               L"  (%s)\n"
               L"\n"
               L"- \"no rules\" GRAPHICS COMPO\n"
               L"  (use any tool you want!)\n"
               L"- \"no rules\" REALTIME/ANIMATION COMPOS\n"
               L"  (make up your own compo\u2122!)\n"
               L"- BREAKBEATS IN THE MIX WITH QUENTAX\n"
               L"  (a real dj might consider playing your 125-140 bpm tracks!)\n"
               L"\n"
               L"   More information at " +
               wide(webPageAddress) +
               L"\n"
               L"   Press F to visit the website!"),
      countdownWords{L"that's in ", L" seconds!", L"that's in the past!"},
      creditLine("Invitation by Tesselmop, Brassfig, Ulvo"), eventTime(eventUnixTime),
      helloX(canvasWidth),  // the right edge of the canvas
      calendar(&systemCalendar())
{
}
