/*
 * Finds an installed font by asking fontconfig for its best match and keeping that only if it
 * bears the requested family name. One cached configuration, made by the first match or by
 * CTFontSetFontFolder, serves the requests, and one mutex is held for the whole of a match, so a
 * change of folder cannot destroy the configuration in use. Results are copied into a new
 * descriptor that outlives fontconfig's patterns and ends with CTFontDescriptorRelease.
 */
#include "Platform/CoreText/CTFontDescriptor.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <mutex>

namespace CTFontDescriptorDetail
{
std::mutex g_ConfigMutex;
FcConfig* g_Config = nullptr;
bool g_ConfigLoaded = false;

// The configuration matching uses: the folder's own, or the system's (loaded once).
FcConfig* Config()
{
    // Callers hold g_ConfigMutex. The flag, kept apart from the pointer, remembers a failed load
    // as well, so null is then returned again without another try.
    if (!g_ConfigLoaded)
    {
        g_Config = FcInitLoadConfigAndFonts();
        g_ConfigLoaded = true;
    }
    return g_Config;
}

std::string PatternString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    // The string belongs to the pattern, so it is copied out before the caller destroys the
    // pattern.
    return reinterpret_cast<const char*>(value);
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    // A font can list several family names, for instance in different languages; a match on any of
    // them counts.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace CTFontDescriptorDetail

CTFontDescriptorRef CTFontDescriptorCreateWithAttributes(const char* familyName, uint32_t symbolicTraits)
{
    CTFontDescriptor* descriptor = new CTFontDescriptor();
    descriptor->familyName = familyName != nullptr ? familyName : "";
    descriptor->symbolicTraits = symbolicTraits;
    descriptor->hasTraits = true;
    return descriptor;
}

CTFontDescriptorRef CTFontDescriptorCreateMatchingFontDescriptor(CTFontDescriptorRef request)
{
    using namespace CTFontDescriptorDetail;
    if (request == nullptr || request->familyName.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(g_ConfigMutex);
    FcConfig* config = Config();
    if (config == nullptr)
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request->familyName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (request->symbolicTraits & kCTFontBoldTrait) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (request->symbolicTraits & kCTFontItalicTrait) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return nullptr;
    CTFontDescriptor* found = nullptr;
    if (HasFamily(match, request->familyName.c_str()))
    {
        found = new CTFontDescriptor();
        found->familyName = PatternString(match, FC_FAMILY);
        found->name = PatternString(match, FC_FULLNAME);
        found->styleName = PatternString(match, FC_STYLE);
        found->url = PatternString(match, FC_FILE);
        found->hasURL = !found->url.empty();
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Bold starts at FC_WEIGHT_BOLD (200): black at 210 counts, demibold at 180 does not. Any
        // slant but roman, oblique included, counts as italic.
        found->symbolicTraits = (weight >= FC_WEIGHT_BOLD ? kCTFontBoldTrait : 0u) | (slant != FC_SLANT_ROMAN ? kCTFontItalicTrait : 0u);
        found->hasTraits = true;
    }
    FcPatternDestroy(match);
    return found;
}

void CTFontDescriptorRelease(CTFontDescriptorRef descriptor)
{
    delete descriptor;
}

bool CFURLGetFileSystemRepresentation(const std::string& url, char* buffer, size_t bufferSize)
{
    // A path of 6 characters needs a buffer of 7, for the NUL.
    if (url.empty() || url.size() + 1 > bufferSize)
        return false;
    std::memcpy(buffer, url.c_str(), url.size() + 1);
    return true;
}

void CTFontSetFontFolder(const char* folder)
{
    using namespace CTFontDescriptorDetail;
    std::lock_guard<std::mutex> lock(g_ConfigMutex);
    if (g_Config != nullptr)
        FcConfigDestroy(g_Config);
    g_Config = nullptr;
    // With the flag cleared, a null folder leaves the system's fonts to be loaded by the next
    // match.
    g_ConfigLoaded = false;
    if (folder == nullptr)
        return;
    // A new configuration holds no fonts until the folder's are added, which keeps the system's
    // out of the matching.
    g_Config = FcConfigCreate();
    FcConfigAppFontAddDir(g_Config, reinterpret_cast<const FcChar8*>(folder));
    g_ConfigLoaded = true;
}
