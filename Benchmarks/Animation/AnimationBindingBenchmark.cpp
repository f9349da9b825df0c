// Animation bindings and avatars. Binding a 200-curve generic clip (96 transform curves, 104
// script-field, engine-field, game-object and custom-binding curves) to a 64-bone hierarchy
// through the binding cache (one BindGenericBindings call for the non-transform curves), after
// each class's first bind, beside a plain loop of std::unordered_map look-ups over the same
// pre-hashed paths and attributes that yield the same targets (both find the transform by path
// hash in one map); the engine case counts the engine allocations and peak bytes across its loop. Reading a stored 30-node avatar with a human
// through the Avatar's own transfer (its load check included) beside reading the same bytes as a
// plain blob owner of the same shape.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Benchmarks/Support/AllocationCounters.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/Managed/AnimationBindingFixture/AnimationBindingFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
namespace F = AnimationBindingFixture;

// A custom binding for transforms, as a module would register one.
class SwingBinding final : public IAnimationBinding
{
public:
    // The reads give zero and the writes do nothing, because the benchmark binds curves and never
    // plays values through them.
    float ReadFloat(const BoundProperty&) const override { return 0.0f; }
    void WriteFloat(const BoundProperty&, float) const override {}
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    // Accepts one attribute name and refuses object references; in every other case it returns
    // false and leaves the binding untouched.
    bool ResolveAttribute(const core::string& attribute, bool isObjectReference, GenericBinding& binding) const override
    {
        if (isObjectReference || attribute != "m_Swing")
            return false;
        binding.attribute = 1;
        return true;
    }
    // The word 1 is a token, not an address. The world's constructor tells such small words from
    // real addresses by comparing them with 64.
    const TypeRecord* BindTarget(Object*, const GenericBinding&, BoundProperty& bound) const override
    {
        bound.targetWord = 1;
        return &MessageParameterType::Float;
    }
};

// Builds the rig, the 200 bindings and both look-up maps once. The initialisers of the two
// previous pointers run before the constructor body installs the replacements, so they capture
// what was in place earlier.
struct BindingBenchWorld
{
    ConsoleCapture quiet;
    AnimationBindingCache* previousCache = GetAnimationBindingCache();
    IAnimation* previousAnimation = GetIAnimation();
    AnimationBindingCache cache;
    QuorrelAnimation animation;
    SwingBinding swing;
    std::unique_ptr<ScriptHarness::Harness> harness;
    GameObject* root = nullptr;
    // Eight bones per arm in chain order: joint j of arm a is at a * 8 + j, and paths uses the
    // same index.
    std::vector<GameObject*> bones;
    std::vector<std::string> paths;
    std::vector<GenericBinding> bindings;
    std::unordered_map<uint32_t, Transform*> transformsByPath;
    // The baseline's answer per (path hash, attribute): the target and the value's place.
    struct PlainTarget
    {
        Object* object;
        // Signed distance in bytes from the object's address to the bound value, or 0 where the
        // bind gave no address.
        int32_t offset;
        int32_t kind;
    };
    std::unordered_map<uint64_t, PlainTarget> plainTargets;

    BindingBenchWorld()
    {
        // The cache and the animation interface go in before the harness exists, and the
        // destructor takes them out after it has gone, so the harness's objects live entirely
        // under these two.
        SetAnimationBindingCache(&cache);
        SetIAnimation(&animation);
        harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{F::kAssembly});
        // Has to come before the m_Swing bindings made below, which depend on it. The cache
        // receives the address of a member, so the world must stay where it was built.
        cache.RegisterBinding(&ClassType::Transform, 29, &swing);
        root = &harness->NewGameObject("Rig");
        AddComponentByName(root, "Camera", nullptr);
        std::vector<MonoBehaviour*> scripts;
        // Each arm is a chain of eight bones, every joint the child of the one before. Arm 2,
        // joint 3 becomes bones[19] with the path "arm2/j1/j2/j3", so paths get longer towards the
        // end of a chain.
        for (int arm = 0; arm < 8; ++arm)
        {
            Transform* parent = root->QueryTransform();
            std::string path;
            for (int joint = 0; joint < 8; ++joint)
            {
                const std::string name = joint == 0 ? "arm" + std::to_string(arm) : "j" + std::to_string(joint);
                GameObject& bone = harness->NewGameObject(name.c_str());
                bone.QueryTransform()->SetParent(parent);
                parent = bone.QueryTransform();
                path += (joint == 0 ? "" : "/") + name;
                bones.push_back(&bone);
                paths.push_back(path);
            }
            // One script per arm, on its first bone, which is the bone the seven MonoBehaviour
            // curves of that arm name below.
            scripts.push_back(harness->AddScript<F::Bound>(*bones[arm * 8]));
        }
        // The root is in neither bones nor paths, so it needs its own entry; without it the camera
        // curves would find no transform.
        transformsByPath[0] = root->QueryTransform();
        for (size_t i = 0; i < bones.size(); ++i)
            transformsByPath[ComputeCRC32(paths[i].c_str(), paths[i].size())] = bones[i]->QueryTransform();

        // The script curves carry this instance ID to say which script they mean; curves of the
        // other classes pass 0.
        const int32_t script = harness->ScriptFor(mr::ClassOf<F::Bound>()).GetInstanceID();
        const auto add = [&](const std::string& path, const TypeRecord* type, int32_t scriptID, const char* attribute) {
            GenericBinding binding;
            cache.MakeGenericBinding(core::string(path.c_str()), type, scriptID, core::string(attribute), false, binding);
            bindings.push_back(binding);
        };
        // Transform curves carry their channel as the attribute; the animator binds them by path.
        for (int bone = 0; bone < 64; ++bone)
        {
            // Filled by hand rather than through the cache. customType keeps its default, which
            // the later tests need to be 0 to recognise a plain transform curve.
            GenericBinding position;
            position.path = ComputeCRC32(paths[bone].c_str(), paths[bone].size());
            position.attribute = 1;
            position.typeID = ClassType::Transform.persistentTypeID;
            bindings.push_back(position);
            // The first 32 bones, arms 0 to 3, get a second curve with another attribute: 64 + 32
            // gives the 96 transform curves. They must stay ahead of all the others in the list,
            // because the engine case splits the list at the first one that is different.
            if (bone < 32)
            {
                position.attribute = 2;
                bindings.push_back(position);
            }
        }
        // Each arm adds 7 script curves, 3 game-object curves and 2 custom ones, so the eight arms
        // give 96. The eight camera curves after the loop bring the non-transform total to 104.
        for (int arm = 0; arm < 8; ++arm)
        {
            const int first = arm * 8;
            for (const char* attribute : {"speed", "a.inner", "a.b.c", "count", "flag", "mode", "m_Enabled"})
                add(paths[first], &ClassType::MonoBehaviour, script, attribute);
            for (int joint = 1; joint < 4; ++joint)
                add(paths[first + joint], &ClassType::GameObject, 0, "m_IsActive");
            add(paths[first + 4], &ClassType::Transform, 0, "m_Swing");
            add(paths[first + 5], &ClassType::Transform, 0, "m_Swing");
        }
        // The camera sits on the root, hence the empty path. The eight curves name five different
        // attributes; the repeated ones are bound again by the engine case but share one entry in
        // plainTargets.
        add("", &ClassType::Camera, 0, "near clip plane");
        add("", &ClassType::Camera, 0, "far clip plane");
        add("", &ClassType::Camera, 0, "field of view");
        add("", &ClassType::Camera, 0, "orthographic size");
        add("", &ClassType::Camera, 0, "m_Depth");
        add("", &ClassType::Camera, 0, "m_Depth");
        add("", &ClassType::Camera, 0, "near clip plane");
        add("", &ClassType::Camera, 0, "field of view");

        // The plain answers, taken from one bind of each curve.
        for (const GenericBinding& binding : bindings)
        {
            // Plain transform curves skip the bind and keep this default, so their entry has no
            // useful target; the baseline leaves them out before it looks here. For the others,
            // this bind also takes the first-time cost of each class out of the timed loops.
            BoundProperty bound;
            // The subscript would insert a null for an unknown hash and the bind would then
            // dereference it, so every binding has to name the root or a bone entered above.
            Transform* transform = transformsByPath[binding.path];
            if (binding.typeID != ClassType::Transform.persistentTypeID || binding.customType != 0)
                cache.BindGenericBinding(binding, *transform, bound);
            // The path hash fills the upper half and the attribute the lower: hash 0x12345678 with
            // attribute 1 gives 0x1234567800000001. The widening must come before the shift, as
            // shifting a 32-bit value by 32 is undefined. The class is not part of the key.
            const uint64_t key = (uint64_t(binding.path) << 32) | binding.attribute;
            // An address is stored relative to its object so that the baseline has an addition to
            // do. A token such as the 1 from SwingBinding fails the test against 64 and gets
            // offset 0, as does a bind without an object.
            const int32_t offset = bound.targetObject != nullptr && bound.targetWord > 64 ? int32_t(bound.targetWord - reinterpret_cast<uint64_t>(bound.targetObject)) : 0;
            // Assignment lets the later of two curves with the same key win.
            plainTargets[key] = PlainTarget{bound.targetObject, offset, bound.valueKind};
        }
    }
    // Objects go first, then the harness, both while the world's cache and animation interface are
    // still installed. The earlier globals return last.
    ~BindingBenchWorld()
    {
        harness->DestroyAllObjects();
        harness.reset();
        SetIAnimation(previousAnimation);
        SetAnimationBindingCache(previousCache);
    }
};

BindingBenchWorld& BindingWorld()
{
    // Built on the first call and never deleted, so the harness and the installed cache last for
    // the whole process and no teardown depends on the order of static destruction.
    static BindingBenchWorld* world = new BindingBenchWorld();
    return *world;
}

void BM_BindClip200Curves_Engine(benchmark::State& state)
{
    BindingBenchWorld& world = BindingWorld();
    // Both vectors get their full size before the counters are read, so their storage stays out of
    // the allocation figures and no iteration grows them.
    std::vector<BoundProperty> bound(world.bindings.size());
    std::vector<Transform*> targets(world.bindings.size());
    const int32_t transformID = ClassType::Transform.persistentTypeID;
    size_t bound200 = 0;
    const AllocationCounters before = ReadAllocationCounters();
    // The clip's transform curves come first (an animation set sorts them before the others);
    // the animator writes them itself, and the cache binds the rest in one call.
    size_t firstField = 0;
    // Stops at 96, the "speed" curve of the first arm. A transform curve with a customType ends
    // the run too, since the cache has to bind it.
    while (firstField < world.bindings.size() && world.bindings[firstField].typeID == transformID && world.bindings[firstField].customType == 0)
        ++firstField;
    for (auto _ : state)
    {
        // Reset in each pass, so the reported count is that of the last pass and not a running
        // sum.
        bound200 = 0;
        // The path look-up runs for all 200 curves, but a hit is counted here just for the first
        // 96; the cache's return value adds the rest. A full pass gives 96 + 104 = 200.
        for (size_t i = 0; i < world.bindings.size(); ++i)
        {
            const auto found = world.transformsByPath.find(world.bindings[i].path);
            targets[i] = found != world.transformsByPath.end() ? found->second : nullptr;
            bound200 += i < firstField && targets[i] != nullptr ? 1 : 0;
        }
        // All three arrays are shifted by the same amount, so entry i of targets and bound still
        // belongs to binding i.
        bound200 += world.cache.BindGenericBindings(world.bindings.data() + firstField, targets.data() + firstField, world.bindings.size() - firstField,
                                                    bound.data() + firstField);
        benchmark::DoNotOptimize(bound.data());
    }
    const AllocationCounters after = ReadAllocationCounters();
    state.counters["curves"] = static_cast<double>(world.bindings.size());
    state.counters["bound"] = static_cast<double>(bound200);
    // Both differences span the whole loop and are not divided by the iteration count.
    state.counters["engineAllocations"] = static_cast<double>(after.live - before.live);
    state.counters["peakBytesGrowth"] = static_cast<double>(after.peakBytes - before.peakBytes);
    if (bound200 != world.bindings.size())
        state.SkipWithError("a curve did not bind");
}
BENCHMARK(BM_BindClip200Curves_Engine)->Unit(benchmark::kMicrosecond);

void BM_BindClip200Curves_Baseline(benchmark::State& state)
{
    BindingBenchWorld& world = BindingWorld();
    std::vector<BoundProperty> bound(world.bindings.size());
    std::vector<Transform*> targets(world.bindings.size());
    const int32_t transformID = ClassType::Transform.persistentTypeID;
    for (auto _ : state)
    {
        for (size_t i = 0; i < world.bindings.size(); ++i)
        {
            const GenericBinding& binding = world.bindings[i];
            const auto found = world.transformsByPath.find(binding.path);
            targets[i] = found != world.transformsByPath.end() ? found->second : nullptr;
            // Matches the engine case: plain transform curves stop after the path look-up, and the
            // others go on to a second look-up by path and attribute.
            if (targets[i] == nullptr || (binding.typeID == transformID && binding.customType == 0))
                continue;
            const auto target = world.plainTargets.find((uint64_t(binding.path) << 32) | binding.attribute);
            if (target == world.plainTargets.end())
                continue;
            // A negative offset is sign-extended and the unsigned sum wraps to the right address:
            // object 0x1000 with offset -16 gives 0x0FF0.
            bound[i].targetWord = reinterpret_cast<uint64_t>(target->second.object) + static_cast<uint64_t>(target->second.offset);
            bound[i].valueKind = target->second.kind;
            bound[i].targetObject = target->second.object;
        }
        benchmark::DoNotOptimize(bound.data());
    }
}
BENCHMARK(BM_BindClip200Curves_Baseline)->Unit(benchmark::kMicrosecond);

// ---- avatar reading ----

struct AvatarTypeName
{
    [[maybe_unused]] static constexpr const char* kTypeName = "Avatar";
};

struct AvatarBenchBytes
{
    std::vector<uint8_t> avatar; // the Avatar's stored form
    std::vector<uint8_t> owner;  // the same constant as a plain owner's size member and root
    AvatarBenchBytes()
    {
        // Called for its effect alone: the harness world must be up before an Avatar is produced.
        BindingWorld();
        Avatar* source = static_cast<Avatar*>(Object::Produce(&ClassType::Avatar, &ClassType::Avatar, 0, kMemAnimation, kCreateObjectDefault));
        // Holds the constant given to source. It is destroyed at the end of this constructor,
        // after source has been deleted, so source never outlives the memory.
        quorrel::memory::ChainedAllocator arena(kMemAnimation);
        source->SetAvatarConstant(*avatar_test::MakeStoredAvatarConstant(arena, 5));
        ObjectTransferVia<AvatarTypeName> via{source};
        avatar = WriteBytes(via);
        plainOwner.m_Size = source->GetAvatarSize();
        // A second constant made with the same argument, in the owner's own allocator. With the
        // size taken from source, the two byte vectors describe equal content.
        plainOwner.m_Root = avatar_test::MakeStoredAvatarConstant(plainOwner.allocator, 5);
        owner = WriteBytes(plainOwner);
        DeleteObjectInternal(source);
    }
    struct Owner
    {
        quorrel::memory::ChainedAllocator allocator{kMemAnimation};
        UInt32 m_Size = 0;
        quorrel::AvatarConstant* m_Root = nullptr;
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            // One function serves both directions: it writes the root when the bytes are made and,
            // in the baseline, builds it in this allocator when they are read.
            quorrel::TransferBlobRoot(transfer, m_Size, "m_AvatarSize", m_Root, "m_Avatar", allocator, "Benchmark");
        }
    } plainOwner;
};

const AvatarBenchBytes& AvatarBytes()
{
    static const AvatarBenchBytes* bytes = new AvatarBenchBytes();
    return *bytes;
}

void BM_ReadAvatar30Nodes_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = AvatarBytes().avatar;
    for (auto _ : state)
    {
        // Making and deleting the object are kept out of the timing. A new avatar per iteration
        // means that no read has an earlier constant to replace.
        state.PauseTiming();
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(&ClassType::Avatar, &ClassType::Avatar, 0, kMemAnimation, kCreateObjectDefault));
        state.ResumeTiming();
        ObjectTransferVia<AvatarTypeName> via{avatar};
        ReadBytes<BinaryReadTransfer>(bytes, via);
        benchmark::DoNotOptimize(avatar->GetAvatarConstant());
        // A failed load check would make the timing that of a rejection, so an empty skeleton
        // marks the run as an error.
        if (avatar->GetAvatarConstant()->m_AvatarSkeleton.IsNull())
            state.SkipWithError("the avatar was refused");
        state.PauseTiming();
        DeleteObjectInternal(avatar);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadAvatar30Nodes_Engine)->Unit(benchmark::kMicrosecond);

void BM_ReadAvatar30Nodes_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = AvatarBytes().owner;
    for (auto _ : state)
    {
        AvatarBenchBytes::Owner owner;
        ReadBytes<BinaryReadTransfer>(bytes, owner);
        benchmark::DoNotOptimize(owner.m_Root);
        // The memory is released here because the owner's destructor runs after timing has
        // resumed. The engine case likewise leaves its deletion untimed.
        state.PauseTiming();
        owner.allocator.FreeAll();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadAvatar30Nodes_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
