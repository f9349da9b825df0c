#include "Game/Localization/LocalizationManager.h"

#include "Game/Util/CallRecord.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"

namespace Brelloq
{
namespace
{
mr::String LanguageKey()
{
    return u"language.chosen"_ms;
}
} // namespace

mr::String LocalizationManager::get_CurrentLanguage()
{
    Statics& s = S();
    if (!s.currentLanguage)
        s.currentLanguage = OndrelEngine::PlayerPrefs::GetString(LanguageKey(), u"en"_ms);
    return s.currentLanguage;
}

void LocalizationManager::set_CurrentLanguage(mr::String code)
{
    S().currentLanguage = code;
    OndrelEngine::PlayerPrefs::SetString(LanguageKey(), code);
    OndrelEngine::PlayerPrefs::Save();
}

bool LocalizationManager::IsChineseLanguage(mr::String code)
{
    std::u16string_view units = code.View();
    return units.substr(0, 2) == u"zh";
}

void LocalizationManager::Initialize()
{
    CallRecord::Add(u"LocalizationManager.Initialize");
}

mr::String LocalizationManager::GetLanguagePrefix(mr::String code)
{
    return code.get_Length() > 2 ? code.Substring(0, 2) : code;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LocalizationManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalizationManager");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, currentLanguage, mr::Private);
    MR_PROPERTY(c, CurrentLanguage);
    MR_STATIC_METHOD(c, IsChineseLanguage, mr::Public);
    MR_STATIC_METHOD(c, GetLanguagePrefix, mr::Public);
    MR_STATIC_METHOD(c, Initialize, mr::Public);
}
