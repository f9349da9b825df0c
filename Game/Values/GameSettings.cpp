/*
 * Keeps sound volume, music volume and language together in one stored preference value. The
 * static constructor creates that value and three accessors, each pairing a getter and a setter
 * delegate bound to static methods. A setter changes the settings object obtained through
 * get_Stored and then saves at once.
 */
#include "Game/Values/GameSettings.h"

namespace Brelloq
{
void GameSettings::cctor()
{
    Statics& statics = StaticsStorage();
    statics.stored = mr::New<XmlPrefsValue<GameSettingsData>>(mr::String::FromUtf16(kPrefsKey.data(), kPrefsKey.size()));
    // The setters look up the stored value on each call instead of holding it, so the accessors
    // need no rebuilding when stored is replaced.
    statics.soundVolume = mr::New<ValueAccessor<float>>(mr::New<System::Func<float>>(mr::Bind<&GameSettings::GetSoundVolume>()),
        mr::New<System::Action<float>>(mr::Bind<&GameSettings::SetSoundVolume>()));
    statics.musicVolume = mr::New<ValueAccessor<float>>(mr::New<System::Func<float>>(mr::Bind<&GameSettings::GetMusicVolume>()),
        mr::New<System::Action<float>>(mr::Bind<&GameSettings::SetMusicVolume>()));
    statics.language = mr::New<ValueAccessor<mr::String>>(mr::New<System::Func<mr::String>>(mr::Bind<&GameSettings::GetLanguage>()),
        mr::New<System::Action<mr::String>>(mr::Bind<&GameSettings::SetLanguage>()));
}

mr::Ref<XmlPrefsValue<GameSettingsData>> GameSettings::get_Stored()
{
    Statics& statics = S();
    // A cleared reference is refilled under the same preference key, so callers never receive null
    // from here.
    if (!statics.stored)
        statics.stored = mr::New<XmlPrefsValue<GameSettingsData>>(mr::String::FromUtf16(kPrefsKey.data(), kPrefsKey.size()));
    return statics.stored;
}

void GameSettings::SetSoundVolume(float value)
{
    // The object is edited in place and Save takes no argument, so the assignment must come first.
    // The value is stored as given; no range is enforced here.
    get_Stored()->get_Value()->soundVolume = value;
    get_Stored()->Save();
}

void GameSettings::SetMusicVolume(float value)
{
    get_Stored()->get_Value()->musicVolume = value;
    // Every call saves, so a caller that reports each small change of a volume also saves each
    // time.
    get_Stored()->Save();
}

void GameSettings::SetLanguage(mr::String value)
{
    get_Stored()->get_Value()->language = value;
    get_Stored()->Save();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GameSettingsData, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameSettingsData").Serializable();
    // The XML serializer handles only public members, so a field has to stay public to be part of
    // a serialized document.
    MR_FIELD(c, soundVolume, mr::Public);
    MR_FIELD(c, musicVolume, mr::Public);
    MR_FIELD(c, language, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::GameSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameSettings");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, stored, mr::Private);
    MR_STATIC_FIELD(c, soundVolume, mr::Private);
    MR_STATIC_FIELD(c, musicVolume, mr::Private);
    MR_STATIC_FIELD(c, language, mr::Private);
    // The properties have getters only: a setting is changed through its accessor, and the
    // accessor itself cannot be replaced through the property.
    MR_PROPERTY_GET(c, Stored);
    MR_PROPERTY_GET(c, SoundVolume);
    MR_PROPERTY_GET(c, MusicVolume);
    MR_PROPERTY_GET(c, Language);
    MR_STATIC_METHOD(c, Unload, mr::Public);
    MR_STATIC_METHOD(c, GetSoundVolume, mr::Private);
    MR_STATIC_METHOD(c, SetSoundVolume, mr::Private);
    MR_STATIC_METHOD(c, GetMusicVolume, mr::Private);
    MR_STATIC_METHOD(c, SetMusicVolume, mr::Private);
    MR_STATIC_METHOD(c, GetLanguage, mr::Private);
    MR_STATIC_METHOD(c, SetLanguage, mr::Private);
}
