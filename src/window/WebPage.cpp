#include "window/WebPage.hpp"

#if defined(_WIN32)
// windows.h comes first, in a block of its own that sorting keeps apart: shellapi.h needs its
// types and macros.
#include <windows.h>

#include <shellapi.h>
#else
#include <cstdlib>
#endif

std::string webPageCommand()
{
    return "xdg-open " + std::string(webPageAddress);
}

#if defined(_WIN32)

bool openWebPage()
{
    // The address is plain ASCII, so widening each character is the whole conversion.
    const std::wstring address(webPageAddress.begin(), webPageAddress.end());
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute's result is an error code of 32 or less, anything above means started.
    constexpr INT_PTR lastFailureCode = 32;
    return reinterpret_cast<INT_PTR>(result) > lastFailureCode;
}

#else

bool openWebPage()
{
    return std::system(webPageCommand().c_str()) == 0;
}

#endif
