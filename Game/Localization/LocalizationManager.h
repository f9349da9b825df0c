// LocalizationManager: the game's texts by language. Here the least the shared helpers need: the
// player's chosen language (a language code kept in the preferences, English until one is
// chosen; read from them once, since a text fit asks for it every time), the test for Chinese and
// the start-up's call, and the text lookup's least form (no table is loaded yet: GetText answers
// from the texts set so far, else gives the key back and notes it in the call record; the table
// version is the default one). Language codes compare by their first two characters. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"

namespace Brelloq
{
class LocalizationManager : public mr::Object
{
    MR_CLASS(LocalizationManager, mr::Object)
public:
    struct Statics
    {
        mr::String currentLanguage; // null until first read
        // The texts of the chosen language by key, as set so far (empty until a table is loaded).
        mr::Ref<System::Collections::Generic::Dictionary<mr::String, mr::String>> texts;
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
    // The start-up's set-up of the text tables: recorded until the localisation is built.
    static void Initialize();

    // The version a table-less manager reports.
    static constexpr std::u16string_view kDefaultTableVersion = u"0";
    // The key's text in the chosen language, wrapped at wrapWidth (-1: no wrapping). A key without
    // a text: the key itself (noted as "LocalizationManager.GetText <key>"); a missing key gives
    // the empty text with an error.
    static mr::String GetText(mr::String key, int32_t wrapWidth);
    // Sets the key's text in the chosen language.
    static void SetText(mr::String key, mr::String text);
    // The current table's version, or kDefaultTableVersion when no table is set.
    static mr::String GetTableVersion();
};
} // namespace Brelloq
