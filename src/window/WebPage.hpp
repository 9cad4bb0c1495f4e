#pragma once

// The event's web page, opened with the desktop's URL opener; the information screen names the
// same address.
inline constexpr char webPageCommand[] = "xdg-open https://quorel.example";
