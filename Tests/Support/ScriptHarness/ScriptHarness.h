// The script test harness: the managed runtime and a script manager listing the engine's and the
// fixture assemblies, the engine's object model without graphics (classes, managers, message
// handler, script components), game objects with script components made in code or loaded, a
// fake clock, and Step(dt), which runs one frame's script passes in the player loop's order.
// Fixture scripts record what runs through the test internal call "ScriptFixture.Recorder::Record".
// Main thread. Usage: docs in Tests/Support/ScriptHarness/README.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Tests/Support/ScriptingTestHarness.h"

class GameObject;
class MonoBehaviour;
class MonoScript;
class TimeManager;

namespace ScriptHarness
{
// The clocks of the delayed calls: Step advances them.
class FakeClock final : public IDelayedCallClock
{
public:
    double GetFixedTime() override { return fixedTime; }
    double GetFrameTime() override { return frameTime; }
    double GetCurTime() override { return inFixedStep ? fixedTime : frameTime; }
    int32_t GetFrameCount() override { return frameCount; }

    double fixedTime = 0.0;
    double frameTime = 0.0;
    int32_t frameCount = 0;
    bool inFixedStep = false;
};

class Harness
{
public:
    // The default assemblies, then "ScriptFixture.dll" and `extraAssemblies`.
    explicit Harness(std::vector<std::string> extraAssemblies = {});
    // The same, with types of the test's own registered after the engine's (as ScriptingWorld).
    Harness(std::vector<std::string> extraAssemblies, const std::function<void(TypeManager&)>& registerTypes);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // A game object (with its Transform) owned by the harness.
    GameObject& NewGameObject(const char* name, bool active = true);
    // The script asset of a class, made once (CreateForClass) and owned by the harness.
    MonoScript& ScriptFor(ScriptingClassPtr klass);
    // A script component: a MonoScript for the class, a MonoBehaviour bound with SetScript,
    // then added to the game object (which wakes it when active).
    MonoBehaviour* AddScript(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true);
    template <class T>
    MonoBehaviour* AddScript(GameObject& gameObject, bool enabled = true)
    {
        return AddScript(gameObject, mr::ClassOf<T>(), enabled);
    }
    // A script object without a game object, bound and awake.
    MonoBehaviour* NewScriptableObject(ScriptingClassPtr klass);
    // Deactivates, runs the destroy-time step and deletes the game object and its components.
    void Destroy(GameObject& gameObject);
    void DestroyObject(MonoBehaviour& scriptObject);

    // One frame of dt seconds: delayed calls 4, each fixed step's fixed behaviours then delayed
    // calls 1, behaviours, delayed calls 2, late behaviours, delayed calls 2, end of frame 32.
    void Step(float dt);

    // A real time manager (the Time API's source) on a real-time clock that Step advances by dt:
    // each Step then updates it first, takes its fixed steps, and the delayed calls wait on its
    // clocks, as in the player. Its player rules hold: the first frame after the reset leaves game
    // time at 0 and the second advances it 0.02 s times the time scale; later frames follow the
    // clock (capped at the maximum step). Made once; the harness deletes it.
    TimeManager& UseTimeManager();
    TimeManager* GetTime() { return m_Time; }
    // A single scene load's unloading: every game object that is not kept across loads
    // (DontDestroyOnLoad, with what is under it) is destroyed, through the engine's destroy.
    void UnloadScene();
    // Every game object (also those the scripts made), deepest first, and every script asset:
    // for tests whose scripts create objects the harness does not own.
    void DestroyAllObjects();

    // What the fixture scripts recorded since the last take (the take empties it).
    std::vector<std::string> TakeEvents();
    const std::vector<std::string>& Events() const { return m_Events; }
    // Called with each record, after it is stored (tests act on the engine from inside scripts).
    std::function<void(const std::string&)> onRecord;
    ScriptingTestHarness::LogEntryCapture& Log() { return m_Log; }
    FakeClock& Clock() { return m_Clock; }

    double fixedDelta = 0.02;
    // A full collection before each frame.
    bool collectEachFrame = false;

private:
    static void RecordFromScript(mr::String text);

    ScriptingTestHarness::LogEntryCapture m_Log;
    std::unique_ptr<ScriptingTestHarness::ScriptingWorld> m_World;
    FakeClock m_Clock;
    IDelayedCallClock* m_PreviousClock = nullptr;
    TimeManager* m_Time = nullptr;
    double (*m_PreviousTimeClock)() = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    std::vector<int32_t> m_GameObjects;
    std::vector<int32_t> m_Objects; // scripts and script objects
    std::vector<std::string> m_Events;
};
} // namespace ScriptHarness
