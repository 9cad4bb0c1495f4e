/*
 * Readies the prompt and the show in the same order: title, init, then the assets each one draws
 * or plays with.
 */
#include "ShowSetUp.hpp"

#include "AssetLoading.hpp"
#include "Invitation.hpp"
#include "Prompt.hpp"

#include <SFML/System/String.hpp>

#include <locale>

namespace {

const char* const windowTitle = "QUOREL 2021 INVITATION";

}  // namespace

void setUpPrompt(Prompt& prompt, bool keepWindow)
{
    prompt.setTitle(sf::String(windowTitle, std::locale()));
    prompt.init(false, keepWindow);
    loadFont(prompt.font);
}

void setUpShow(Invitation& show, bool fullscreen)
{
    show.setTitle(sf::String(windowTitle, std::locale()));
    // The flags are always opposite: fullscreen gives (true, false), windowed gives (false, true).
    show.init(fullscreen, !fullscreen);
    if (loadIntro(show))
        loadFont(show.font);
}
