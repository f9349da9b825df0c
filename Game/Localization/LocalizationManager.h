// LocalizationManager: the game's texts by language. Here the least the shared helpers need: the
// player's chosen language (a language code kept in the preferences, English until one is
// chosen; read from them once, since a text fit asks for it every time), the test for Chinese and
// the start-up's call. Language codes compare by their first two characters. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class LocalizationManager : public mr::Object
{
    MR_CLASS(LocalizationManager, mr::Object)
public:
    struct Statics
    {
        mr::String currentLanguage; // null until first read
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
};
} // namespace Brelloq
