#include "PlatformDependent/iPhonePlayer/URLOpening.h"

#include <atomic>
#include <cctype>
#include <cstring>

namespace URLOpeningDetail
{
std::atomic<URLOpenHandler> g_URLOpenHandler{nullptr};

bool IsURLCharacter(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool IsHexDigit(unsigned char c)
{
    return std::isxdigit(c) != 0;
}
} // namespace URLOpeningDetail

bool IsOpenableURLText(const core::string& url)
{
    if (url.empty())
        return false;
    int fragmentMarks = 0;
    for (size_t i = 0; i < url.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!URLOpeningDetail::IsURLCharacter(c))
            return false;
        if (c == '#' && ++fragmentMarks > 1)
            return false;
        if (c == '%' && (i + 2 >= url.size() || !URLOpeningDetail::IsHexDigit(static_cast<unsigned char>(url[i + 1])) ||
                            !URLOpeningDetail::IsHexDigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    return true;
}

void OpenURL(const core::string& url)
{
    if (!IsOpenableURLText(url))
        return;
    if (URLOpenHandler handler = URLOpeningDetail::g_URLOpenHandler.load())
        handler(url.c_str());
}

URLOpenHandler SetURLOpenHandler(URLOpenHandler handler)
{
    return URLOpeningDetail::g_URLOpenHandler.exchange(handler);
}
