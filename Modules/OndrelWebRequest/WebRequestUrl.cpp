/*
 * Works on URL text alone: it decides whether a URL names a local file, cuts such a URL down to
 * its path, and removes credentials before logging. The functions share no state and leave text
 * they do not recognise as it was.
 */
#include "Modules/OndrelWebRequest/WebRequestUrl.h"

#include "Modules/OndrelWebRequest/HeaderHelper.h"

bool IsLocalFileUrl(std::string_view url)
{
    if (!StartsWithIgnoringAsciiCase(url, "file://"))
        return false;
    const std::string_view rest = url.substr(7);
    // Without a host the rest must start with exactly one slash: "/tmp/a" passes, "//srv/a" does
    // not, and a lone "/" passes too.
    if (!rest.empty() && rest[0] == '/')
        return rest.size() < 2 || rest[1] != '/';
    return StartsWithIgnoringAsciiCase(rest, "localhost") || StartsWithIgnoringAsciiCase(rest, "127.0.0.1");
}

core::string LocalFilePathOfUrl(std::string_view url)
{
    if (!StartsWithIgnoringAsciiCase(url, "file://"))
        return core::string(url.data(), url.size(), kMemWebRequest);
    std::string_view rest = url.substr(7);
    // Both host spellings are nine characters long, so one cut fits either: "localhost/tmp/a"
    // becomes "/tmp/a".
    if (StartsWithIgnoringAsciiCase(rest, "localhost") || StartsWithIgnoringAsciiCase(rest, "127.0.0.1"))
        rest = rest.substr(9);
    return core::string(rest.data(), rest.size(), kMemWebRequest);
}

core::string LoggableUrl(std::string_view url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return core::string(url.data(), url.size(), kMemWebRequest);
    const size_t authorityStart = scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = url.size();
    const std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // Searching only the authority keeps an @ in a path or query. The last @ counts, so
    // "u:p@q@host" is cut to "host" and no piece of the password stays.
    const size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return core::string(url.data(), url.size(), kMemWebRequest);
    core::string result(url.data(), authorityStart, kMemWebRequest);
    result.append(url.data() + authorityStart + at + 1, url.size() - authorityStart - at - 1);
    return result;
}
