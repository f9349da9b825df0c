// LocalizedTextTable: the languages of the game's text table (code to display name), its version
// and the texts of the current language (key to text). The localization manager makes one at
// start-up and switches its language; a failed switch keeps the texts it had. Main thread.
#pragma once

#include "Game/Localization/StringTable.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class LocalizedTextTable : public mr::Object
{
    MR_CLASS(LocalizedTextTable, mr::Object)
public:
    // The first cell of the second line; empty until a header was read.
    mr::String version;
    mr::Ref<StringTable> languages;
    // The display names of the version line in column order (parallel to the language codes; a
    // table may carry more names than codes).
    mr::Ref<System::Collections::Generic::List<mr::String>> languageNames;
    mr::Ref<StringTable> texts;
    // 1 a delimited text, 0 no source (loading does nothing); other kinds are refused.
    int32_t sourceKind;
    // Kind 1: the source name, then the delimiter (the first character of its text form).
    mr::Array<mr::Ref<mr::Object>> sourceArgs;
    // The language and source of the last successful language load.
    mr::String language;
    mr::String sourceName;

    void ctor();
    // Init(kind, args, ""), then the manager's current language.
    void ctor(int32_t kind, mr::Array<mr::Ref<mr::Object>> args);

    bool Init(int32_t kind, mr::Array<mr::Ref<mr::Object>> args, mr::String text);
    // An unknown code falls back to the first language (logged); a failure keeps the old texts.
    void SetLanguage(mr::String code);
    void LoadLanguage(mr::String code);
    // "" for an empty or missing key; the line-break marker becomes a line feed.
    mr::String Lookup(mr::String key);
    mr::Array<mr::String> GetLanguageCodes() { return languages->GetKeys(); }
    // An unknown code is logged and returned as its own name.
    mr::String GetLanguageName(mr::String code);
    void SetLanguageName(mr::String code, mr::String name) { languages->Set(code, name); }
    // Stores the unescaped value.
    void SetText(mr::String key, mr::String value) { texts->Set(key, Unescape(value)); }

    mr::Ref<StringTable> get_Texts() { return texts; }
    void set_Texts(mr::Ref<StringTable> value) { texts = value; }
    mr::Ref<StringTable> get_Languages() { return languages; }
    void set_Languages(mr::Ref<StringTable> value) { languages = value; }
    mr::String get_Language() { return language; }
    void set_Language(mr::String value) { language = value; }
    mr::String get_SourceName() { return sourceName; }
    void set_SourceName(mr::String value) { sourceName = value; }

    // A table read from text under name; false (and no table) when its header is not readable.
    static bool TryCreate(mr::String name, mr::String text, char16_t delimiter, mr::Ref<LocalizedTextTable>& table);
    // The text's backslash escapes resolved; a text without a backslash is returned as it is.
    static mr::String Unescape(mr::String text);

    // The two source arguments of kind 1.
    static mr::Array<mr::Ref<mr::Object>> MakeSourceArgs(mr::String name, char16_t delimiter);
};
} // namespace Brelloq
