#pragma once

#include <SFML/Graphics/Color.hpp>

#include <string_view>

// The facts of the show that more than one part of the project names: the scenes, the window,
// the tools and the tests all take them from here.

// The canvas every scene draws on, in canvas units; the windowed form shows one unit per pixel.
inline constexpr unsigned canvasWidth = 800;
inline constexpr unsigned canvasHeight = 600;

// The dark blue behind the greetings and the information screen, and the rim of the logo.
inline const sf::Color greetingsBlue(0, 8, 47, 255);

// The event's opening, written once: the countdown counts down to it, and the date on the title
// screen, the information text, the .nfo and file_id.diz are written from it (EventMoment.hpp,
// scripts/release/show_facts.py). A date and time with its offset from UTC, and the offset's name.
inline constexpr std::string_view eventStart = "2021-08-14T15:00:00+02:00";
inline constexpr std::string_view eventZone = "CEST";

// The title of the window, in both phases.
inline constexpr std::string_view windowTitle = "QUOREL 2021 INVITATION";

// The event's web page: the information screen names it and F opens it.
inline constexpr std::string_view webPageAddress = "https://quorel.example";
