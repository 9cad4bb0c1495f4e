#include "ShowSetUp.hpp"

#include "AssetLoading.hpp"
#include "Invitation.hpp"
#include "Prompt.hpp"
#include "ShowConstants.hpp"

#include <SFML/System/String.hpp>

#include <locale>

void setUpPrompt(Prompt& prompt, bool keepWindow)
{
    prompt.setTitle(sf::String(std::string(windowTitle), std::locale()));
    prompt.init(false, keepWindow);
    loadFont(prompt.font);
}

void setUpShow(Invitation& show, bool fullscreen)
{
    show.setTitle(sf::String(std::string(windowTitle), std::locale()));
    show.init(fullscreen, !fullscreen);
    if (loadIntro(show))
        loadFont(show.font);
}
