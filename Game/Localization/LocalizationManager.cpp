#include "Game/Localization/LocalizationManager.h"

#include "Game/Localization/ArabicTextShaper.h"
#include "Game/Localization/LocalizedTextTable.h"
#include "Game/Localization/TextLocalizer.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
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

bool LocalizationManager::IsArabicLanguage(mr::String code)
{
    return code.View().substr(0, 2) == u"ar";
}

mr::Ref<LocalizedTextTable> LocalizationManager::CreateTable(mr::String resourceName)
{
    S().table = mr::New<LocalizedTextTable>(1, LocalizedTextTable::MakeSourceArgs(resourceName, u';'));
    return S().table;
}

void LocalizationManager::SetLanguage(mr::String code)
{
    set_CurrentLanguage(code);
    if (mr::Ref<LocalizedTextTable> table = S().table)
        table->SetLanguage(code);
    TextLocalizer::LocalizeEverything();
}

void LocalizationManager::Initialize()
{
    CallRecord::Add(u"LocalizationManager.Initialize");
}

mr::String LocalizationManager::GetLanguagePrefix(mr::String code)
{
    return code.get_Length() > 2 ? code.Substring(0, 2) : code;
}
mr::String LocalizationManager::GetText(mr::String key, int32_t wrapWidth)
{
    if (!key)
    {
        OndrelEngine::Debug::LogError(u"LocalizationManager: a text was asked for without a key"_ms);
        return mr::String::Empty();
    }
    mr::String text;
    if (mr::Ref<LocalizedTextTable> table = S().table)
        text = table->Lookup(key);
    else if (!S().texts || !S().texts->TryGetValue(key, text))
    {
        // No table yet and no text set for the key: the key itself, noted.
        CallRecord::Add(mr::String::Concat(u"LocalizationManager.GetText "_ms, key));
        return key;
    }
    if (wrapWidth > 0)
        text = GameUtil::WrapText(text, wrapWidth);
    if (IsArabicLanguage(get_CurrentLanguage()))
        text = ArabicTextShaper::Shape(text, false, false);
    return text;
}

void LocalizationManager::SetText(mr::String key, mr::String text)
{
    if (!key)
    {
        OndrelEngine::Debug::LogError(u"LocalizationManager: a text was set without a key"_ms);
        return;
    }
    if (!S().texts)
        S().texts = mr::New<System::Collections::Generic::Dictionary<mr::String, mr::String>>();
    S().texts->set_Item(key, text);
}

mr::String LocalizationManager::GetTableVersion()
{
    if (mr::Ref<LocalizedTextTable> table = S().table)
        return table->version;
    return mr::String::FromUtf16(kDefaultTableVersion.data(), kDefaultTableVersion.size());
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
    MR_STATIC_FIELD(c, texts, mr::Private);
    MR_STATIC_FIELD(c, table, mr::Private);
    MR_STATIC_METHOD(c, IsArabicLanguage, mr::Public);
    MR_PROPERTY(c, Table);
    MR_STATIC_METHOD(c, CreateTable, mr::Public);
    MR_STATIC_METHOD(c, GetText, mr::Public);
    MR_STATIC_METHOD(c, SetText, mr::Public);
    MR_STATIC_METHOD(c, GetTableVersion, mr::Public);
    MR_STATIC_METHOD(c, SetLanguage, mr::Public);
}
