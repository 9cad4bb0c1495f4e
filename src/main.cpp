// The Quórel invitation: asks "Fullscreen?", then plays the show in the chosen form.
#include "Invitation.hpp"
#include "Prompt.hpp"
#include "ShowSetUp.hpp"
#include "StandardStreams.hpp"
#include "WarmUp.hpp"
#include "window/DisplayCheck.hpp"

#include <SFML/Graphics/RenderWindow.hpp>

#include <iostream>

namespace {

const char* const programName = "quorel-invitation";
constexpr int cannotStart = 1;  // exit status when no show could run at all

}  // namespace

int main()
{
    openClosedStandardStreams();  // first: the X connection must not become descriptor 0
    const DisplayCheck display = checkDisplay();
    if (display.problem != DisplayCheck::Problem::none) {
        std::cerr << programName << ": " << displayProblemText(display) << std::endl;
        return cannotStart;
    }

    sf::RenderWindow window;  // opened by the show objects, destroyed last

    bool fullscreen = false;
    {
        Prompt prompt(&window);
        setUpPrompt(prompt, false);  // opens the prompt's window

        // An answer or a close takes effect at the next test: that iteration still draws once.
        while (prompt.isRunning()) {
            while (window.pollEvent(prompt.event))
                prompt.handleEvent();
            prompt.draw();
            prompt.present();
        }

        if (!prompt.answered)
            return 0;
        fullscreen = prompt.answer;
    }  // the prompt and its decoded soundtrack go before the show decodes its own

    Invitation show(&window);
    setUpShow(show, fullscreen);
    if (show.scene != 0)
        warmUp(show);  // before the first visible frame, so that no state change stutters

    while (show.isRunning()) {
        show.handleEvents();
        show.runScene();
        show.present();
    }
    return 0;
}
