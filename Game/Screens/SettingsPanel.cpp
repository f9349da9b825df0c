/*
 * Connects three toggles to setting values that live outside the panel's instance, and shows a
 * version line. OnEnable loads each toggle from its value and binds a static callback that writes
 * changes back. The frame rate preference has two listeners of its own: one stores it, and the
 * other applies it to the engine between OnEnable and OnDisable. The lowFrameRate value must exist
 * before the panel is enabled, since it is used there without a null check.
 */
#include "Game/Screens/SettingsPanel.h"

#include "Game/Audio/AudioCueManager.h"
#include "Game/Config/GameConfig.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Util/CallRecord.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"

namespace Brelloq
{
// The stored value goes into the cell before the listener is added, so loading the preference does
// not write it straight back.
mr::Ref<ObservableValue<bool>> SettingsPanel::CreateLowFrameRatePreference()
{
    mr::Ref<ObservableValue<bool>> value = mr::New<ObservableValue<bool>>();
    value->cell = PrefsUtil::GetBool(TextOf(kLowFrameRateKey), false);
    value->AddListenerSilent(mr::New<Switch>(mr::Bind<&SettingsPanel::StoreLowFrameRate>()));
    return value;
}

// This class never removes this listener, so a change is stored even while the panel is disabled,
// when ApplyFrameRate is no longer subscribed.
void SettingsPanel::StoreLowFrameRate(bool on)
{
    PrefsUtil::SetBool(TextOf(kLowFrameRateKey), on, true);
}

void SettingsPanel::ApplyFrameRate(bool on)
{
    CallRecord::Add(on ? u"SettingsPanel.ApplyFrameRate true" : u"SettingsPanel.ApplyFrameRate false");
    // The flag means the low rate is on, so true selects kLowFrameRate and false returns to
    // kFullFrameRate.
    OndrelEngine::Application::set_targetFrameRate(on ? kLowFrameRate : kFullFrameRate);
}

// The value belongs to AudioCueManager; the panel keeps no copy and reads it again in each
// OnEnable.
void SettingsPanel::WriteSound(bool on)
{
    AudioCueManager::S().soundEnabled->set_Value(on);
}

void SettingsPanel::WriteLoop(bool on)
{
    AudioCueManager::S().loopEnabled->set_Value(on);
}

void SettingsPanel::WriteLowFrameRate(bool on)
{
    // Neither stores nor applies anything directly: both follow from the value's listeners, so
    // code that sets the value without the toggle gets the same effect.
    S().lowFrameRate->set_Value(on);
}

void SettingsPanel::BindSwitch(mr::Ref<OndrelEngine::UI::CheckToggle> toggle, bool value, mr::Ref<Switch> callback, std::u16string_view name)
{
    // Each toggle is checked by itself, so a missing one is logged and the others still work.
    if (!IsLive(toggle))
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"SettingsPanel: no toggle for "_ms, TextOf(name)), mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The toggle may still hold the listener of an earlier binding. As it is given the setting's
    // current value, a call to that listener would only write back what is already there.
    toggle->set_isChecked(value);
    // Each opening of the screen binds again: the listener of the last binding goes first, so a
    // toggle never holds more than one.
    toggle->valueChanged->RemoveListener(callback);
    ObjectUtil::BindToggle(toggle, callback);
}

void SettingsPanel::OnEnable()
{
    // The delegates are created once and kept, because the RemoveListener calls must be given the
    // same delegate that was added. A new one for each opening would leave that match to chance.
    Statics& statics = S();
    if (!statics.soundCallback)
        statics.soundCallback = mr::New<Switch>(mr::Bind<&SettingsPanel::WriteSound>());
    if (!statics.loopCallback)
        statics.loopCallback = mr::New<Switch>(mr::Bind<&SettingsPanel::WriteLoop>());
    if (!statics.lowFrameRateCallback)
        statics.lowFrameRateCallback = mr::New<Switch>(mr::Bind<&SettingsPanel::WriteLowFrameRate>());
    if (!statics.frameRateHandler)
        statics.frameRateHandler = mr::New<Switch>(mr::Bind<&SettingsPanel::ApplyFrameRate>());
    AudioCueManager::Statics& audio = AudioCueManager::S();
    BindSwitch(soundToggle, audio.soundEnabled->get_Value(), statics.soundCallback, u"sound effects");
    BindSwitch(loopToggle, audio.loopEnabled->get_Value(), statics.loopCallback, u"music");
    // Subscribed once: a second enable without a disable does not add the handler again.
    statics.lowFrameRate->RemoveListener(statics.frameRateHandler);
    // Subscribed before the toggle is bound, so the handler is in place by the time the player can
    // change the value.
    statics.lowFrameRate->AddListener(statics.frameRateHandler);
    BindSwitch(lowFrameRateToggle, statics.lowFrameRate->get_Value(), statics.lowFrameRateCallback, u"the reduced frame rate");
}

void SettingsPanel::OnDisable()
{
    Statics& statics = S();
    // The handler is null until the first OnEnable, and there is nothing to remove before that.
    // After removal the engine keeps the last target frame rate that was set.
    if (statics.frameRateHandler)
        statics.lowFrameRate->RemoveListener(statics.frameRateHandler);
}

void SettingsPanel::SetShown(bool shown)
{
    Base::SetShown(shown);
    if (!shown)
        return;
    // The line is built again at each showing, so it follows a configuration or text table that
    // has changed since the last one.
    if (IsLive(infoText))
        infoText->set_Text(BuildInfoLine());
    else
        OndrelEngine::Debug::LogError(u"SettingsPanel: no information text"_ms, mr::Ref<OndrelEngine::Object>(this));
}

// With both flags set, the order is prefix, version, info suffix, restricted suffix, separator,
// table version. Without a configuration both suffixes are left out and the rest is still shown.
mr::String SettingsPanel::BuildInfoLine()
{
    mr::String line = mr::String::Concat(TextOf(kVersionPrefix), GameConfig::GetVersionText());
    if (mr::Ref<GameConfig> config = GameConfig::SingletonInstance())
    {
        if (config->showInfoSuffix)
            line = mr::String::Concat(line, TextOf(kInfoSuffix));
        if (config->restrictedMode)
            line = mr::String::Concat(line, TextOf(kRestrictedSuffix));
    }
    return mr::String::Concat(line, TextOf(kTableSeparator), LocalizationManager::GetTableVersion());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SettingsPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SettingsPanel");
    MR_FIELD(c, soundToggle, mr::Public);
    MR_FIELD(c, loopToggle, mr::Public);
    MR_FIELD(c, lowFrameRateToggle, mr::Public);
    MR_FIELD(c, infoText, mr::Public);
    // Public, unlike the four delegates below, so that other code can read the preference or
    // listen to it.
    MR_STATIC_FIELD(c, lowFrameRate, mr::Public);
    MR_STATIC_FIELD(c, soundCallback, mr::Private);
    MR_STATIC_FIELD(c, loopCallback, mr::Private);
    MR_STATIC_FIELD(c, lowFrameRateCallback, mr::Private);
    MR_STATIC_FIELD(c, frameRateHandler, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, CreateLowFrameRatePreference, mr::Public);
    MR_STATIC_METHOD(c, ApplyFrameRate, mr::Public);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, SetShown, mr::Public).Virtual();
    MR_STATIC_METHOD(c, BuildInfoLine, mr::Public);
    MR_STATIC_METHOD(c, WriteSound, mr::Private);
    MR_STATIC_METHOD(c, WriteLoop, mr::Private);
    MR_STATIC_METHOD(c, WriteLowFrameRate, mr::Private);
    MR_STATIC_METHOD(c, StoreLowFrameRate, mr::Private);
}
