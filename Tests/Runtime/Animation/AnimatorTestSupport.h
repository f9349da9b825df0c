/*
 * Builds a small world in which an Animator can be run frame by frame. SetUp installs a binding
 * cache, a script harness, the animator's class state and a director of the test's own; TearDown
 * removes them and puts back the earlier cache and playing state. Tests make rigs and assets
 * through the fixture and then call Frame, which fills the static clock sample, lets the director
 * read it and runs the animation phases. Objects must go before the assets, and both before the
 * director and the class state.
 */
#pragma once
// Shared pieces of the animator tests: a script harness with the animation module's classes and
// the animator fixture's scripts, the animator's class initialisation and a fresh director on a
// test clock; the clips and controllers of AnimatorRigSupport.h; rigs of game objects; and frames
// run through the director's animation phases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Quorrel/BlendTreeConstant.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/Animation/AnimatorRigSupport.h"
#include "Tests/Support/Managed/AnimatorFixture/AnimatorFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace animator_test
{
/// The clock the director reads.
struct TestClock
{
    // Static because the director takes a plain function pointer as its time source. The values
    // stay between tests; Frame overwrites the three it uses before the director samples them.
    static inline DirectorTimeSample sample;
    static DirectorTimeSample Read() { return sample; }
};

class AnimatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The new cache is in place before the harness and the animator class are set up, so what
        // they look up goes through it. The earlier one is kept for TearDown.
        m_PreviousCache = GetAnimationBindingCache();
        m_Cache = std::make_unique<AnimationBindingCache>();
        SetAnimationBindingCache(m_Cache.get());
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{::AnimatorFixture::kAssembly, "OndrelEngine.AnimationModule.dll"});
        Animator::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        // Destroying first makes sure the test starts with a director that carries nothing over
        // from an earlier test. The time source is set once the new one exists.
        DestroyDirectorManager();
        CreateDirectorManager();
        DirectorManager::SetTimeSource(&TestClock::Read);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        // The game objects go first, while the clips, controllers and avatars their components
        // refer to still exist.
        m_Harness->DestroyAllObjects();
        m_Rig.DeleteAll();
        DestroyDirectorManager();
        DirectorManager::SetTimeSource(nullptr);
        Animator::CleanupClass();
        m_Harness.reset();
        SetIsWorldPlaying(m_WasPlaying);
        // The global pointer is turned back before the cache is freed, so it never points at freed
        // memory.
        SetAnimationBindingCache(m_PreviousCache);
        m_Cache.reset();
    }

    template<class T>
    T* NewAsset(const TypeRecord& type, const char* name) { return m_Rig.NewAsset<T>(type, name); }
    AnimationClip* Clip(const char* name, float length, const std::vector<Channel>& channels) { return m_Rig.Clip(name, length, channels); }
    AnimatorController* Controller(const char* first, const char* second, const char* parameter, float seconds, AnimationClip* a, AnimationClip* b)
    {
        AnimatorController* controller = m_Rig.Controller(first, second, parameter, seconds, a, b);
        EXPECT_NE(controller, nullptr);
        return controller;
    }

    /// A game object with a child chain below it ("Arm", then "Arm/Hand", ...).
    GameObject& Rig(const char* name, const std::vector<const char*>& chain, GameObject** last = nullptr)
    {
        GameObject& root = m_Harness->NewGameObject(name);
        Transform* parent = root.QueryTransform();
        for (const char* child : chain)
        {
            GameObject& object = m_Harness->NewGameObject(child);
            object.QueryTransform()->SetParent(parent, 0);
            parent = object.QueryTransform();
            // Overwritten at each step, so it ends as the deepest object. With an empty chain it
            // is left untouched.
            if (last != nullptr)
                *last = &object;
        }
        return root;
    }

    Animator& AddAnimator(GameObject& gameObject, RuntimeAnimatorController* controller)
    {
        // A null controller is accepted and gives an animator without a state machine, which
        // several tests start from.
        Animator* animator = static_cast<Animator*>(AddComponentByName(&gameObject, "Animator", nullptr));
        EXPECT_NE(animator, nullptr);
        animator->SetRuntimeAnimatorController(controller);
        return *animator;
    }

    /// One frame of dt seconds through the director's animation phases.
    void Frame(float dt, float timeScale = 1.0f)
    {
        // The sample has to be complete before SampleFrameTime reads it. A dt of 0.1 at a time
        // scale of 0.5 gives a game delta of 0.05 and a real delta of 0.1.
        TestClock::sample.gameDelta = dt * timeScale;
        TestClock::sample.realDelta = dt;
        TestClock::sample.timeScale = timeScale;
        DirectorManager& director = *GetDirectorManagerPtr();
        director.SampleFrameTime();
        director.RunPhase(kDirectorPhaseAnimationBegin);
        director.RunPhase(kDirectorPhaseAnimationEnd);
        director.ProcessOperations();
    }

    // The path is relative to `root`, for example "Arm/Hand", and must exist, since the result is
    // dereferenced at once.
    static Transform& Child(GameObject& root, const char* path) { return *root.QueryTransform()->FindRelative(path, false); }

    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    std::unique_ptr<AnimationBindingCache> m_Cache;
    AnimationBindingCache* m_PreviousCache = nullptr;
    RigAssets m_Rig;
    bool m_WasPlaying = false;
};
} // namespace animator_test
