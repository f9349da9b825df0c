// Legacy animation: 500 Animation components, each playing two looping states of 30 bones
// (position and rotation curves), advanced, sampled, blended and written through the animation
// manager's frame pass, beside a plain loop that makes the same AnimationCurve evaluations and
// weighted sums into the same transforms; and a frame of 500 components all culled by their
// renderers' visibility. A program of its own: it keeps a script harness, the Animation class
// and a playing world for the whole run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
// The world holds this many animated rigs and as many culled ones, so 1000 rigs in all. Each clip
// carries one position and one rotation curve per bone, 60 curves.
constexpr int kComponents = 500;
constexpr int kBones = 30;
// Simulated time advances by this fixed step per iteration, so the sampled poses do not depend on
// how fast the loop runs.
constexpr double kFrame = 1.0 / 60.0;

struct LegacyBenchWorld
{
    std::unique_ptr<ScriptHarness::Harness> harness;
    std::vector<AnimationClip*> clips;
    std::vector<Animation*> animations;
    std::vector<Animation*> culled;
    // bones[i] belongs to animations[i] and lists its transforms in bone order. The baseline
    // relies on that order to pair a transform with its curves. Culled rigs have no entry here.
    std::vector<std::vector<Transform*>> bones;

    // Builds a looping legacy clip whose four keys per curve lie at 0, 1/3, 2/3 and 1. The phase
    // shifts every angle, so two clips with different phases hold different poses at the same
    // time.
    AnimationClip* MakeClip(const char* name, float phase)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(&ClassType::AnimationClip, &ClassType::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
        clip->SetName(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(AnimationState::kWrapLoop);
        for (int bone = 0; bone < kBones; ++bone)
        {
            // MakeRig gives its child objects the same "b0", "b1" names, so the two naming schemes
            // must change together.
            const std::string path = "b" + std::to_string(bone);
            Vector3Curve position;
            position.path = path.c_str();
            QuaternionCurve rotation;
            rotation.path = path.c_str();
            for (int key = 0; key < 4; ++key)
            {
                const float t = static_cast<float>(key) / 3.0f;
                // For phase 1.0, bone 3 and key 2 the angle is 1.0 + 0.3 * 5 = 2.5, so
                // neighbouring bones and keys differ.
                const float angle = phase + 0.3f * static_cast<float>(key + bone);
                KeyframeTpl<Vector3f> p(t, Vector3f(std::sin(angle), static_cast<float>(bone) * 0.1f, std::cos(angle)));
                p.inSlope = p.outSlope = Vector3f(0.5f, 0.0f, -0.5f);
                position.curve.GetKeys().push_back(p);
                // Sine and cosine of the half angle make a unit quaternion turning about the y
                // axis, so the key needs no normalizing.
                rotation.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(t, Quaternionf(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f))));
            }
            // The keys went straight into the curves' key arrays, so the caches are invalidated by
            // hand before the curves are handed to the clip.
            position.curve.InvalidateCache();
            rotation.curve.InvalidateCache();
            clip->GetPositionCurves().push_back(position);
            clip->GetRotationCurves().push_back(rotation);
        }
        clip->AfterLoad(0);
        return clip;
    }

    // Builds a root with kBones direct children and an Animation that knows both clips, so clips
    // must already hold two entries. Nothing is started here: the caller enables or plays states.
    // Pass null for rigBones when the transforms are not needed later.
    Animation* MakeRig(const std::string& name, std::vector<Transform*>* rigBones)
    {
        GameObject& root = harness->NewGameObject(name.c_str());
        for (int bone = 0; bone < kBones; ++bone)
        {
            GameObject& child = harness->NewGameObject(("b" + std::to_string(bone)).c_str());
            child.QueryTransform()->SetParent(root.QueryTransform());
            if (rigBones != nullptr)
                rigBones->push_back(child.QueryTransform());
        }
        Animation* animation = static_cast<Animation*>(AddComponentByName(&root, "Animation", nullptr));
        dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
        list.push_back(PPtr<AnimationClip>(clips[0]));
        list.push_back(PPtr<AnimationClip>(clips[1]));
        animation->SetClips(list);
        animation->SetPlayAutomatically(false);
        return animation;
    }

    // The order matters: the harness creates the game objects, and the clips must exist before the
    // first MakeRig call, which reads clips[0] and clips[1].
    LegacyBenchWorld()
    {
        harness = std::make_unique<ScriptHarness::Harness>();
        Animation::InitializeClass();
        SetIsWorldPlaying(true);
        clips.push_back(MakeClip("Sway", 0.0f));
        clips.push_back(MakeClip("Bob", 1.0f));
        for (int i = 0; i < kComponents; ++i)
        {
            // The pointer to this new element is used only during the MakeRig call, so later
            // growth of the outer vector does not leave it dangling.
            bones.emplace_back();
            Animation* animation = MakeRig("Rig" + std::to_string(i), &bones.back());
            // Two states blended half and half on one layer.
            for (AnimationClip* clip : clips)
            {
                AnimationState* state = animation->GetState(clip);
                state->SetEnabled(true);
                state->SetWeight(0.5f);
            }
            animation->AddToManager();
            animations.push_back(animation);
        }
        for (int i = 0; i < kComponents; ++i)
        {
            Animation* animation = MakeRig("Culled" + std::to_string(i), nullptr);
            animation->Play(*animation->GetState(clips[0]), Animation::kStopSameLayer);
            // No renderer is visible: the component leaves the update lists.
            animation->SetCullingType(Animation::kCullingBasedOnRenderers);
            culled.push_back(animation);
        }
    }
};

// The world is built on the first call and shared by all three benchmarks, so a benchmark that
// changes it must put it back. Callers fetch it before their timed loop, which keeps the
// construction out of the measurement. It is not deleted, so no teardown runs at exit.
LegacyBenchWorld& World()
{
    static LegacyBenchWorld* world = new LegacyBenchWorld();
    return *world;
}

void BM_LegacyAnimation500x30x2_Engine(benchmark::State& state)
{
    LegacyBenchWorld& world = World();
    AnimationManager& manager = *GetAnimationManager();
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        manager.UpdateList(manager.GetFrameList(), time);
    }
    state.counters["components"] = static_cast<double>(world.animations.size());
    state.counters["boundCurves"] = static_cast<double>(world.animations[0]->GetBoundCurves().size());
}
BENCHMARK(BM_LegacyAnimation500x30x2_Engine)->Unit(benchmark::kMicrosecond);

// Does the sampling without states, bindings or manager: 500 rigs * 30 bones * 4 curves make 60000
// evaluations per iteration.
void BM_LegacyAnimation500x30x2_Baseline(benchmark::State& state)
{
    LegacyBenchWorld& world = World();
    // The clips' curves and the rigs' transforms, found once.
    std::vector<AnimationCurveVec3*> positions[2];
    // Both tables point into the clips' own curve arrays, so no curve may be added while they are
    // in use. Index [c][bone] works because MakeClip pushes one curve of each kind per bone, in
    // bone order.
    std::vector<AnimationCurveQuat*> rotations[2];
    for (int c = 0; c < 2; ++c)
    {
        for (Vector3Curve& curve : world.clips[c]->GetPositionCurves())
            positions[c].push_back(&curve.curve);
        for (QuaternionCurve& curve : world.clips[c]->GetRotationCurves())
            rotations[c].push_back(&curve.curve);
    }
    // The first clip's range serves both clips, since MakeClip gives them the same key times.
    const float start = world.clips[0]->GetRange().first;
    const float length = world.clips[0]->GetRange().second - start;
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        // Loops the time into the clip range: with start 0 and length 1, a time of 2.25 gives
        // 0.25. The remainder is taken in double and narrowed afterwards, so precision holds up as
        // time grows.
        const float wrapped = start + static_cast<float>(std::fmod(time - start, static_cast<double>(length)));
        for (size_t rig = 0; rig < world.bones.size(); ++rig)
        {
            const std::vector<Transform*>& rigBones = world.bones[rig];
            for (int bone = 0; bone < kBones; ++bone)
            {
                const Vector3f p = positions[0][bone]->EvaluateClamp(wrapped) * 0.5f + positions[1][bone]->EvaluateClamp(wrapped) * 0.5f;
                const Quaternionf a = rotations[0][bone]->EvaluateClamp(wrapped);
                const Quaternionf b = rotations[1][bone]->EvaluateClamp(wrapped);
                Quaternionf q = a * 0.5f;
                // A quaternion and its negative are the same rotation, so b is flipped when it
                // points away from q. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1), the flip yields
                // a again instead of a zero sum.
                q = q + b * (Dot(q, b) < 0.0f ? -0.5f : 0.5f);
                const float magnitude = Magnitude(q);
                // The half and half sum is shorter than one unless both inputs agree, so it is
                // scaled back to unit length. A nearly zero sum becomes the identity, which avoids
                // dividing by it.
                q = magnitude < 0.00001f ? Quaternionf::Identity() : q * (1.0f / magnitude);
                rigBones[bone]->SetLocalPositionInternal(p, 0);
                rigBones[bone]->SetLocalRotationInternal(q, 0);
            }
            // Changes are queued once per transform, after both its position and rotation are
            // written.
            for (Transform* transform : rigBones)
                transform->QueueChanges();
        }
        benchmark::DoNotOptimize(world.bones.data());
    }
}
BENCHMARK(BM_LegacyAnimation500x30x2_Baseline)->Unit(benchmark::kMicrosecond);

// Per component: the frame pass over 500 components that are all culled.
void BM_LegacyAnimationCulledFrame_Engine(benchmark::State& state)
{
    LegacyBenchWorld& world = World();
    AnimationManager& manager = *GetAnimationManager();
    // Only the culled rigs: the animated ones leave the list for this case.
    for (Animation* animation : world.animations)
        animation->RemoveFromManager();
    double time = 0.0;
    for (auto _ : state)
    {
        time += kFrame;
        manager.UpdateList(manager.GetFrameList(), time);
    }
    // Puts the animated rigs back, because the shared world may serve another benchmark or a
    // repeat of this one.
    for (Animation* animation : world.animations)
        animation->AddToManager();
    // These flags multiply the count by the iterations, divide by the elapsed time and invert the
    // result. With 500 components, 1000 iterations in 1 ms report 2 ns per component.
    state.counters["secondsPerComponent"] = benchmark::Counter(static_cast<double>(world.culled.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["inList"] = static_cast<double>(world.culled[0]->IsInManagerList());
}
BENCHMARK(BM_LegacyAnimationCulledFrame_Engine)->Unit(benchmark::kNanosecond);
} // namespace
