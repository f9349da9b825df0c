/*
 * Swaps the process-wide animation interface and binding cache for instances owned by the fixture,
 * starts the animation class on top of them, and puts everything back afterwards. Tests create a
 * clip, append curves or events to it, call Finish so that its range matches them, and then hand
 * it to a component through AddAnimation. Clips belong to the fixture and are deleted only after
 * the game objects that use them.
 */
#pragma once
// Shared pieces of the legacy animation tests: a script harness with the event receivers'
// assembly and a binding cache, clips made in code (curves, events, legacy flag and wrap mode),
// an Animation component on a game object, and a world that plays while the fixture lives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/Managed/LegacyAnimationFixture/LegacyAnimationFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace legacy_animation_test
{
namespace L = LegacyAnimationFixture;

class LegacyAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous globals are saved before they are replaced, so TearDown can restore them
        // for whichever test runs next in the process.
        m_PreviousCache = GetAnimationBindingCache();
        m_PreviousAnimation = GetIAnimation();
        m_Cache = std::make_unique<AnimationBindingCache>();
        SetAnimationBindingCache(m_Cache.get());
        SetIAnimation(&m_Animation);
        m_Harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{L::kAssembly});
        // The class's manager, network provider, slots and clip callback, as at start-up.
        Animation::InitializeClass();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    // Objects go first, because components still refer to the clips; then the clips, the class
    // state and the harness. The cache is freed last, once the global pointer no longer leads to
    // it.
    void TearDown() override
    {
        m_Harness->DestroyAllObjects();
        for (AnimationClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        Animation::CleanupClass();
        m_Harness.reset();
        SetIsWorldPlaying(m_WasPlaying);
        SetIAnimation(m_PreviousAnimation);
        SetAnimationBindingCache(m_PreviousCache);
        m_Cache.reset();
    }

    /// A clip owned by the fixture (legacy unless told otherwise).
    AnimationClip& NewClip(const char* name, int wrapMode = 0, bool legacy = true)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(&ClassType::AnimationClip, &ClassType::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(legacy);
        clip->SetWrapMode(wrapMode);
        // Registers the clip for deletion in TearDown, so tests must not delete it themselves.
        m_Clips.push_back(clip);
        return *clip;
    }
    /// A position curve of straight segments between the keys (slopes from neighbours).
    static void AddPosition(AnimationClip& clip, const char* path, const std::vector<std::pair<float, Vector3f>>& keys)
    {
        Vector3Curve curve;
        curve.path = path;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            KeyframeTpl<Vector3f> key(keys[i].first, keys[i].second);
            // With a single key both neighbours would be the key itself and the time difference
            // below would be 0, so its slopes stay as constructed.
            if (keys.size() > 1)
            {
                const size_t a = i == 0 ? 0 : i - 1;
                const size_t b = i + 1 == keys.size() ? i : i + 1;
                // Key times must be distinct and ascending, since each slope divides by a time
                // difference.
                const Vector3f slope = (keys[b].second - keys[a].second) * (1.0f / (keys[b].first - keys[a].first));
                // Straight segments: each key's slopes are its segments' own.
                key.inSlope = i == 0 ? slope : (keys[i].second - keys[i - 1].second) * (1.0f / (keys[i].first - keys[i - 1].first));
                // For keys at times 0, 1 and 3 with x = 0, 2 and 2, the middle key gets an in
                // slope of 2 and an out slope of 0. The end keys lack a segment on one side and
                // reuse the slope of the other.
                key.outSlope = i + 1 == keys.size() ? key.inSlope : (keys[i + 1].second - keys[i].second) * (1.0f / (keys[i + 1].first - keys[i].first));
            }
            curve.curve.GetKeys().push_back(key);
        }
        // The keys were pushed straight into the container, so the curve is told to drop whatever
        // it cached about them.
        curve.curve.InvalidateCache();
        clip.GetPositionCurves().push_back(curve);
    }
    // Adds one scalar curve, bound by path, class and attribute. Slopes are not computed here as
    // they are for positions, so values between keys depend on what Keyframe sets.
    static void AddFloat(AnimationClip& clip, const char* path, const TypeRecord* type, const char* attribute, const std::vector<std::pair<float, float>>& keys,
                         int32_t script = 0)
    {
        FloatCurve curve;
        curve.path = path;
        curve.attribute = attribute;
        curve.classID.type = type;
        // A script of 0 means none; another value is an instance ID, resolved to its object here.
        curve.script = PPtr<MonoScript>(static_cast<MonoScript*>(script != 0 ? Object::IDToPointer(script) : nullptr));
        for (const auto& key : keys)
            curve.curve.GetKeys().push_back(Keyframe(key.first, key.second));
        curve.curve.InvalidateCache();
        clip.GetFloatCurves().push_back(curve);
    }
    static void AddEvent(AnimationClip& clip, float time, const char* function, float floatParameter = 0.0f, int32_t intParameter = 0, const char* data = "")
    {
        // Events can only be replaced as a whole, so the list is copied, extended and set again.
        // Events are appended in call order and not sorted by time here.
        AnimationClip::Events events(clip.GetEvents());
        AnimationEvent event;
        event.time = time;
        event.functionName = function;
        event.floatParameter = floatParameter;
        event.intParameter = intParameter;
        event.data = data;
        events.push_back(event);
        clip.SetEvents(events.data(), events.size());
    }
    /// Recomputes the clip's range after curves were added in code.
    static void Finish(AnimationClip& clip) { clip.AfterLoad(0); }

    Animation& AddAnimation(GameObject& gameObject, const std::vector<AnimationClip*>& clips, AnimationClip* defaultClip = nullptr)
    {
        Animation* animation = static_cast<Animation*>(AddComponentByName(&gameObject, "Animation", nullptr));
        // An EXPECT is used because the fatal ASSERT forms need a function that returns void.
        EXPECT_NE(animation, nullptr);
        dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
        for (AnimationClip* clip : clips)
            list.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(list);
        animation->SetDefaultClip(defaultClip);
        // Automatic play is turned off so that nothing is enabled until the test starts a state
        // itself.
        animation->SetPlayAutomatically(false);
        return *animation;
    }

    std::unique_ptr<ScriptHarness::Harness> m_Harness;
    std::unique_ptr<AnimationBindingCache> m_Cache;
    AnimationBindingCache* m_PreviousCache = nullptr;
    // Installed by address in SetUp, so it must stay alive until TearDown has restored the
    // previous interface.
    QuorrelAnimation m_Animation;
    IAnimation* m_PreviousAnimation = nullptr;
    std::vector<AnimationClip*> m_Clips;
    bool m_WasPlaying = false;
};
} // namespace legacy_animation_test
