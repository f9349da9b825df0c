// LoadSceneOperation: loads one scene — its shared-assets file with the preload list, then its
// level file — on the loading thread, then integrates it on the main thread by mode: replacing
// the world (single and first scene) or adding to it. Made and queued by the scene manager; the
// loading thread runs RunOnLoadingThread, everything else runs on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/SceneManager/LoadOperation.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"

class SceneRecord;

// Sent to every game object after a single-mode load, with the scene's build index.
extern MessageIdentifier kLevelWasLoaded;

class LoadSceneOperation : public LoadOperation
{
public:
    explicit LoadSceneOperation(MemLabelId label);
    /// Drops its reference to the scene (freeing it when it was the last).
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    /// Calls the scene-load timing list with the build index, the timings and the scene name.
    void ReportTimings(float performMs, float integrateMs, float slicedMs, float totalMs) override;
    void RunOnLoadingThread() override;
    /// The early queues first; then one more step after the loading thread finished.
    bool IntegrateStep(int budgetMs) override;
    /// The whole final integration at once.
    void IntegrateOnMainThread() override;
    /// The final integration in slices that end at the deadline (0: none), resumed by the next call.
    bool IntegrateOnMainThreadSliced(uint64_t deadlineNanoseconds) override;
    bool RequiresImmediateCompletion() override { return m_ImmediateCompletion; }

    /// Takes a reference.
    void SetScene(SceneRecord* scene);
    SceneRecord* GetScene() const { return m_Scene; }
    void SetLevelFile(const core::string& levelFile) { m_LevelFile.assign(levelFile.c_str(), levelFile.size()); }
    const core::string& GetLevelFile() const { return m_LevelFile; }
    void SetMode(int mode) { m_Mode = mode; }
    int GetMode() const { return m_Mode; }
    void SetRequiresImmediateCompletion(bool immediate) { m_ImmediateCompletion = immediate; }
    /// Null once the scene is integrated.
    LoadIntegrationQueues* GetLoadIntegrationQueues() const { return m_Queues; }

    /// The shell's on-screen keyboard hide, called before the world is replaced (null: none).
    using KeyboardHideFunction = void (*)();
    static KeyboardHideFunction SetKeyboardHideFunction(KeyboardHideFunction function);

private:
    // The final integration's phases, in their order.
    enum FinalPhase
    {
        kFinalBegin,              // the integrating scene, the early blocks, the old world replaced
        kFinalRegister,           // the objects entered in the instance-id map (sliced)
        kFinalLevelManagers,      // the level managers found and installed, the before-awake list
        kFinalAwake,              // every object's after-load step, kind by kind (sliced)
        kFinalAfterAwake,         // the after-awake list, the clean-up after a load
        kFinalLevelLoadedMessage, // "OnLevelWasLoaded" (sliced), the level-loaded steps
        kFinalFinish,             // the scene finished in the scene manager
        kFinalDone,
    };

    /// Single and first-scene loads: the keyboard hidden and every scene object of the old world
    /// destroyed, the hierarchies kept across loads spared.
    void ReplaceWorld();
    void ReleaseFileStreams();

    SceneRecord* m_Scene = nullptr;
    core::string m_LevelFile;
    LoadIntegrationQueues* m_Queues;
    int m_Mode = 0;
    bool m_AllowActivation = true;
    bool m_DelayedOneStep = false;
    bool m_ImmediateCompletion = false;
    int m_FinalPhase = kFinalBegin;
    LoadIntegrationQueues::Cursor m_Cursor;
    dynamic_array<int32_t> m_BroadcastTargets;  // the game objects "OnLevelWasLoaded" goes to
    size_t m_BroadcastNext = 0;
};
