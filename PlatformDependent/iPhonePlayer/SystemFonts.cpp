/*
 * Turns a family name and style flags into a CoreText request, takes the matching installed
 * descriptor and copies its file path, names and traits into a plain struct, while the fallback
 * names are passed on from a ready-made list.
 */
#include "PlatformDependent/iPhonePlayer/SystemFonts.h"

#include "Platform/CoreText/CTFontDescriptor.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"

namespace SystemFontsDetail
{
// The longest font path the dynamic-font code takes, its NUL included.
constexpr size_t kMaxFontPathBytes = 256;
} // namespace SystemFontsDetail

SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, bool italic)
{
    SystemFontInfo info;
    const uint32_t traits = (italic ? kCTFontItalicTrait : 0u) | (bold ? kCTFontBoldTrait : 0u);
    CTFontDescriptorRef request = CTFontDescriptorCreateWithAttributes(familyName.c_str(), traits);
    if (request == nullptr)
        return info;
    CTFontDescriptorRef match = CTFontDescriptorCreateMatchingFontDescriptor(request);
    if (match == nullptr)
    {
        // Both descriptors come from Create calls, so each exit releases the ones obtained by
        // then.
        CTFontDescriptorRelease(request);
        return info;
    }
    char path[SystemFontsDetail::kMaxFontPathBytes];
    // With no URL, or a path that does not fit the buffer, path stays empty but the names are
    // still filled in.
    if (match->hasURL && CFURLGetFileSystemRepresentation(match->url, path, sizeof(path)))
        info.path = path;
    info.familyName = match->familyName.c_str();
    info.name = match->name.c_str();
    info.styleName = match->styleName.c_str();
    if (match->hasTraits)
    {
        // The flags report the matched face's traits, which can differ from the style that was
        // asked for.
        info.bold = (match->symbolicTraits & kCTFontBoldTrait) != 0;
        info.italic = (match->symbolicTraits & kCTFontItalicTrait) != 0;
    }
    CTFontDescriptorRelease(match);
    CTFontDescriptorRelease(request);
    return info;
}

const char* const* GetSystemFallbackFontNames()
{
    return GetFontFallbackList();
}
