// GameSettings: the player's own settings (volumes and the chosen language), kept together as one
// XML document in the preferences under "game.settings", with one preference accessor per setting
// (each write saves the document). Made by the class's static initialiser on first use.
// Main thread.
#pragma once

#include <string_view>

#include "Game/Values/ValueAccessor.h"
#include "Game/Values/XmlPrefsValue.h"

namespace Brelloq
{
// The stored record: public fields, read and written by the XML serializer.
class GameSettingsData : public mr::Object
{
    MR_CLASS(GameSettingsData, mr::Object)
public:
    float soundVolume;
    float musicVolume;
    // A language code; empty: the device's language.
    mr::String language;

    void ctor()
    {
        Base::ctor();
        soundVolume = 1.0f;
        musicVolume = 1.0f;
        language = mr::String::Empty();
    }
};

class GameSettings : public mr::Object
{
    MR_CLASS(GameSettings, mr::Object)
public:
    static constexpr std::u16string_view kPrefsKey = u"game.settings";

    struct Statics
    {
        mr::Ref<XmlPrefsValue<GameSettingsData>> stored;
        mr::Ref<ValueAccessor<float>> soundVolume;
        mr::Ref<ValueAccessor<float>> musicVolume;
        mr::Ref<ValueAccessor<mr::String>> language;
    };
    MR_STATICS(Statics)
public:
    static void cctor();

    // The stored document (read again from the preferences after Unload).
    static mr::Ref<XmlPrefsValue<GameSettingsData>> get_Stored();
    static mr::Ref<ValueAccessor<float>> get_SoundVolume() { return S().soundVolume; }
    static mr::Ref<ValueAccessor<float>> get_MusicVolume() { return S().musicVolume; }
    static mr::Ref<ValueAccessor<mr::String>> get_Language() { return S().language; }
    // Forgets the document read so far (the next use reads the preferences again).
    static void Unload() { S().stored = nullptr; }

    // The accessors' getters and setters (each write saves the document).
    static float GetSoundVolume() { return get_Stored()->get_Value()->soundVolume; }
    static void SetSoundVolume(float value);
    static float GetMusicVolume() { return get_Stored()->get_Value()->musicVolume; }
    static void SetMusicVolume(float value);
    static mr::String GetLanguage() { return get_Stored()->get_Value()->language; }
    static void SetLanguage(mr::String value);
};
} // namespace Brelloq
