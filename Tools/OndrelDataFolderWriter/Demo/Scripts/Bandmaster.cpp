#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Bandmaster.h"

#include <cstdio>
#include <string>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Tweens/FloatTweenBehaviour.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq::Demo
{
namespace BandmasterDetail
{
enum class Call
{
    Cue,
    AddLoopUser,
    RemoveLoopUser,
    Fade,
    ReportLoop,
    TurnVane,
    ReportVane,
};

struct Step
{
    int32_t update;
    Call call;
};

constexpr int32_t kCue = 4;
// The hand-worked table, at 60 updates a second: cue 4 (a 0.2 s clip) at 30, 36 (held back) and
// 60 (half a second after the first: it sounds again); the vane's two quarter turns (a second
// each); the loop's users 0 -> 1 at 120, its fader's fade in (a second) at 121 and out at 200, and
// the users back to 0 (the second removal changes nothing) once the fade out is over.
constexpr Step kSteps[] = {
    {30, Call::Cue},
    {36, Call::Cue},
    {60, Call::Cue},
    {100, Call::TurnVane},
    {120, Call::AddLoopUser},
    {121, Call::Fade},
    {190, Call::ReportLoop},
    {190, Call::ReportVane},
    {191, Call::TurnVane},
    {200, Call::Fade},
    {270, Call::ReportLoop},
    {270, Call::ReportVane},
    {271, Call::RemoveLoopUser},
    {272, Call::RemoveLoopUser},
    {273, Call::ReportLoop},
};

void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string Fixed(float value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<double>(value) + 0.0);
    return text;
}

// When the cue's clip last started, as the cue player recorded it (-1 before its first play).
float LastStart()
{
    mr::Ref<ClipPlayRecord> play = mr::As<ClipPlayRecord>(SoundLibrary::GetEntry(kCue)->playRecord);
    return play ? play->startTime : -1.0f;
}
} // namespace BandmasterDetail

void Bandmaster::Update()
{
    using namespace BandmasterDetail;
    ++m_Updates;
    for (const Step& step : kSteps)
    {
        if (m_Updates != step.update)
            continue;
        const std::string at = "Bandmaster: update " + std::to_string(m_Updates) + " ";
        if (step.call == Call::Cue)
        {
            const float before = LastStart();
            AudioCueManager::PlayCue(kCue, 0, 0);
            Say(at + "cue " + std::to_string(kCue) + (LastStart() != before ? " sounds" : " held back"));
            continue;
        }
        if (step.call == Call::TurnVane || step.call == Call::ReportVane)
        {
            if (!IsLive(vane))
            {
                OndrelEngine::Debug::LogError(u"Bandmaster: no vane to turn"_ms);
                return;
            }
            if (step.call == Call::TurnVane)
                vane->Activate();
            Say(at + (step.call == Call::TurnVane ? "turns the vane" : "vane at " + Fixed(vane->get_transform()->get_localEulerAngles().z, "%.1f") + " degrees"));
            continue;
        }
        mr::Ref<AudioCueManager> manager = GetComponent<AudioCueManager>();
        if (!IsLive(manager) || !IsLive(manager->loopFader) || !IsLive(manager->loopSource))
        {
            OndrelEngine::Debug::LogError(u"Bandmaster: no cue manager with a faded loop beside it"_ms);
            return;
        }
        mr::Ref<FloatTweenBehaviour> fader = manager->loopFader;
        mr::Ref<OndrelEngine::AudioSource> source = manager->loopSource;
        if (step.call == Call::Fade)
        {
            // The fader's ends exchange at each run: the first fades in, the second out.
            fader->Activate();
            Say(at + "fades the loop from " + Fixed(fader->from, "%.2f") + " to " + Fixed(fader->to, "%.2f"));
            continue;
        }
        if (step.call == Call::ReportLoop)
        {
            mr::Ref<OndrelEngine::AudioClip> clip = source->get_clip();
            Say(at + "loop source " + (source->get_isPlaying() ? "playing" : "stopped") + " at volume " + Fixed(source->get_volume(), "%.2f") + ", clip " +
                (IsLive(clip) ? clip->get_name().ToUtf8() : std::string("none")));
            continue;
        }
        manager->SetLoopUser(step.call == Call::AddLoopUser);
        Say(at + (step.call == Call::AddLoopUser ? "adds" : "removes") + " a loop user: users " + std::to_string(manager->loopUsers) + ", loop player " +
            (IsLive(manager->loopPlayer) && manager->loopPlayer->get_State() ? "on" : "off"));
    }
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Bandmaster, c)
{
    using Brelloq::Demo::Bandmaster;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Bandmaster");
    MR_FIELD(c, vane, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
