/*
 * Holds one table of localized texts: which languages exist, their display names, and the texts of
 * a single language at a time. Control runs in two steps that must keep their order. Init records
 * the source and has TextTableLoader read the languages, then SetLanguage picks one of them and
 * has the loader read its texts from that same recorded source. Lookup afterwards serves keys from
 * the loaded texts only. Problems with a language or a key's name are logged, not thrown, and
 * SetLanguage keeps the previous texts when a load throws.
 */
#include "Game/Localization/LocalizedTextTable.h"

#include <string>

#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/TextTableLoader.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
mr::String TableMarkerText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

void LogTableError(mr::String text)
{
    OndrelEngine::Debug::LogError(text);
}
} // namespace

void LocalizedTextTable::ctor()
{
    Base::ctor();
    version = mr::String::Empty();
    languages = mr::New<StringTable>();
    languageNames = mr::New<System::Collections::Generic::List<mr::String>>();
    texts = mr::New<StringTable>();
    sourceKind = 0;
}

// Builds a table ready for Lookup in one go, as it also selects the manager's current language. If
// the source lacks that language, SetLanguage falls back to another one.
void LocalizedTextTable::ctor(int32_t kind, mr::Array<mr::Ref<mr::Object>> args)
{
    ctor();
    Init(kind, args, mr::String::Empty());
    SetLanguage(LocalizationManager::get_CurrentLanguage());
}

// The order is a contract: Init and LoadLanguage read the name at index 0 and the delimiter at
// index 1. The delimiter travels as a one-character string because the array holds objects, and
// its first character is taken back out on use.
mr::Array<mr::Ref<mr::Object>> LocalizedTextTable::MakeSourceArgs(mr::String name, char16_t delimiter)
{
    mr::Array<mr::Ref<mr::Object>> args = mr::Array<mr::Ref<mr::Object>>::New(2);
    args.Data()[0] = name;
    args.Data()[1] = mr::String::New(delimiter, 1);
    return args;
}

bool LocalizedTextTable::Init(int32_t kind, mr::Array<mr::Ref<mr::Object>> args, mr::String text)
{
    // Kept for later, since LoadLanguage goes back to the same source on every language change.
    sourceKind = kind;
    sourceArgs = args;
    if (kind == 1)
    {
        if (!args || args.get_Length() < 2)
            mr::Throw<System::ArgumentException>(u"A text table read from text needs its source name and delimiter"_ms);
        mr::String name = args.Data()[0]->ToString();
        mr::String delimiter = args.Data()[1]->ToString();
        return TextTableLoader::ParseLanguages(this, name, delimiter.get_Chars(0), text);
    }
    if (kind != 0)
        LogTableError(mr::String::Format(u"Text table source kind {0} is not supported"_ms, kind));
    return false;
}

void LocalizedTextTable::SetLanguage(mr::String code)
{
    // Held so that the catch block can put the old texts back if loading throws halfway.
    mr::Ref<StringTable> kept = texts;
    try
    {
        if (!code || !languages->Contains(code))
        {
            LogTableError(mr::String::Concat(u"Text table has no language "_ms, code ? code : u"(none)"_ms));
            mr::Array<mr::String> codes = languages->GetKeys();
            // Falls back to the first code the table lists. With "en" and "fr" listed first to
            // last, asking for "de" logs an error and loads "en"; a table without languages leaves
            // code null and the next check returns with texts untouched.
            code = codes.get_Length() > 0 ? codes.Data()[0] : mr::String();
        }
        if (mr::String::IsNullOrEmpty(code))
        {
            LogTableError(u"Text table has no language to load"_ms);
            return;
        }
        // A fresh table, so that keys of the previous language cannot show through and the kept
        // one stays unchanged.
        texts = mr::New<StringTable>();
        LoadLanguage(code);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        LogTableError(mr::String::Concat(mr::String::Concat(u"Text table could not load the language "_ms, code ? code : u"(none)"_ms),
            u": "_ms, e.Get()->get_Message()));
        texts = kept;
    }
}

// Relies on Init having accepted the arguments: their count is not checked again here.
void LocalizedTextTable::LoadLanguage(mr::String code)
{
    if (sourceKind == 1)
    {
        mr::String name = sourceArgs.Data()[0]->ToString();
        mr::String delimiter = sourceArgs.Data()[1]->ToString();
        TextTableLoader::ParseTexts(this, name, delimiter.get_Chars(0), code);
        return;
    }
    if (sourceKind != 0)
        LogTableError(mr::String::Format(u"Text table source kind {0} is not supported"_ms, sourceKind));
}

// A null, empty or unknown key gives the empty text without logging. Line break markers stay in
// the stored text and become newlines on each call.
mr::String LocalizedTextTable::Lookup(mr::String key)
{
    mr::String text;
    if (mr::String::IsNullOrEmpty(key) || !texts->map->TryGetValue(key, text) || !text)
        return mr::String::Empty();
    if (text.View().find(TextTableText::kLineBreakMarker) == std::u16string_view::npos)
        return text;
    return text.Replace(TableMarkerText(TextTableText::kLineBreakMarker), u"\n"_ms);
}

mr::String LocalizedTextTable::GetLanguageName(mr::String code)
{
    mr::String name;
    if (code && languages->map->TryGetValue(code, name))
        return name;
    LogTableError(mr::String::Concat(u"Text table has no display name for "_ms, code ? code : u"(none)"_ms));
    // The code itself stands in for a missing name, so a null code returns null.
    return code;
}

// Leaves table null unless the languages were read. No language is selected here, so the caller
// must call SetLanguage before Lookup can serve one.
bool LocalizedTextTable::TryCreate(mr::String name, mr::String text, char16_t delimiter, mr::Ref<LocalizedTextTable>& table)
{
    table = nullptr;
    mr::Ref<LocalizedTextTable> made = mr::New<LocalizedTextTable>();
    if (!made->Init(1, MakeSourceArgs(name, delimiter), text))
        return false;
    table = made;
    return true;
}

mr::String LocalizedTextTable::Unescape(mr::String text)
{
    std::u16string_view units = text.View();
    if (units.find(u'\\') == std::u16string_view::npos)
        return text;
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] != u'\\')
        {
            out.push_back(units[i]);
            continue;
        }
        // Steps onto the escaped character, so it is consumed with its backslash. Two backslashes
        // followed by n therefore give one backslash and a plain n, not a newline, while a\qb
        // becomes ab.
        if (++i == units.size())
            break; // a backslash at the very end is dropped
        switch (units[i])
        {
        case u'\\': out.push_back(u'\\'); break;
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'l': out.push_back(u'\n'); break; // the platform's line separator
        default: break;                          // an unknown escape removes both characters
        }
    }
    return mr::String::FromUtf16(out.data(), out.size());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LocalizedTextTable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalizedTextTable");
    MR_FIELD(c, version, mr::Public);
    MR_FIELD(c, languages, mr::Private);
    MR_FIELD(c, languageNames, mr::Private);
    MR_FIELD(c, texts, mr::Private);
    MR_FIELD(c, sourceKind, mr::Private);
    MR_FIELD(c, sourceArgs, mr::Private);
    MR_FIELD(c, language, mr::Private);
    MR_FIELD(c, sourceName, mr::Private);
    // The constructor is overloaded, so each registration spells out its signature.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t, mr::Array<mr::Ref<mr::Object>>));
    MR_METHOD(c, Init, mr::Public);
    MR_METHOD(c, SetLanguage, mr::Public);
    MR_METHOD(c, LoadLanguage, mr::Public);
    MR_METHOD(c, Lookup, mr::Public);
    MR_METHOD(c, GetLanguageCodes, mr::Public);
    MR_METHOD(c, GetLanguageName, mr::Public);
    MR_METHOD(c, SetLanguageName, mr::Public);
    MR_METHOD(c, SetText, mr::Public);
    MR_PROPERTY(c, Texts);
    MR_PROPERTY(c, Languages);
    MR_PROPERTY(c, Language);
    MR_PROPERTY(c, SourceName);
    MR_STATIC_METHOD(c, TryCreate, mr::Public);
    MR_STATIC_METHOD(c, Unescape, mr::Public);
}
