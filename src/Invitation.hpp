#pragma once

#include "Calendar.hpp"
#include "SoundClock.hpp"
#include "Stage.hpp"
#include "scenes/SceneMath.hpp"
#include "scenes/SceneText.hpp"
#include "scenes/StillScreen.hpp"

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/Graphics/Font.hpp>

#include <array>
#include <cstdint>
#include <string>

// The show object of the show phase: the intro track, the font, every text of the show and the
// timeline of scenes that runScene plays, one frame per call.
//
// Where the operations live: the constructor, with every text of the show, in Invitation.cpp (the
// places the screens draw them at are in scenes/SceneLayout.hpp); beats and
// runScene in Timeline.cpp; each scene in its own file of scenes/ (drawWordReveal in
// WordReveal.cpp, drawRefusalWords in RefusalWords.cpp, drawHelloText in HelloText.cpp,
// drawEventTitle in EventTitle.cpp, drawRasterBars in RasterBars.cpp, drawGreetings in
// Greetings.cpp, drawInfo in Info.cpp), with the arithmetic it draws by (scenes/SceneMath.hpp).
// The intro is loaded by loadIntro in AssetLoading.cpp, the whole show readied by setUpShow in
// ShowSetUp.cpp.
class Invitation : public Stage {
public:
    explicit Invitation(sf::RenderWindow* window);

    // Beats of the main track since it started, read afresh from its playing offset at every call.
    double beats() const;
    // Draws the scenes of the current state; the scenes themselves move the state on.
    void runScene();

    void drawWordReveal();
    void drawRefusalWords();
    void drawHelloText();
    void drawEventTitle();
    void drawRasterBars();
    void drawGreetings();
    void drawInfo();

    std::int16_t bpm;  // tempo of the main track, beats per minute
    sf::SoundBuffer introBuffer;
    sf::Sound intro;        // declared after its buffer: destroyed first
    SoundClock introClock;  // the intro's position, also when no device plays it
    sf::Font font;
    std::array<std::string, 4> refusalWords;
    std::string questionWord;
    std::string yesAnswer;
    std::string yesQuestion;
    std::wstring eventName;  // wide: the accented letter is one character
    std::string eventDate;
    std::string helloText;
    std::string greetingsHeading;
    std::string greetingsText;  // ten lines of handles and groups
    std::string infoHeading;
    std::wstring infoText;          // holds "%s", the slot of the countdown, once
    CountdownWords countdownWords;  // the phrase that fills the slot
    std::string creditLine;
    std::int64_t eventTime;               // Unix time of the event's start
    std::int32_t helloX;                  // canvas x of the hello line's first letter
    const Calendar* calendar;             // the countdown's clock: the system's when live
    std::array<KeptText, 3> screenTexts;  // the greetings' and the information's texts
    StillScreen stillScreen;              // the greetings and the information screen, kept
};
