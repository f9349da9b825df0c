/*
 * Joins a menu's sound toggle and the back key to the game. Start copies the audio switches into
 * the toggle and then attaches a listener that all instances share; Update polls the back key and
 * activates backTarget. Each missing reference is reported once per object, guarded by its own
 * flag.
 */
#include "Game/Behaviours/SoundToggleAndBackKey.h"

#include "Game/Audio/AudioCueManager.h"
#include "Game/Config/GameConfig.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void SoundToggleAndBackKey::Start()
{
    AudioCueManager::Statics& audio = AudioCueManager::S();
    // The toggle is set before the listener below is attached, because SetToggle notifies. With
    // sound off and loop on the toggle shows on, and a listener attached earlier would pass that
    // true to SetSoundEnabled.
    SetToggle(audio.soundEnabled->get_Value() || audio.loopEnabled->get_Value());
    Statics& statics = S();
    // Bound without an instance, so the delegate made by the first Start serves later ones too.
    if (!statics.setSoundEnabled)
        statics.setSoundEnabled = mr::New<System::Action<bool>>(mr::Bind<&AudioCueManager::SetSoundEnabled>());
    if (soundToggle)
        soundToggle->valueChanged->AddListener(statics.setSoundEnabled);
    else if (!reportedNoToggle)
    {
        reportedNoToggle = true;
        OndrelEngine::Debug::LogWarning(
            mr::String::Concat(u"SoundToggleAndBackKey: no sound toggle to bind on "_ms, ObjectUtil::GetObjectPath(get_transform())),
            mr::Ref<OndrelEngine::Object>(this));
    }
}

void SoundToggleAndBackKey::SetToggle(bool on)
{
    if (soundToggle)
        soundToggle->set_isChecked(on);
}

void SoundToggleAndBackKey::Update()
{
    if (!UiScreenManager::IsBackPressed())
        return;
    if (!backTarget)
    {
        // Nothing to answer with: the press does nothing (its state counts as off).
        if (!reportedNoTarget)
        {
            // Without this flag the warning would repeat at every press.
            reportedNoTarget = true;
            OndrelEngine::Debug::LogWarning(mr::String::Concat(u"SoundToggleAndBackKey: no back target, the back key does nothing on "_ms,
                                                ObjectUtil::GetObjectPath(get_transform())),
                mr::Ref<OndrelEngine::Object>(this));
        }
        return;
    }
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    // The state is read before Activate runs, so it is the one the press found. A null config
    // counts as not restricted.
    if (config && config->restrictedMode && backTarget->get_State())
    {
        OndrelEngine::Debug::Log(mr::Ref<mr::Object>(u"SoundToggleAndBackKey: the back key quits the game"_ms));
        // No return follows, so the target is activated on a quitting press as well.
        OndrelEngine::Application::Quit();
    }
    backTarget->Activate();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SoundToggleAndBackKey, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SoundToggleAndBackKey");
    MR_FIELD(c, soundToggle, mr::Public);
    MR_FIELD(c, backTarget, mr::Public);
    MR_FIELD(c, reportedNoTarget, mr::Private);
    MR_FIELD(c, reportedNoToggle, mr::Private);
    MR_STATIC_FIELD(c, setSoundEnabled, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, SetToggle, mr::Public);
    MR_METHOD(c, Update, mr::Private);
}
