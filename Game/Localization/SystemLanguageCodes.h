// SystemLanguageCodes: the game's own map from the engine's system-language value (0 to 42) to the
// language code its text tables use. English (10) and "no language recognised" (42) share the
// default code; simplified (40) and traditional Chinese (41) have codes of their own. Main thread.
#pragma once

#include <array>
#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class SystemLanguageCodes : public mr::Object
{
    MR_CLASS(SystemLanguageCodes, mr::Object)
public:
    static constexpr int32_t kCount = 43;
    static constexpr std::u16string_view kDefaultCode = u"en";
    static constexpr int32_t kArabic = 1;
    static constexpr int32_t kChinese = 6;
    static constexpr int32_t kEnglish = 10;
    static constexpr int32_t kHebrew = 17;
    // One code per system-language value, in value order.
    static constexpr std::array<std::u16string_view, kCount> kCodes = {u"af", u"ar", u"eu", u"be", u"bg", u"ca", u"zh", u"cs", u"da", u"nl",
        u"en", u"et", u"fo", u"fi", u"fr", u"de", u"el", u"he", u"hu", u"is", u"id", u"it", u"ja", u"ko", u"lv", u"lt", u"no", u"pl", u"pt",
        u"ro", u"ru", u"sh", u"sk", u"sl", u"es", u"sv", u"th", u"tr", u"uk", u"vi", u"zh-Hans", u"zh-Hant", kDefaultCode};

    // The code of a system-language value; a value without an entry logs an error and gives the
    // default code.
    static mr::String GetCode(int32_t systemLanguage);
    // The code of the device's language (the engine's system-language value).
    static mr::String GetDeviceLanguageCode();
    static mr::String GetDefaultCode();
};
} // namespace Brelloq
