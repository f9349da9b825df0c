// LoadSceneOperation: loads one scene — its shared-assets file with the preload list, then its
// level file — on the loading thread, then integrates it on the main thread by mode: replacing
// the world (single and first scene) or adding to it. Made and queued by the scene manager; the
// loading thread runs RunOnLoadingThread, everything else runs on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/String.h"
#include "Runtime/SceneManager/LoadOperation.h"

class LoadIntegrationQueues;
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
    void IntegrateOnMainThread() override;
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
    void IntegrateSingle();
    void IntegrateFirstScene();
    void IntegrateAdditive();
    void RegisterAndAwake();
    void AwakeSceneObjects();
    void ReleaseFileStreams();

    SceneRecord* m_Scene = nullptr;
    core::string m_LevelFile;
    LoadIntegrationQueues* m_Queues;
    int m_Mode = 0;
    bool m_AllowActivation = true;
    bool m_DelayedOneStep = false;
    bool m_ImmediateCompletion = false;
};
