/*
 * Turns the engine's number for the device language into the code the text tables use, by position
 * in kCodes. The device lookup goes through the numbered lookup, so both share one range check and
 * one fallback.
 */
#include "Game/Localization/SystemLanguageCodes.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
mr::String SystemLanguageCodes::GetDefaultCode()
{
    return mr::String::FromUtf16(kDefaultCode.data(), kDefaultCode.size());
}

mr::String SystemLanguageCodes::GetCode(int32_t systemLanguage)
{
    // Valid values are 0 to 42, the indexes of kCodes: 17 gives "he", while -1 or 43 would read
    // outside the array, so they are logged and give "en".
    if (systemLanguage < 0 || systemLanguage >= kCount)
    {
        const std::string value = std::to_string(systemLanguage);
        OndrelEngine::Debug::LogError(
            mr::String::Concat(u"SystemLanguageCodes: no language code for the system language "_ms, mr::String::FromUtf8(value.c_str())));
        return GetDefaultCode();
    }
    const std::u16string_view code = kCodes[static_cast<size_t>(systemLanguage)];
    return mr::String::FromUtf16(code.data(), code.size());
}

mr::String SystemLanguageCodes::GetDeviceLanguageCode()
{
    return GetCode(OndrelEngine::Application::get_systemLanguage());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SystemLanguageCodes, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SystemLanguageCodes");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, GetCode, mr::Public);
    MR_STATIC_METHOD(c, GetDeviceLanguageCode, mr::Public);
    MR_STATIC_METHOD(c, GetDefaultCode, mr::Public);
}
