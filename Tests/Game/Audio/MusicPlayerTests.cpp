// The music player and its channels over fakes of the audio natives, at 1/60 s frames: the first
// track under the music switch, chapter changes (kept, or faded out, in and swapped), the loop
// restart, the lead time after a switch, and bad scene data (missing holders, chapters without
// music, fader speeds of 0); the channel's random start below the clip's length.
#include <cmath>
#include <limits>
#include <string>

#include "Game/Audio/MusicPlayer.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Util/PersistentObjects.h"
#include "Tests/Game/Audio/AudioTestSupport.h"

namespace
{
using AudioTestSupport::AudioTest;
using Brelloq::AudioChannel;
using Brelloq::MusicPlayer;
using GameFixture::AccessorProbeTween;
using OndrelEngine::AudioClip;
using OndrelEngine::AudioSource;

// Adds two tracks and builders for a player, its channel holders and level entries. Tests change
// the current entry, run frames, and compare the two faders' states with the channels' clips.
class MusicPlayerTest : public AudioTest
{
public:
    // At 1/60 s a frame this makes 30 frames: Frames(40) runs past a whole fade, and Frames(10)
    // ends in the middle of one.
    static constexpr float kFaderSpeed = 2.0f; // a fade lasts half a second

    void SetUp() override
    {
        // The base setup clears the library singleton, so Library has to come after it.
        AudioTest::SetUp();
        mr::Ref<Brelloq::SoundLibrary> library = Library({});
        trackA = Entry(Clip("trackA", 100.0f), 0.8f, "Music/A");
        trackB = Entry(Clip("trackB", 100.0f), 0.6f, "Music/B");
        // The tracks are extra sounds, not cues, so the player finds them without a cue number.
        library->extraSounds->Add(trackA);
        library->extraSounds->Add(trackB);
    }
    void TearDown() override
    {
        // This list is static; emptied here, it carries no object of this test into the next.
        Brelloq::PersistentObjects::S().kept->Clear();
        AudioTest::TearDown();
    }
    // A channel holder: a fader (also the channel's player) and a source.
    mr::Ref<AccessorProbeTween> Holder(const char* name)
    {
        GameObject& holder = Sleeping(name);
        mr::Ref<AccessorProbeTween> fader = Add<AccessorProbeTween>(holder);
        fader->created = Cell(0.0f)->Accessor();
        fader->speed = kFaderSpeed;
        fader->easing = Brelloq::EaseType::Linear;
        Source(holder, (std::string(name) + "Source").c_str());
        // Woken once fader and source are both on the object and the fader's speed is set.
        Wake(holder);
        return fader;
    }
    mr::Ref<MusicPlayer> Player(int holders = 2)
    {
        GameObject& object = Sleeping("music");
        mr::Ref<MusicPlayer> player = Add<MusicPlayer>(object);
        // At most 2, since faders has two places. A second call replaces the faders of the first,
        // as BadSceneData does with Player(1).
        player->channelHolders = mr::Array<mr::Ref<OndrelEngine::Component>>::New(holders);
        for (int i = 0; i < holders; ++i)
        {
            faders[i] = Holder(i == 0 ? "first" : "second");
            player->channelHolders[i] = mr::Ref<OndrelEngine::Component>(faders[i]);
        }
        // The holders must be in the array by now, because the player builds its channels from
        // them when it wakes.
        Wake(object);
        return player;
    }
    static mr::Ref<Brelloq::SceneEntry> Level(int chapter, const char* theme = "")
    {
        // A bare entry with just the chapter data filled in: the index, and a theme name that is
        // empty unless given.
        mr::Ref<Brelloq::LevelGroup> group = mr::New<Brelloq::LevelGroup>();
        group->index = chapter;
        group->themeName = mr::String::FromUtf8(theme);
        mr::Ref<Brelloq::SceneEntry> entry = mr::New<Brelloq::SceneEntry>();
        entry->chapter = group;
        return entry;
    }
    static std::string ClipOf(mr::Ref<AudioChannel> channel) { return AudioTestSupport::NameOf(State(channel->source).clip); }

    mr::Ref<Brelloq::SoundEntry> trackA, trackB;
    mr::Ref<AccessorProbeTween> faders[2];
};

TEST_F(MusicPlayerTest, TheFirstTrackWaitsForTheMusicSwitch)
{
    // Turned off before the player exists, so that the first track meets a switch that is already
    // off.
    Brelloq::AudioCueManager::S().loopEnabled->set_Value(false);
    mr::Ref<MusicPlayer> player = Player();
    mr::Ref<AudioChannel> first = player->current;
    EXPECT_EQ(State(first->source).priority, 0);
    EXPECT_EQ(State(player->next->source).priority, 0);
    player->OnCurrentEntryChanged(Level(0));
    Frames(5);
    EXPECT_EQ(ClipOf(first), "trackA");
    EXPECT_GE(State(first->source).time, 0.0f);
    // The start position is random, so only its range below the 100 s of the clip can be checked.
    EXPECT_LT(State(first->source).time, 100.0f);
    EXPECT_FALSE(faders[0]->get_State()) << "assigned, not played";
    EXPECT_FALSE(player->IsSwitching());
    // Turning the switch on starts the track that was assigned earlier, with no new entry change,
    // and leaves the other channel off.
    Brelloq::AudioCueManager::S().loopEnabled->set_Value(true);
    EXPECT_TRUE(faders[0]->get_State());
    EXPECT_FALSE(faders[1]->get_State());
    Brelloq::AudioCueManager::S().loopEnabled->set_Value(false);
    EXPECT_FALSE(faders[0]->get_State());
}

TEST_F(MusicPlayerTest, ANewChapterFadesOutThenInAndSwapsTheChannels)
{
    mr::Ref<MusicPlayer> player = Player();
    mr::Ref<AudioChannel> first = player->current;
    mr::Ref<AudioChannel> second = player->next;
    player->OnCurrentEntryChanged(Level(0));
    Frames(40);
    EXPECT_TRUE(faders[0]->get_State());
    EXPECT_FALSE(player->IsSwitching());
    // A level of the same chapter keeps the track.
    player->OnCurrentEntryChanged(Level(2));
    // The index is now 2 instead of 0, yet no switch starts: a different index alone does not
    // change the track.
    EXPECT_FALSE(player->IsSwitching());
    EXPECT_EQ(player->current.ObjectStart(), first.ObjectStart());

    player->OnCurrentEntryChanged(Level(1));
    // A third of the fade-out. The old fader is already set to off but still running, and the new
    // clip is assigned without being faded in.
    Frames(10);
    EXPECT_FALSE(faders[0]->get_State()) << "fading out";
    EXPECT_TRUE(faders[0]->get_IsRunning());
    EXPECT_FALSE(faders[1]->get_State()) << "the new track waits for the fade-out";
    EXPECT_EQ(ClipOf(second), "trackB");
    EXPECT_LT(State(second->source).time, 100.0f);
    // A switch asked for meanwhile is dropped.
    player->SwitchTo(trackA);
    // 10 + 25 = 35 frames, just past the 30 of the fade-out, so the second fader has been turned
    // on.
    Frames(25);
    EXPECT_TRUE(faders[1]->get_State()) << "fading in";
    Frames(40);
    EXPECT_FALSE(player->IsSwitching());
    // The channels change places only after both fades, and the old one becomes next, ready for
    // the following switch.
    EXPECT_EQ(player->current.ObjectStart(), second.ObjectStart());
    EXPECT_EQ(player->next.ObjectStart(), first.ObjectStart());
    // Still trackB, so the SwitchTo(trackA) made during the fade was not carried out later either.
    EXPECT_EQ(ClipOf(second), "trackB");
    EXPECT_FLOAT_EQ(player->fadeTime, 1.0f / kFaderSpeed);
}

TEST_F(MusicPlayerTest, TheLoopRestartStartsTheSameTrackFromItsBeginning)
{
    mr::Ref<MusicPlayer> player = Player();
    player->OnCurrentEntryChanged(Level(0));
    Frames(40);
    mr::Ref<AudioChannel> first = player->current;
    // The fakes do not advance a source, so the test sets both playing and the position.
    State(first->source).playing = true;
    // More than the lead time (2 s + 0.1 s) left: nothing yet.
    State(first->source).time = 97.8f;
    Frames(1);
    EXPECT_FALSE(player->IsSwitching());
    // 2.0 s are left of the 100 s, less than the 2.1 s lead; at 97.8 it was 2.2 s.
    State(first->source).time = 98.0f;
    Frames(2);
    EXPECT_TRUE(player->IsSwitching());
    mr::Ref<AudioChannel> second = player->next;
    EXPECT_EQ(ClipOf(second), "trackA");
    // The restart begins at 0, where a chapter change picks a random position.
    EXPECT_EQ(State(second->source).time, 0.0f);
    // The old copy fades out while the new one fades in, unlike a chapter change, where the second
    // fader waits.
    EXPECT_FALSE(faders[0]->get_State());
    EXPECT_TRUE(faders[1]->get_State()) << "the copies cross-fade at once";
    State(first->source).playing = false;
    Frames(40);
    EXPECT_EQ(player->current.ObjectStart(), second.ObjectStart());
}

TEST_F(MusicPlayerTest, BadSceneData)
{
    // A fader speed that cannot give a lead time keeps the previous one (reported once).
    mr::Ref<MusicPlayer> player = Player();
    // Only the first speed is usable: 1 / 4 = 0.25 s. Infinity is above 0 but would give a time of
    // 0, and NaN fails every ordering comparison, so both need handling beside 0 and -1.
    const float rows[] = {4.0f, 0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float speed : rows)
        player->ApplyFadeSpeed(speed);
    EXPECT_FLOAT_EQ(player->fadeTime, 0.25f);
    // Four of the speeds are refused, with a single report for all of them.
    EXPECT_EQ(Count("MusicPlayer: a fader speed that is not above 0 keeps the lead time"), 1);

    // A chapter without music keeps the current track (reported once).
    player->OnCurrentEntryChanged(Level(0));
    Frames(40);
    // The theme path matches no library entry. Asking twice checks that the second miss adds no
    // report.
    for (int i = 0; i < 2; ++i)
        player->OnCurrentEntryChanged(Level(5, "Music/none"));
    EXPECT_FALSE(player->IsSwitching());
    EXPECT_EQ(ClipOf(player->current), "trackA");
    EXPECT_EQ(Count("MusicPlayer: the chapter has no music; the current track plays on"), 1);

    // One holder: one error at start, silent; each call on a missing channel is reported.
    mr::Ref<MusicPlayer> broken = Player(1);
    EXPECT_EQ(Count("MusicPlayer: two channel holders are needed; the music stays silent"), 1);
    broken->OnCurrentEntryChanged(Level(1));
    MusicPlayer::SetChannelPlaying(broken->current, true);
    MusicPlayer::SetChannelPlaying(mr::New<AudioChannel>(), true);
    // Two direct calls, two reports: one for the broken player's channel and one for an
    // AudioChannel without its parts. The entry change on the broken player adds none.
    EXPECT_EQ(Count("MusicPlayer: no channel to play on"), 2);
}

TEST_F(MusicPlayerTest, ARandomStartLiesBelowTheClipsLength)
{
    // Static, so that the lambda can read it without a capture.
    static float drawn = 0.0f;
    ScriptingTestHarness::FakeInternalCall random{"OndrelEngine.Random::Range(System.Single,System.Single)", +[](float, float) { return drawn; }};
    mr::Ref<AudioChannel> channel = AudioChannel::Create(Holder("holder"));
    mr::Ref<AudioSource> source = channel->source;
    ASSERT_TRUE(channel->flag);
    mr::Ref<Brelloq::SoundEntry> ten = Entry(Clip("ten", 10.0f), 0.5f);
    // The lower end, a middle value and the clip's full length. A draw of 10.0 has to be brought
    // below 10, because that position is already the end of the clip.
    for (float value : {0.0f, 4.5f, 10.0f})
    {
        drawn = value;
        channel->AssignEntry(ten, true);
        EXPECT_GE(State(source).time, 0.0f) << value;
        EXPECT_LT(State(source).time, 10.0f) << value;
    }
    drawn = 4.5f;
    channel->AssignEntry(ten, false);
    // The fake would still give 4.5, so 0 shows that no random start is used when the flag is
    // false.
    EXPECT_EQ(State(source).time, 0.0f);
    EXPECT_EQ(channel->get_Entry().ObjectStart(), ten.ObjectStart());
    EXPECT_EQ(AudioTestSupport::NameOf(State(source).clip), "ten");
    // The entry's volume becomes the value the fader rises to.
    EXPECT_FLOAT_EQ(channel->fader->to, 0.5f);
    EXPECT_EQ(channel->player.ObjectStart(), channel->fader.ObjectStart()) << "the fader is the player when there is no other";
}
} // namespace
