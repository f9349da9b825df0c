// SceneEntry: one level of the game (a scene of the level catalogue, in its chapter), and, in its
// class-wide members, the scene flow of the whole game: which entry is current, loading the next
// scene behind the shared activity indicator, the time spent in an entry, which entries were
// completed and which was played last (on the device and, once cloud data has arrived, in the
// cloud save), moving on when an entry is completed, and reporting all of it to the event
// tracking. The isLoading flag silences the behaviours' effects and the sound cues while a load is
// under way. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Game/Util/PrefixedFlags.h"
#include "Game/Values/ValueAccessor.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class LevelGroup;
class StepList;

class SceneEntry : public mr::Object
{
    MR_CLASS(SceneEntry, mr::Object)
public:
    using TextList = System::Collections::Generic::List<mr::String>;
    using Handler = System::Action<mr::Ref<SceneEntry>>;
    using Predicate = System::Func<mr::Ref<SceneEntry>, bool>;

    // The preference key of the last played id (also its cloud key), the played flags' key prefix,
    // the number format of a chapter index in an id, and the fixed texts of the flow's reports.
    static constexpr std::u16string_view kLastPlayedKey = u"flow.lastPlayed";
    static constexpr std::u16string_view kPlayedFlagsPrefix = u"flow.played";
    static constexpr std::u16string_view kChapterFormat = u"D2";
    static constexpr std::u16string_view kMenuSceneA = u"Menu";
    static constexpr std::u16string_view kMenuSceneB = u"Chapters";
    static constexpr std::u16string_view kExcludedIdA = u"00.0.Menu";
    static constexpr std::u16string_view kExcludedIdB = u"00.1.Chapters";
    static constexpr std::u16string_view kNoScreenName = u"(no screen)";
    static constexpr float kNotRunning = -1.0f;
    // Seconds within which arriving cloud data may still move the player to its last entry.
    static constexpr int32_t kCloudMoveSeconds = 4;

    // ---- per entry (the catalogue fills sceneName and sceneRef)
    mr::String id;
    mr::String sceneName;
    mr::Ref<LevelGroup> chapter;
    int32_t indexInChapter;
    mr::Ref<OndrelEngine::Object> sceneRef;
    mr::Ref<TextList> notes;
    float startTime;
    // The guided steps of the entry (its guided sequence walks them).
    mr::Ref<StepList> steps;

    struct Statics
    {
        mr::Ref<SceneEntry> current;
        mr::Ref<ValueAccessor<mr::String>> lastPlayedLocal;
        bool useCloudLastPlayed;
        mr::Event<Handler> currentChanged;
        mr::Array<mr::String> resumeExcludedIds;
        mr::Array<mr::String> menuSceneNames;
        bool isLoading;
        mr::Ref<ValueAccessor<mr::String>> lastPlayedCloud;
        mr::Ref<PrefixedFlags> playedFlags;
        // The flow holds the interaction lock that Complete took until the next entry begins (or
        // its load fails), so that every lock it takes is given back once.
        bool holdsTransitionLock;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    // sceneName from sceneRef when set; with a chapter, indexInChapter and id.
    void Init();
    // The cloud's last played value and the played flags; OnCloudDataReady on the backend's ready.
    static void InitCloud();
    // Refused while loading (warning), for the active scene (error), for the current entry (info);
    // else this entry becomes current and its scene loads on the scene runner.
    void Load();
    static void OnSceneStarted();
    void Begin();
    static void CompleteCurrent();
    void Complete();
    void PlayNext();
    static void ContinueOrStart();
    static void LeaveToMenu();
    static void OnLeave() { ReportLeave(); }
    static void ReportLeave();
    static void OnCloudDataReady();

    static mr::Ref<SceneEntry> get_Current() { return S().current; }
    static void set_Current(mr::Ref<SceneEntry> entry) { S().current = entry; }
    static bool get_IsLoading() { return S().isLoading; }
    static void set_IsLoading(bool loading) { S().isLoading = loading; }
    static void add_CurrentChanged(mr::Ref<Handler> handler) { S().currentChanged.Add(handler); }
    static void remove_CurrentChanged(mr::Ref<Handler> handler) { S().currentChanged.Remove(handler); }
    static void RaiseCurrentChanged();

    static mr::Ref<SceneEntry> GetFirstEntry();
    static mr::String GetFirstEntryId();
    static bool IsMenuScene(mr::String name);
    static bool IsMenuEntry(mr::Ref<SceneEntry> entry);
    // There is a current entry, and it is a menu entry or the first build scene is active.
    static bool IsAtMenuPoint();
    static bool IsFirstBuildSceneActive();
    bool WasPlayed();
    static bool IsExcludedFromResume(mr::String entryId);
    void RememberAsLastPlayed();
    static mr::String GetLastPlayedId();
    static mr::Ref<SceneEntry> FindLastPlayed();
    static mr::Ref<SceneEntry> FindEntry(mr::Ref<Predicate> predicate);
    // Game time since startTime, clamped to 0 .. 2147483647 and then rounded (halves to even).
    int32_t GetElapsedSeconds();
    static void SetInteractionEnabled(bool enabled);
    static void LogFailureA();
    static void LogFailureB();
    mr::String ToText();

    // The played flags, made under the fixed prefix when InitCloud has not run.
    static mr::Ref<PrefixedFlags> PlayedFlags();

private:
    static mr::Enumerator LoadSceneRoutine(mr::Ref<SceneEntry> entry, mr::Ref<SceneEntry> previous);
    // The scene-start delay of the configuration (0.5 s without one); negative or NaN counts as 0.
    static float StartDelay();
    void EndLoading();
    void PlayNextNow() { PlayNext(); }
    bool HasId(mr::String text);
};
} // namespace Brelloq
