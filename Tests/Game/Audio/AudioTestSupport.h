// What the sound tests share: the tween test fixture (stand-in components on game objects) with
// fakes of the audio natives that keep each stand-in source's state and record what is played,
// stand-in clips of scripted lengths and names, a scripted game and real clock, and a loaded sound
// library of such clips.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Game/Audio/AudioCueManager.h"
#include "Game/Audio/SoundLibrary.h"
#include "Managed/OndrelEngine/AudioModule/AudioSource.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/TextAsset.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace AudioTestSupport
{
using OndrelEngine::AudioClip;
using OndrelEngine::AudioSource;

// What a fake source remembers between calls. Tests read it to check the code and write it to play
// the engine's part, such as a clip that has ended.
struct SourceState
{
    float volume = 1.0f;
    float pitch = 1.0f;
    float time = 0.0f;
    mr::Object* clip = nullptr;
    bool playing = false;
    // Differs from the priorities 0 and 1 that the tests expect, so a source that was not given
    // one shows up.
    int32_t priority = 128;
};

// These maps are keyed by the managed object's address. A later object could get the same address,
// so TearDown empties them.
inline std::map<mr::Object*, SourceState> g_Sources;
inline std::map<mr::Object*, float> g_ClipLengths;
inline std::map<mr::Object*, std::string> g_Names;
inline std::vector<std::string> g_Calls;
inline float g_Time = 0.0f;
inline float g_RealTime = 0.0f;
// The real get_name, kept so that the fake can pass on objects the tests have not named.
inline mr::String (*g_RealGetName)(ScriptingObjectPtr) = nullptr;

inline std::string NameOf(mr::Object* object)
{
    // An object without a name reads "?" and a null one "null", so a record about an unexpected
    // source or clip still gives readable text.
    auto found = g_Names.find(object);
    return found == g_Names.end() ? (object ? "?" : "null") : found->second;
}
inline SourceState& StateOf(ScriptingObjectPtr self)
{
    // A source that is not in the map gets an entry with the default values here, so no fake has
    // to handle a missing state.
    return g_Sources[static_cast<mr::Object*>(self)];
}
inline void Call(const std::string& text)
{
    g_Calls.push_back(text);
}

// Each Fake member puts a lambda in the place of one native call. The lambdas work on the maps
// above, so code under test and test body meet in the same state.
class AudioTest : public TweenTestSupport::TweenTest
{
public:
    using Fake = ScriptingTestHarness::FakeInternalCall;
    // Must stay above getName: members are initialised in the order of declaration, and the real
    // function has to be looked up before its fake is installed. The bool exists only to run this
    // assignment at that point.
    bool nameSaved = (g_RealGetName = reinterpret_cast<decltype(g_RealGetName)>(RealFunction("OndrelEngine.Object::get_name"))) != nullptr;
    Fake getName{"OndrelEngine.Object::get_name()", +[](ScriptingObjectPtr self) -> mr::String {
        auto found = g_Names.find(static_cast<mr::Object*>(self));
        return found != g_Names.end() ? mr::String::FromUtf8(found->second.c_str()) : g_RealGetName(self);
    }};
    // Both clocks stand still until a test assigns a new value.
    Fake time{"OndrelEngine.Time::get_time()", +[]() { return g_Time; }};
    Fake realTime{"OndrelEngine.Time::get_realtimeSinceStartup()", +[]() { return g_RealTime; }};
    // A clip without an entry has length 0.
    Fake length{"OndrelEngine.AudioClip::get_length()", +[](ScriptingObjectPtr self) { return g_ClipLengths[static_cast<mr::Object*>(self)]; }};
    Fake ambisonic{"OndrelEngine.AudioClip::get_ambisonic()", +[](ScriptingObjectPtr) { return false; }};
    Fake getVolume{"OndrelEngine.AudioSource::get_volume()", +[](ScriptingObjectPtr self) { return StateOf(self).volume; }};
    // The number is cut to four characters, not rounded: 0.6 is recorded as "0.60" and 0.999 as
    // "0.99". Expected strings have to be built the same way.
    Fake setVolume{"OndrelEngine.AudioSource::set_volume(System.Single)", +[](ScriptingObjectPtr self, float value) {
        StateOf(self).volume = value;
        Call(NameOf(static_cast<mr::Object*>(self)) + " volume " + std::to_string(value).substr(0, 4));
    }};
    // Pitch, time, clip and priority are kept without a record; a test has to read them from
    // State.
    Fake setPitch{"OndrelEngine.AudioSource::set_pitch(System.Single)", +[](ScriptingObjectPtr self, float value) { StateOf(self).pitch = value; }};
    Fake getTime{"OndrelEngine.AudioSource::get_time()", +[](ScriptingObjectPtr self) { return StateOf(self).time; }};
    Fake setTime{"OndrelEngine.AudioSource::set_time(System.Single)", +[](ScriptingObjectPtr self, float value) { StateOf(self).time = value; }};
    Fake getClip{"OndrelEngine.AudioSource::get_clip()", +[](ScriptingObjectPtr self) -> ScriptingObjectPtr { return StateOf(self).clip; }};
    Fake setClip{"OndrelEngine.AudioSource::set_clip(OndrelEngine.AudioClip)", +[](ScriptingObjectPtr self, ScriptingObjectPtr clip) {
        StateOf(self).clip = static_cast<mr::Object*>(clip);
    }};
    // playing stays true until Stop is called or the test clears it, however many frames pass.
    Fake play{"OndrelEngine.AudioSource::Play(System.UInt64)", +[](ScriptingObjectPtr self, uint64_t) {
        StateOf(self).playing = true;
        Call(NameOf(static_cast<mr::Object*>(self)) + " play");
    }};
    Fake stop{"OndrelEngine.AudioSource::Stop()", +[](ScriptingObjectPtr self) {
        StateOf(self).playing = false;
        Call(NameOf(static_cast<mr::Object*>(self)) + " stop");
    }};
    Fake isPlaying{"OndrelEngine.AudioSource::get_isPlaying()", +[](ScriptingObjectPtr self) { return StateOf(self).playing; }};
    Fake priority{"OndrelEngine.AudioSource::set_priority(System.Int32)", +[](ScriptingObjectPtr self, int32_t value) { StateOf(self).priority = value; }};
    // A one-shot leaves clip and playing of the source as they are and shows only in the record.
    Fake oneShot{"OndrelEngine.AudioSource::PlayOneShotHelper(OndrelEngine.AudioClip,System.Single)",
        +[](ScriptingObjectPtr self, ScriptingObjectPtr clip, float volume) {
            Call(NameOf(static_cast<mr::Object*>(self)) + " oneshot " + NameOf(static_cast<mr::Object*>(clip)) + " " + std::to_string(volume).substr(0, 4));
        }};
    // AddComponent of a source gives a named stand-in ("added").
    inline static AudioTest* s_Current = nullptr;
    // The fakes are lambdas without captures, used as plain function pointers, so the fixture and
    // the real function can only be reached through statics.
    inline static ScriptingObjectPtr (*s_RealAddComponent)(ScriptingObjectPtr, ScriptingObjectPtr) = nullptr;
    // Has to come before addComponent for the same reason as nameSaved before getName.
    bool addSaved = (s_RealAddComponent = reinterpret_cast<decltype(s_RealAddComponent)>(RealFunction("OndrelEngine.GameObject::Internal_AddComponentWithType"))) != nullptr;
    Fake addComponent{"OndrelEngine.GameObject::Internal_AddComponentWithType(System.Type)", +[](ScriptingObjectPtr self, ScriptingObjectPtr type) -> ScriptingObjectPtr {
        if (mr::Ref<System::Type>::FromObject(static_cast<mr::Object*>(type)).ObjectStart() != mr::TypeOf<AudioSource>().ObjectStart())
            return s_RealAddComponent(self, type);
        mr::Ref<OndrelEngine::GameObject> owner = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(self));
        // The call arrives with the managed game object, but Source needs the native one.
        GameObject* native = static_cast<GameObject*>(GameTestSupport::NativeOf(owner));
        return s_Current->Source(*native, "added").ObjectStart();
    }};

    void SetUp() override
    {
        TweenTest::SetUp();
        s_Current = this;
        g_Time = 0.0f;
        g_RealTime = 0.0f;
        ResetAudioStatics();
    }
    // Takes things down in order: the library, the static references, the wrappers' native
    // pointers, and then the native objects themselves.
    void TearDown() override
    {
        if (m_Library)
            OndrelEngine::Object::DestroyImmediate(m_Library);
        ResetAudioStatics();
        // Clears the pointers first, so that no listed wrapper still points to a native object
        // once it is deleted.
        for (mr::Ref<OndrelEngine::Object> standIn : m_StandIns)
            standIn->cachedPtr.m_Value = 0;
        for (::Object* native : m_Natives)
            DeleteObjectInternal(native);
        m_Natives.clear();
        TweenTest::TearDown();
        // Emptied after the base teardown, so that a fake called during it still finds names and
        // states.
        g_Sources.clear();
        g_ClipLengths.clear();
        g_Names.clear();
        g_Calls.clear();
        s_Current = nullptr;
    }
    // Runs before and after each test, because these values are static. A play time left at 1.001,
    // for instance, could hold back a cue in a following test whose clock starts again at 0.
    static void ResetAudioStatics()
    {
        Brelloq::AudioCueManager::Statics& audio = Brelloq::AudioCueManager::S();
        audio.dragSource = nullptr;
        audio.cueSource = nullptr;
        audio.lastPlayTimes->Clear();
        audio.guardedCueTimes->Clear();
        audio.soundEnabled->set_Value(true);
        audio.loopEnabled->set_Value(true);
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = nullptr;
    }

    // A stand-in clip of the length (seconds) and name.
    mr::Ref<AudioClip> Clip(const char* name, float seconds)
    {
        mr::Ref<AudioClip> clip = mr::New<AudioClip>();
        clip->cachedPtr.m_Value = reinterpret_cast<intptr_t>(NativeStandIn());
        // Listed so that TearDown clears its native pointer.
        m_StandIns.push_back(mr::Ref<OndrelEngine::Object>(clip));
        g_ClipLengths[clip.ObjectStart()] = seconds;
        g_Names[clip.ObjectStart()] = name;
        return clip;
    }
    // A stand-in source on the object, named for the records.
    mr::Ref<AudioSource> Source(GameObject& gameObject, const char* name)
    {
        mr::Ref<AudioSource> source = StandInOn<AudioSource>(gameObject);
        // A native object of its own, so that a log line naming it as context reads its ID.
        source->cachedPtr.m_Value = reinterpret_cast<intptr_t>(NativeStandIn());
        g_Names[source.ObjectStart()] = name;
        // Starts from the default values even if a state was already stored under this address.
        g_Sources[source.ObjectStart()] = SourceState{};
        return source;
    }
    mr::Ref<Brelloq::SoundEntry> Entry(mr::Ref<AudioClip> clip, float volume, const char* path = "")
    {
        // A null clip together with a path gives an entry that has to load its clip when asked for
        // it.
        mr::Ref<Brelloq::SoundEntry> entry = mr::New<Brelloq::SoundEntry>();
        entry->clip = clip;
        entry->volume = volume;
        entry->resourcePath = mr::String::FromUtf8(path);
        return entry;
    }
    // The loaded library: cue n plays "cueN" (length cueLengths[n]) at volume 0.1 x (n + 1).
    mr::Ref<Brelloq::SoundLibrary> Library(std::vector<float> cueLengths)
    {
        // The list of lengths also fixes the number of cues: {0.5f, 0.5f} gives cue 0 at volume
        // 0.1 and cue 1 at 0.2, and an empty list gives no cues.
        m_Library = OndrelEngine::ScriptableObject::CreateInstance<Brelloq::SoundLibrary>();
        for (size_t i = 0; i < cueLengths.size(); ++i)
            m_Library->cues->Add(Entry(Clip(("cue" + std::to_string(i)).c_str(), cueLengths[i]), 0.1f * static_cast<float>(i + 1)));
        // Set as the singleton's instance, so that the static lookups of SoundLibrary use this
        // object.
        Brelloq::AssetSingleton<Brelloq::SoundLibrary>::StaticsStorage().instance = m_Library;
        return m_Library;
    }
    // Returns a reference, so a test can change the state as well as read it.
    static SourceState& State(mr::Ref<AudioSource> source) { return g_Sources[source.ObjectStart()]; }
    static std::vector<std::string> TakeCalls()
    {
        // The swap also empties the record, so each check sees just the calls since the previous
        // one.
        std::vector<std::string> calls;
        calls.swap(g_Calls);
        return calls;
    }

    // A plain engine object behind a stand-in wrapper: the fakes answer every call of the wrapper,
    // and a log line that names it as context reads the object's ID. Deleted at the end.
    ::Object* NativeStandIn()
    {
        ::Object* native = ::Object::Produce(&ClassType::TextAsset, &ClassType::TextAsset, 0, kMemBaseObject, kCreateObjectDefault);
        // The fixture owns the object from here on; TearDown deletes it.
        m_Natives.push_back(native);
        return native;
    }
    std::vector<::Object*> m_Natives;
    mr::Ref<Brelloq::SoundLibrary> m_Library;
};
} // namespace AudioTestSupport
