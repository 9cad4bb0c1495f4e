#pragma once

#include <string_view>

// The event's web page, opened with the desktop's URL opener; the information screen names the
// same address.
inline constexpr char webPageCommand[] = "xdg-open https://quorel.example";

// The address alone, for desktops that take an address rather than a command (Windows).
inline constexpr std::string_view webPageOpener = "xdg-open ";
inline constexpr std::string_view webPageAddress =
    std::string_view(webPageCommand).substr(webPageOpener.size());
static_assert(std::string_view(webPageCommand).substr(0, webPageOpener.size()) == webPageOpener,
              "the web page command starts with the opener's name");

// Opens the web page in the desktop's browser and returns once the desktop has taken it: on
// Linux the command runs through the shell and this waits for it; on Windows the shell's
// "open" verb starts the browser. False when the opener could not be run or reported failure.
bool openWebPage();
