#include "Game/Audio/AudioCueManager.h"

#include "Game/Prefs/PrefsUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void AudioCueManager::cctor()
{
    Statics& statics = StaticsStorage();
    statics.soundEnabled = PrefsUtil::CreateBoolPreference(u"audio.sound"_ms, true, true);
    statics.loopEnabled = PrefsUtil::CreateBoolPreference(u"audio.music"_ms, true, true);
}

void AudioCueManager::PlayCue(int32_t cue, int32_t unusedA, int32_t unusedB)
{
    (void)cue;
    (void)unusedA;
    (void)unusedB;
    Statics& statics = S();
    ++statics.cueRequests;
    if (!statics.reportedSilentCues)
    {
        statics.reportedSilentCues = true;
        OndrelEngine::Debug::Log(u"AudioCueManager: the cue player has no sound library yet; cues stay silent"_ms);
    }
}

void AudioCueManager::SetSoundEnabled(bool enabled)
{
    S().soundEnabled->set_Value(enabled);
    S().loopEnabled->set_Value(enabled);
}

void AudioCueManager::SetLoopUser(bool adding)
{
    if (!adding && loopUsers <= 0)
        return;
    loopUsers += adding ? 1 : -1;
    Statics& statics = S();
    if (!statics.reportedSilentLoop)
    {
        statics.reportedSilentLoop = true;
        OndrelEngine::Debug::Log(u"AudioCueManager: the background loop has no player yet; it stays silent"_ms);
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AudioCueManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AudioCueManager");
    MR_FIELD(c, loopUsers, mr::Private);
    MR_STATIC_FIELD(c, soundEnabled, mr::Private);
    MR_STATIC_FIELD(c, loopEnabled, mr::Private);
    MR_STATIC_FIELD(c, cueRequests, mr::Private);
    MR_STATIC_FIELD(c, reportedSilentCues, mr::Private);
    MR_STATIC_FIELD(c, reportedSilentLoop, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, PlayCue, mr::Public);
    MR_STATIC_METHOD(c, PlayCue7, mr::Public);
    MR_STATIC_METHOD(c, SetSoundEnabled, mr::Public);
    MR_METHOD(c, SetLoopUser, mr::Public);
}
