#include "Runtime/Misc/PlatformInfo.h"

namespace
{
const char* const kSystemLanguageCodes[kSystemLanguageUnknown] = {"af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en",
    "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro", "ru", "hr",
    "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hant", "zh-hans"};
} // namespace

int GetRuntimePlatform()
{
    return 8;
}

int GetOperatingSystemFamily()
{
    return 0;
}

core::string GetPlatformName()
{
    return core::string("iPhonePlayer");
}

bool GetPlatformCapabilityBit1()
{
    return true;
}

bool GetPlatformCapabilityBit2()
{
    return true;
}

core::string SystemLanguageToCode(int language)
{
    if (language < 0 || language >= kSystemLanguageUnknown)
        return core::string();
    return core::string(kSystemLanguageCodes[language]);
}

int32_t PlatformInfoBindings::Application_Get_Platform()
{
    return GetRuntimePlatform();
}

int32_t PlatformInfoBindings::SystemInfo_Get_OperatingSystemFamily()
{
    return GetOperatingSystemFamily();
}
