// The sound library, the cue manager and the small sound behaviours over fakes of the audio
// natives: the cue hold-back table, the library lookups and their errors, the loop's users, the
// drag sound table, the wake-up's sources, and the step, toggle and cue behaviours.
#include <cmath>
#include <string>
#include <vector>

#include "Game/Audio/AudioSourceStep.h"
#include "Game/Scenes/SceneEntry.h"
#include "Tests/Game/Audio/AudioTestSupport.h"

namespace
{
using AudioTestSupport::AudioTest;
using OndrelEngine::AudioClip;
using OndrelEngine::AudioSource;
using Brelloq::AudioCueManager;
using Brelloq::SoundLibrary;
using GameFixture::AccessorProbeTween;

using Calls = std::vector<std::string>;

// Adds a woken AudioCueManager to the audio fixture. The tests drive it through its static calls
// or the returned reference and then read the effects from the recorded calls, the source states
// and the log counts. loop and loopSource stay null unless Manager(true) is used.
class AudioCueTest : public AudioTest
{
public:
    // The manager on an object that carries the drag source; the loop player (a fader with its own
    // source) on another object when withLoop.
    mr::Ref<AudioCueManager> Manager(bool withLoop = false)
    {
        // The holder is woken last, after the drag source and loopPlayer are in place, because the
        // wake-up is when the manager takes them over and adds its own cue source.
        GameObject& holder = Sleeping("cues");
        Source(holder, "drag");
        mr::Ref<AudioCueManager> manager = Add<AudioCueManager>(holder);
        if (withLoop)
        {
            GameObject& loopObject = Sleeping("loop");
            loop = Add<AccessorProbeTween>(loopObject);
            loop->created = Cell(0.0f)->Accessor();
            loopSource = Source(loopObject, "loopSource");
            Wake(loopObject);
            manager->loopPlayer = loop;
        }
        Wake(holder);
        // Drops what the wake-up recorded, so that a test's first TakeCalls holds only the calls
        // it caused itself.
        TakeCalls();
        return manager;
    }
    mr::Ref<AccessorProbeTween> loop;
    mr::Ref<AudioSource> loopSource;
};

// Plays cues through one manager at set game times and checks each time whether a one-shot was
// recorded.
TEST_F(AudioCueTest, CuesAreHeldBackWhileTheirClipPlays)
{
    // Cue 5 is the only clip of 1 s here; the others last 0.5 s.
    Library({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f});
    Manager();
    struct Row
    {
        int cue;
        float time;
        bool sounds;
    };
    // Cue 5 (1 s): held back up to and including exactly its length after the first play.
    const Row rows[] = {{5, 0.0f, true}, {5, 0.5f, false}, {5, 1.0f, false}, {5, 1.001f, true}, {0, 1.001f, true}, {0, 1.001f, true}};
    // The rows share one manager, so each result depends on the plays before it. Cue 5 sounds at
    // 0, is refused at 0.5 and at 1.0 (exactly 1 s later), and sounds at 1.001. Cue 0 sounds twice
    // at the same moment, so the hold-back does not cover it.
    for (const Row& row : rows)
    {
        AudioTestSupport::g_Time = row.time;
        AudioCueManager::PlayCue(row.cue, 0, 0);
        // The name "added" belongs to the source the manager created on waking. Cue 5 has volume
        // 0.1 x 6, so the expected record is "added oneshot cue5 0.60".
        const std::string expected = "added oneshot cue" + std::to_string(row.cue) + " " + std::to_string(0.1f * (row.cue + 1)).substr(0, 4);
        EXPECT_EQ(TakeCalls(), row.sounds ? Calls{expected} : Calls{}) << "cue " << row.cue << " at " << row.time;
    }
}

TEST_F(AudioCueTest, CuesAreSilentWithSoundOffWhileLoadingAndWithoutAClip)
{
    mr::Ref<SoundLibrary> library = Library({0.5f, 0.5f});
    // The entry itself stays in the list, so the library lookup succeeds and only the manager's
    // report about the missing clip is expected.
    library->cues->get_Item(1)->clip = nullptr;
    Manager();
    // Cue 0 has a clip, so only the sound switch can silence the first call and only the loading
    // flag the second. Each is put back before the next step, so the two causes are tried
    // separately.
    AudioCueManager::S().soundEnabled->set_Value(false);
    AudioCueManager::PlayCue(0, 0, 0);
    AudioCueManager::S().soundEnabled->set_Value(true);
    Brelloq::SceneEntry::set_IsLoading(true);
    AudioCueManager::PlayCue(0, 0, 0);
    // The loading flag is static and ResetAudioStatics does not touch it, so the test turns it off
    // again itself.
    Brelloq::SceneEntry::set_IsLoading(false);
    EXPECT_TRUE(TakeCalls().empty());
    AudioCueManager::PlayCue(1, 0, 0);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(Count("AudioCueManager: no clip for cue 1"), 1);
    // A number outside the cues: the library's error, then the missing clip's information.
    AudioCueManager::PlayCue(7, 0, 0);
    EXPECT_EQ(Count("SoundLibrary: no sound for cue 7"), 1);
    EXPECT_EQ(Count("AudioCueManager: no clip for cue 7"), 1);
}

// PlayCueGuarded measures its wait in real time, while PlayCue above follows game time.
TEST_F(AudioCueTest, GuardedCuesHoldBackOnTheRealClock)
{
    Library({0.5f, 0.5f, 0.5f, 2.0f});
    Manager();
    const struct
    {
        float realTime;
        bool sounds;
    } rows[] = {{0.0f, true}, {1.9f, false}, {2.0f, true}, {3.0f, false}};
    // The cue lasts 2 s. It is refused at 1.9 and sounds at 2.0, so here exactly one length is
    // enough, unlike PlayCue. The refused call did not restart the wait, but the play at 2.0 did:
    // at 3.0 only 1 s has passed.
    for (const auto& row : rows)
    {
        AudioTestSupport::g_RealTime = row.realTime;
        // Game time far apart, so that only the guard can hold the cue back.
        AudioTestSupport::g_Time += 10.0f;
        AudioCueManager::PlayCueGuarded(3);
        EXPECT_EQ(TakeCalls().size(), row.sounds ? 1u : 0u) << row.realTime;
    }
}

TEST_F(AudioCueTest, LibraryLookupsAndTheirErrors)
{
    mr::Ref<SoundLibrary> library = Library({0.5f, 0.5f});
    mr::Ref<AudioClip> extra = Clip("extra", 3.0f);
    library->extraSounds->Add(Entry(extra, 0.25f, "Music/extra"));
    // A null entry at index 2, between the two real cues and the end of the list.
    library->cues->Add(nullptr);
    // One number below the list, one that hits the null entry and one past the end. All three give
    // an entry without a clip at volume 1 instead of null, so the caller can read its fields
    // directly, and each is reported under its own number.
    for (int cue : {-1, 2, 3})
    {
        mr::Ref<Brelloq::SoundEntry> entry = SoundLibrary::GetEntry(cue);
        EXPECT_EQ(entry->clip.ObjectStart(), nullptr);
        EXPECT_EQ(entry->volume, 1.0f);
        EXPECT_EQ(Count("SoundLibrary: no sound for cue " + std::to_string(cue)), 1);
    }
    EXPECT_EQ(SoundLibrary::GetVolumeForClip(nullptr), 1.0f);
    EXPECT_EQ(Count("SoundLibrary: no clip to find a volume for"), 1);
    // The entry for this clip has volume 0.25 but sits in extraSounds, so the lookup falls back to
    // 1.
    EXPECT_EQ(SoundLibrary::GetVolumeForClip(extra), 1.0f) << "only the cues are searched by clip";
    EXPECT_EQ(Count("SoundLibrary: no cue plays the clip extra"), 1);
    EXPECT_FLOAT_EQ(SoundLibrary::GetVolumeForClip(library->cues->get_Item(1)->clip), 0.2f);
    EXPECT_EQ(SoundLibrary::FindByPath(u"Music/extra"_ms)->clip.ObjectStart(), extra.ObjectStart());
    EXPECT_EQ(SoundLibrary::FindByPath(u"music/extra"_ms).ObjectStart(), nullptr) << "ordinal";
    EXPECT_EQ(SoundLibrary::FindByName(u"extra"_ms)->clip.ObjectStart(), extra.ObjectStart());

    // ApplyVolume: the cues, then the extra sounds; not found reports only when asked.
    mr::Ref<AudioSource> source = Source(harness.NewGameObject("speaker"), "speaker");
    // The clip is written straight into the state, which records no call.
    State(source).clip = extra.ObjectStart();
    SoundLibrary::ApplyVolume(source, true, 2.0f);
    // The entry's volume times the factor: 0.25 x 2 = 0.5.
    EXPECT_FLOAT_EQ(State(source).volume, 0.5f);
    State(source).clip = Clip("stray", 1.0f).ObjectStart();
    // Both calls miss, but only the second asks for a report, so the count below is 1.
    SoundLibrary::ApplyVolume(source, false, 1.0f);
    SoundLibrary::ApplyVolume(source, true, 1.0f);
    EXPECT_EQ(Count("SoundLibrary: no sound entry for stray"), 1);
    // Still the 0.5 from the call for the extra clip: a miss leaves the source's volume alone.
    EXPECT_FLOAT_EQ(State(source).volume, 0.5f);

    // A negative volume plays silent, reported once per entry.
    mr::Ref<Brelloq::SoundEntry> loud = Entry(extra, -2.0f, "Music/negative");
    EXPECT_EQ(loud->get_Volume(), 0.0f);
    EXPECT_EQ(loud->get_Volume(), 0.0f);
    EXPECT_EQ(Count("SoundEntry: a negative volume plays silent: Music/negative"), 1);
    // A path that loads nothing is reported once per entry.
    mr::Ref<Brelloq::SoundEntry> missing = Entry(nullptr, 1.0f, "Sounds/none");
    EXPECT_EQ(missing->get_Clip().ObjectStart(), nullptr);
    EXPECT_EQ(missing->get_Clip().ObjectStart(), nullptr);
    EXPECT_EQ(Count("SoundEntry: no sound clip at the resource path Sounds/none"), 1);
}

// Checks what the manager sets up when its object wakes, with a loop player present.
TEST_F(AudioCueTest, WakeUpAddsTheCueSourceAndSetsTheLoopParts)
{
    Library({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 4.0f, 0.5f});
    mr::Ref<AudioCueManager> manager = Manager(true);
    AudioCueManager::Statics& audio = AudioCueManager::S();
    // The drag source is the one already on the holder. The cue source comes from AddComponent,
    // which the fixture's fake answers with a source named "added".
    EXPECT_EQ(AudioTestSupport::NameOf(audio.dragSource.ObjectStart()), "drag");
    EXPECT_EQ(AudioTestSupport::NameOf(audio.cueSource.ObjectStart()), "added");
    // The object given as loopPlayer is itself a fader, so it serves as loopFader too, and the
    // source beside it becomes loopSource.
    EXPECT_EQ(manager->loopFader.ObjectStart(), loop.ObjectStart());
    EXPECT_EQ(manager->loopSource.ObjectStart(), loopSource.ObjectStart());
    // A fresh SourceState has priority 128, so a 1 shows that the manager set it.
    for (mr::Ref<AudioSource> source : {audio.dragSource, audio.cueSource, loopSource})
        EXPECT_EQ(State(source).priority, 1);
    // The loop's loud end is cue 8's volume (the fade starts from silence).
    EXPECT_FLOAT_EQ(loop->to, 0.9f);
    EXPECT_EQ(loop->from, 0.0f);
}

TEST_F(AudioCueTest, TheLoopSoundsExactlyWhileItHasUsers)
{
    // Nine cues, because the loop takes its clip from cue 8.
    mr::Ref<SoundLibrary> library = Library({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 4.0f});
    mr::Ref<AudioCueManager> manager = Manager(true);
    manager->SetLoopUser(false);
    // The count stops at 0. If it went to -1, the next user would only bring it back to 0 and the
    // loop would stay silent.
    EXPECT_EQ(manager->loopUsers, 0);
    EXPECT_FALSE(loop->get_State());
    EXPECT_EQ(State(loopSource).clip, nullptr) << "removing at 0 does not touch the loop";
    manager->SetLoopUser(true);
    // Users are counted, not flagged: after two additions one removal leaves one user, and the
    // loop stays on.
    manager->SetLoopUser(true);
    EXPECT_TRUE(loop->get_State());
    EXPECT_EQ(State(loopSource).clip, library->cues->get_Item(8)->clip.ObjectStart());
    manager->SetLoopUser(false);
    EXPECT_TRUE(loop->get_State());
    AudioCueManager::S().soundEnabled->set_Value(false);
    EXPECT_FALSE(loop->get_State()) << "the switch's change re-evaluates the loop";
    AudioCueManager::S().soundEnabled->set_Value(true);
    EXPECT_TRUE(loop->get_State());
    Brelloq::SceneEntry::set_IsLoading(true);
    // For the loading flag the test asks for the new evaluation itself, while the change of the
    // sound switch above needed no call.
    manager->UpdateLoop();
    EXPECT_FALSE(loop->get_State());
    Brelloq::SceneEntry::set_IsLoading(false);
    manager->UpdateLoop();
    EXPECT_TRUE(loop->get_State());
    // One user is still counted here; the reset drops it and turns the loop off in the same call.
    manager->ResetLoopUsers();
    EXPECT_EQ(manager->loopUsers, 0);
    EXPECT_FALSE(loop->get_State());
}

// Feeds a series of drags to one manager and checks when a sound comes, which clip it uses and at
// what pitch.
TEST_F(AudioCueTest, TheDragSoundTable)
{
    Library({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    mr::Ref<AudioCueManager> manager = Manager();
    manager->dragClips = mr::Array<mr::Ref<AudioClip>>::New(2);
    manager->dragClips[0] = Clip("d0", 0.2f);
    manager->dragClips[1] = Clip("d1", 0.2f);
    // With cycling on, the sounding rows must take d0, d1, d0, d1 in turn.
    manager->cycleDragClips = true;
    mr::Ref<AudioSource> drag = AudioCueManager::S().dragSource;
    struct Row
    {
        const char* what;
        float time;
        bool special;
        float speed;
        float amount;
        const char* clip; // null: silent
        float pitch;
    };
    const Row rows[] = {
        {"exactly 0.01 is silent and adds nothing", 1.0f, false, 5.0f, 0.01f, nullptr, 0.0f},
        {"below the threshold", 1.0f, false, 5.0f, 0.5f, nullptr, 0.0f},
        {"above it", 1.0f, false, 5.0f, 0.3f, "d0", 0.5f},
        {"the interval not passed", 1.05f, false, 5.0f, 0.8f, nullptr, 0.0f},
        {"both passed, the next clip", 1.2f, false, 20.0f, 0.02f, "d1", 0.7f},
        {"and back to the first", 1.4f, false, 0.0f, 0.8f, "d0", 0.3f},
        {"a flip restarts the count", 1.6f, false, 5.0f, -0.5f, nullptr, 0.0f},
        {"the special kind's threshold", 1.8f, true, 15.0f, -0.9f, nullptr, 0.0f},
        {"its maximum speed", 2.0f, true, 15.0f, -0.2f, "d1", 0.5f},
    };
    // The summed amount, the last play time and the next clip carry over from row to row, so
    // adding or moving a row changes the later ones. For example, 0.5 is silent and 0.3 more
    // sounds; 0.02 alone would be too little, but it sounds because earlier amounts still count.
    for (const Row& row : rows)
    {
        AudioTestSupport::g_Time = row.time;
        manager->PlayDragSoundAt(row.special, row.speed, row.amount);
        const Calls calls = TakeCalls();
        if (!row.clip)
        {
            EXPECT_TRUE(calls.empty()) << row.what;
            continue;
        }
        EXPECT_EQ(calls, (Calls{"drag volume 1.00", std::string("drag oneshot ") + row.clip + " 1.00"})) << row.what;
        // The fake for the pitch records no call, so the value is read from the state. Speed 0
        // gives 0.3, speed 5 gives 0.5 and speed 20 gives 0.7; the special kind reaches 0.5 only
        // at 15.
        EXPECT_NEAR(State(drag).pitch, row.pitch, 1e-5f) << row.what;
    }
    // A maximum speed of 0 pitches at the minimum (no division by zero).
    manager->defaultDragMaxSpeed = 0.0f;
    AudioTestSupport::g_Time = 3.0f;
    manager->PlayDragSoundAt(false, 5.0f, 1.0f);
    // The last sounding row left the pitch at 0.5, so 0.3 shows that this call set it.
    EXPECT_EQ(State(drag).pitch, 0.3f);
    TakeCalls();
    // No clips: silent, reported once.
    manager->dragClips = mr::Array<mr::Ref<AudioClip>>::New(0);
    for (float time : {4.0f, 5.0f})
    {
        AudioTestSupport::g_Time = time;
        manager->PlayDragSoundAt(false, 5.0f, 1.0f);
    }
    EXPECT_TRUE(TakeCalls().size() == 0);
    EXPECT_EQ(Count("AudioCueManager: no drag clips; the drag sound stays silent"), 1);
}

TEST_F(AudioCueTest, SoundBehaviours)
{
    Library({0.5f, 0.5f, 0.5f, 0.5f});
    Manager();
    // The step plays its source (silent with sound off) and lasts while the source plays.
    GameObject& stepObject = Sleeping("stepObject");
    mr::Ref<AudioSource> stepSource = Source(stepObject, "step");
    State(stepSource).clip = Clip("steps", 0.1f).ObjectStart();
    mr::Ref<Brelloq::AudioSourceStep> step = Add<Brelloq::AudioSourceStep>(stepObject);
    Wake(stepObject);
    // With sound off the source is still started, only at volume 0, so the step lasts as long as
    // it would with sound.
    AudioCueManager::S().soundEnabled->set_Value(false);
    step->Activate();
    Frames(3);
    EXPECT_EQ(TakeCalls(), (Calls{"step volume 0.00", "step play"}));
    EXPECT_TRUE(step->get_IsRunning());
    // The fake source does not end by itself, so the test ends the sound, and the frames that
    // follow let the step notice.
    State(stepSource).playing = false;
    Frames(2);
    EXPECT_FALSE(step->get_IsRunning());
    AudioCueManager::S().soundEnabled->set_Value(true);

    // The toggle flips play and stop.
    GameObject& toggleObject = Sleeping("toggleObject");
    Source(toggleObject, "toggled");
    mr::Ref<Brelloq::AudioSourceToggle> toggle = Add<Brelloq::AudioSourceToggle>(toggleObject);
    Wake(toggleObject);
    toggle->Activate();
    toggle->Activate();
    Frames(1);
    EXPECT_EQ(TakeCalls(), (Calls{"toggled play", "toggled stop"}));

    // The cue behaviour plays its cue.
    mr::Ref<Brelloq::CueOnActivate> cue = Add<Brelloq::CueOnActivate>(harness.NewGameObject("cue"));
    // Cue 2 has volume 0.1 x 3 and plays on the manager's shared cue source, hence "added" in the
    // record.
    cue->cue = 2;
    cue->Activate();
    EXPECT_EQ(TakeCalls(), (Calls{"added oneshot cue2 0.30"}));
}
} // namespace
