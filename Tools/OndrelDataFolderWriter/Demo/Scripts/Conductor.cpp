/*
 * Replays a fixed table of audio calls, each row due a set number of updates after firstUpdate,
 * and logs the outcome of each. Every update scans the whole table, so rows that share an update
 * run in table order. Cue rows go through a static call and judge the result by comparing the
 * cue's recorded start time before and after. Loop rows need the cue manager on the same object
 * and read its user count, player and source.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Conductor.h"

#include <string>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace ConductorDetail
{
enum class Call
{
    ReportEarlierCues,
    Cue,
    AddLoopUser,
    RemoveLoopUser,
    ReportLoop,
};

struct Step
{
    int32_t after; // updates after the first
    Call call;
};

// Also the default cue of LastStart, so the cue rows play and measure the same one.
constexpr int32_t kCue = 4;
// The hand-worked table: cue 4 (a 0.2 s clip) at 0, 1 (held back) and 20 (0.33 s later at 60
// frames a second: it sounds again); the loop's users 0 -> 1 -> 2 -> 1 -> 0 -> 0.
constexpr Step kSteps[] = {
    {0, Call::ReportEarlierCues},
    {0, Call::Cue},
    {1, Call::Cue},
    {20, Call::Cue},
    {30, Call::AddLoopUser},
    {31, Call::ReportLoop},
    {32, Call::AddLoopUser},
    {50, Call::RemoveLoopUser},
    {51, Call::RemoveLoopUser},
    {52, Call::ReportLoop},
    {53, Call::RemoveLoopUser},
};

void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// When the cue's clip last started, as the cue player recorded it (-1 before its first play).
float LastStart(int32_t cue = kCue)
{
    // The cast gives null when there is no record of this type, which becomes -1. The entry itself
    // is used unchecked, so the cue must exist in the sound library.
    mr::Ref<ClipPlayRecord> play = mr::As<ClipPlayRecord>(SoundLibrary::GetEntry(cue)->playRecord);
    return play ? play->startTime : -1.0f;
}
} // namespace ConductorDetail

void Conductor::Update()
{
    using namespace ConductorDetail;
    ++m_Updates;
    mr::Ref<AudioCueManager> manager = GetComponent<AudioCueManager>();
    for (const Step& step : kSteps)
    {
        // With firstUpdate at 60, the row at 20 runs on update 80. Both rows at 0 run on update
        // 60, the report first, so it describes the state before this script plays anything.
        if (m_Updates != firstUpdate + step.after)
            continue;
        const std::string at = "Conductor: update " + std::to_string(m_Updates) + " ";
        if (step.call == Call::ReportEarlierCues)
        {
            // The gong's cue 3 and the bell's click, cue 7, played at the scene-ready event.
            Say(at + "the gong's cue 3 sounded " + (LastStart(3) >= 0.0f ? "yes" : "no") + ", the bell's cue 7 " + (LastStart(7) >= 0.0f ? "yes" : "no"));
            continue;
        }
        if (step.call == Call::Cue)
        {
            // Must be read before the call: a cue that sounds moves the recorded start, say from
            // -1 to 2.5, while one held back leaves it as it was.
            const float before = LastStart();
            AudioCueManager::PlayCue(kCue, 0, 0);
            Say(at + "cue " + std::to_string(kCue) + (LastStart() != before ? " sounds" : " held back"));
            continue;
        }
        // Checked only here because the rows above work without the manager. The return drops the
        // remaining rows of this update, and each later update with a loop row logs the error
        // again.
        if (!IsLive(manager))
        {
            OndrelEngine::Debug::LogError(u"Conductor: no cue manager beside it"_ms);
            return;
        }
        if (step.call == Call::ReportLoop)
        {
            mr::Ref<OndrelEngine::AudioSource> source = manager->loopSource;
            // A missing source or clip is still reported, as not playing and "none".
            mr::Ref<OndrelEngine::AudioClip> clip = IsLive(source) ? source->get_clip() : nullptr;
            Say(at + "loop source playing " + (IsLive(source) && source->get_isPlaying() ? "yes" : "no") + ", clip " +
                (IsLive(clip) ? clip->get_name().ToUtf8() : std::string("none")));
            continue;
        }
        // Only the add and remove rows get this far. A new Call value without its own branch above
        // would count as a removal.
        manager->SetLoopUser(step.call == Call::AddLoopUser);
        Say(at + (step.call == Call::AddLoopUser ? "adds" : "removes") + " a loop user: users " + std::to_string(manager->loopUsers) + ", loop player " +
            (IsLive(manager->loopPlayer) && manager->loopPlayer->get_State() ? "on" : "off"));
    }
}
} // namespace Brelloq::Demo

// The update counter and Update are public in the C++ class but listed as private here.
MR_DESCRIBE(Brelloq::Demo::Conductor, c)
{
    using Brelloq::Demo::Conductor;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Conductor");
    MR_FIELD(c, firstUpdate, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
