// LocalizationManager: the game's texts by language. Here the least the shared helpers and the
// localised screens need: the player's chosen language (a language code kept in the
// preferences, English until one is chosen; read from them once, since a text fit asks for it
// every time), the tests for Chinese and Arabic, the text table and its text getter (wrapped on
// request, shaped for Arabic), the language switch and the start-up's call. Language codes compare
// by their first two characters. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class LocalizedTextTable;

class LocalizationManager : public mr::Object
{
    MR_CLASS(LocalizationManager, mr::Object)
public:
    struct Statics
    {
        mr::String currentLanguage; // null until first read
        // The texts of the chosen language by key, as set so far (empty until a table is loaded).
        mr::Ref<System::Collections::Generic::Dictionary<mr::String, mr::String>> texts;
        mr::Ref<LocalizedTextTable> table;
    };
    MR_STATICS(Statics)
public:
    // The code of the chosen language, kept in the preferences.
    static mr::String get_CurrentLanguage();
    static void set_CurrentLanguage(mr::String code);
    // Whether the code names Chinese (either script).
    static bool IsChineseLanguage(mr::String code);
    // The first two characters of a code (the whole code when shorter).
    static mr::String GetLanguagePrefix(mr::String code);
    // Whether the code names Arabic, whose texts are shaped for display.
    static bool IsArabicLanguage(mr::String code);
    // The start-up's set-up of the text tables: recorded until the localisation is built.
    static void Initialize();

    // The table the texts come from (none until one is made or set).
    static mr::Ref<LocalizedTextTable> get_Table() { return S().table; }
    static void set_Table(mr::Ref<LocalizedTextTable> table) { S().table = table; }
    // A table over the text resource name (';' between cells) in the current language.
    static mr::Ref<LocalizedTextTable> CreateTable(mr::String resourceName);
    // The key's text in the current language (from the table when one is set, else from the
    // texts set so far); width > 0 wraps it to lines of at most width characters (-1: unwrapped,
    // never cut). Without a table and a text for the key: the key itself, noted as
    // "LocalizationManager.GetText <key>".
    static mr::String GetText(mr::String key, int32_t width);
    // Sets the key's text in the chosen language (used while no table is set).
    static void SetText(mr::String key, mr::String text);
    // The version a table-less manager reports.
    static constexpr std::u16string_view kDefaultTableVersion = u"0";
    // The current table's version, or kDefaultTableVersion when no table is set.
    static mr::String GetTableVersion();
    // Chooses the language, loads its texts and localises every LocalizeOnStart again.
    static void SetLanguage(mr::String code);
};
} // namespace Brelloq
