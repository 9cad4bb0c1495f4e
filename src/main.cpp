// The Quórel invitation: asks "Fullscreen?", then plays the show in the chosen form.
#include "AssetLoading.hpp"
#include "EndWithin.hpp"
#include "Invitation.hpp"
#include "Prompt.hpp"
#include "ResourceLimits.hpp"
#include "SoundDevice.hpp"
#include "StandardStreams.hpp"
#include "WarmUp.hpp"
#include "window/DisplayCheck.hpp"
#include "window/DisplayErrors.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>
#include <locale>
#include <new>
#include <string>

namespace {

const char* const windowTitle = "QUOREL 2021 INVITATION";
const char* const programName = "quorel-invitation";
const char* const noSoundDevice = "quorel-invitation: no audio device; the show plays silent";
constexpr int cannotStart = 1;  // exit status when no show could run at all
constexpr int showEnded = 0;
constexpr double teardownSeconds = 1.5;  // from the window's closing to the process's end, at most

int fail(const std::string& line)
{
    std::cerr << programName << ": " << line << std::endl;
    return cannotStart;
}

// Without a device the clocks time the tracks themselves and never ask OpenAL, which could only
// report failure.
void timeWithoutDevice(SoundClock& clock)
{
    clock.mode = SoundClock::Mode::Driven;
}

int runInvitation()
{
    const std::string tooLow = raiseResourceLimits();
    if (!tooLow.empty())
        return fail(tooLow);
    // Kept until the program ends: closing it on a bare X server would reset the server.
    const DisplayCheck display = checkDisplay();
    if (display.problem != DisplayCheck::Problem::none)
        return fail(displayProblemText(display));
    reportDisplayErrors(display, programName, cannotStart);

    const SoundDevice sound;  // before every sound object; destroyed after them
    if (!sound.present())
        std::cerr << noSoundDevice << std::endl;

    sf::RenderWindow window;  // opened by the show objects, destroyed last

    bool fullscreen = false;
    {
        Prompt prompt(&window);
        if (!sound.present())
            timeWithoutDevice(prompt.musicClock);
        prompt.setTitle(sf::String(windowTitle, std::locale()));
        prompt.init(false, false);
        loadFont(prompt.font);

        // An answer or a close takes effect at the next test: that iteration still draws once.
        while (prompt.isRunning()) {
            while (window.pollEvent(prompt.event))
                prompt.handleEvent();
            prompt.draw();
            prompt.present();
        }

        if (!prompt.answered) {
            endWithin(teardownSeconds, showEnded);
            return showEnded;
        }
        fullscreen = prompt.answer;
    }  // the prompt and its decoded soundtrack go before the show decodes its own

    Invitation show(&window);
    if (!sound.present()) {
        timeWithoutDevice(show.musicClock);
        timeWithoutDevice(show.introClock);
    }
    show.setTitle(sf::String(windowTitle, std::locale()));
    show.init(fullscreen, !fullscreen);
    if (loadIntro(show))
        loadFont(show.font);  // the show's font, as the prompt's above; not without the intro
    if (show.scene != 0)
        warmUp(show);  // before the first visible frame, so that no state change stutters

    while (show.isRunning()) {
        show.handleEvents();
        show.runScene();
        show.present();
    }
    endWithin(teardownSeconds, showEnded);
    return showEnded;
}

}  // namespace

int main()
{
    openClosedStandardStreams();  // first: the X connection must not become descriptor 0
    try {
        return runInvitation();
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
