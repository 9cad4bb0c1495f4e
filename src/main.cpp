// The Quórel invitation: asks "Fullscreen?", then plays the show in the chosen form.
#include "EndWithin.hpp"
#include "Invitation.hpp"
#include "Prompt.hpp"
#include "ResourceLimits.hpp"
#include "ShowSetUp.hpp"
#include "SoundDevice.hpp"
#include "StandardStreams.hpp"
#include "WarmUp.hpp"
#include "window/DisplayCheck.hpp"
#include "window/DisplayErrors.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>
#include <new>
#include <string>

namespace {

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
        setUpPrompt(prompt, false);  // opens the prompt's window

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
    setUpShow(show, fullscreen);
    if (show.scene != stateStopped)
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
