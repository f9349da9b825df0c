// [IAnimation] The animation module's interface: its operations in slot order, the binding
// registrations it hands to the binding cache (the 31-entry table, a repeated type, types outside
// the table), bone mapping onto an animator's avatar skeleton, the pose fence, and evaluator
// destruction.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/IAnimatedPropertyEvaluator.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/Quorrel/AvatarTestSupport.h"

namespace animation_module_interface_tests
{
using namespace quorrel;
using animation_clip_test::LogRecorder;

// The vtable slot of a virtual member function (the Itanium form: 1 + the slot's byte offset).
template<class F>
size_t SlotOf(F function)
{
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t), "a member function pointer is two words");
    uintptr_t words[2];
    std::memcpy(words, &function, sizeof(words));
    return (words[0] - 1) / sizeof(void*);
}

TEST(IAnimation, OperationsInSlotOrder)
{
    EXPECT_EQ(SlotOf(&IAnimation::MapBonesToAvatarSkeleton), 0u);
    EXPECT_EQ(SlotOf(&IAnimation::RegisterAnimationBinding), 1u);
    EXPECT_EQ(SlotOf(&IAnimation::GetAnimatorPoseFence), 2u);
    EXPECT_EQ(SlotOf(&IAnimation::CreateAnimatedPropertyEvaluator), 3u);
    EXPECT_EQ(SlotOf(&IAnimation::DestroyAnimatedPropertyEvaluator), 4u);
}

class NamedBinding final : public IAnimationBinding
{
public:
    float ReadFloat(const BoundProperty&) const override { return 0.0f; }
    void WriteFloat(const BoundProperty&, float) const override {}
    void WriteReference(const BoundProperty&, int32_t) const override {}
    int32_t ReadReference(const BoundProperty&) const override { return 0; }
    bool ResolveAttribute(const core::string&, bool, GenericBinding&) const override { return false; }
    const TypeRecord* BindTarget(Object*, const GenericBinding&, BoundProperty&) const override { return nullptr; }
};

// With the engine's classes registered (the messages name them).
class ModuleInterfaceTest : public animation_clip_test::AnimationClipTest
{
};

TEST_F(ModuleInterfaceTest, RegistrationsReachTheBindingCache)
{
    AnimationBindingCache cache;
    AnimationBindingCache* previous = GetAnimationBindingCache();
    SetAnimationBindingCache(&cache);
    QuorrelAnimation animation;
    NamedBinding first, second, third;
    LogRecorder log;
    animation.RegisterAnimationBinding(&ClassType::Light, 25, &first);
    animation.RegisterAnimationBinding(&ClassType::Light, 25, &second);
    animation.RegisterAnimationBinding(&ClassType::Renderer, 30, &third);
    animation.RegisterAnimationBinding(&ClassType::Renderer, 31, &third);
    animation.RegisterAnimationBinding(&ClassType::Renderer, -1, &third);
    SetAnimationBindingCache(previous);

    // Room for the types 0 to 30: the second instance of 25 replaces the first, both entries stay.
    EXPECT_EQ(cache.GetCustomBinding(25), &second);
    EXPECT_EQ(cache.GetCustomBinding(30), &third);
    EXPECT_EQ(cache.GetCustomBinding(8), nullptr);
    EXPECT_EQ(cache.GetCustomBinding(31), nullptr);
    ASSERT_EQ(cache.GetRegistrations().size(), 3u);
    EXPECT_EQ(cache.GetRegistrations()[0].customType, 25);
    EXPECT_EQ(cache.GetRegistrations()[1].customType, 25);
    EXPECT_EQ(cache.GetRegistrations()[2].type, &ClassType::Renderer);
    EXPECT_EQ(log.Count("Animation binding type 31 for class Renderer is outside the binding table (0 to 30)"), 1u);
    EXPECT_EQ(log.Count("Animation binding type -1 for class Renderer"), 1u);
    // Without a cache a registration is dropped.
    animation.RegisterAnimationBinding(&ClassType::Light, 20, &first);
    EXPECT_EQ(cache.GetRegistrations().size(), 3u);
}

/// The animator as the bone mapping sees it.
class TestAnimator final : public IAnimatorSkeletonSource
{
public:
    bool HasTransformHierarchy() const override { return hierarchy; }
    const AvatarConstant* GetAvatarConstant() const override { return constant; }
    Avatar* GetAvatar() const override { return avatar; }
    JobFence* GetPoseFence() override { return &fence; }

    bool hierarchy = false;
    const AvatarConstant* constant = nullptr;
    Avatar* avatar = nullptr;
    JobFence fence;
};

TEST_F(ModuleInterfaceTest, BoneMapping)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // Avatar skeleton nodes 0..3 with ids 100..103.
    AvatarConstant* constant = AllocateBlobRecord<AvatarConstant>(&arena);
    constant->m_AvatarSkeleton.Set(avatar_test::MakeSkeleton(4, 0, 100, arena));
    AvatarConstant* noSkeleton = AllocateBlobRecord<AvatarConstant>(&arena);
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(&ClassType::Avatar, &ClassType::Avatar, 0, kMemAnimation, kCreateObjectDefault));
    avatar->SetName("Rig");
    const char* const kMessage = "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in optimized mode, or if "
                                 "the Avatar is valid for the attached SkinnedMeshRenderer.";
    char withName[512], withoutName[512];
    std::snprintf(withName, sizeof(withName), kMessage, "Rig");
    std::snprintf(withoutName, sizeof(withoutName), kMessage, "NULL");

    struct Case
    {
        const char* what;
        bool hierarchy;
        const AvatarConstant* constant;
        bool named;
        std::vector<uint32_t> hashes;
        bool result;
        std::vector<int16_t> indices; // after the call, from {77, 77, 77}
        const char* message;
    };
    const Case cases[] = {
        {"all bones match", false, constant, true, {103, 100, 101}, true, {3, 0, 1}, nullptr},
        {"the animator writes transforms", true, constant, true, {103, 100, 101}, false, {77, 77, 77}, nullptr},
        {"no avatar skeleton", false, noSkeleton, true, {103}, false, {77, 77, 77}, nullptr},
        {"no avatar constant", false, nullptr, true, {103}, false, {77, 77, 77}, nullptr},
        {"zero bones", false, constant, true, {}, true, {77, 77, 77}, nullptr},
        {"the second bone is missing", false, constant, true, {102, 555, 100}, false, {2, -1, 77}, withName},
        {"missing, without an avatar object", false, constant, false, {555}, false, {-1, 77, 77}, withoutName},
    };
    QuorrelAnimation animation;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        TestAnimator animator;
        animator.hierarchy = c.hierarchy;
        animator.constant = c.constant;
        animator.avatar = c.named ? avatar : nullptr;
        std::vector<int16_t> indices = {77, 77, 77};
        EXPECT_EQ(animation.MapBonesToAvatarSkeleton(&animator, c.hashes.data(), static_cast<int>(c.hashes.size()), indices.data()), c.result);
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(LogRecorder::Lines().size(), c.message != nullptr ? 1u : 0u);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u);
        }
        EXPECT_EQ(animation.GetAnimatorPoseFence(&animator), &animator.fence);
    }
    EXPECT_EQ(animation.GetAnimatorPoseFence(nullptr), nullptr);
    DeleteObjectInternal(avatar);
}

class CountedEvaluator final : public IAnimatedPropertyEvaluator
{
public:
    explicit CountedEvaluator(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountedEvaluator() override { ++m_Destroyed; }
    void Evaluate(void*, float) override {}

private:
    int& m_Destroyed;
};

TEST(IAnimation, DestroyingEvaluators)
{
    QuorrelAnimation animation;
    EXPECT_EQ(animation.CreateAnimatedPropertyEvaluator(nullptr, nullptr), nullptr);
    animation.DestroyAnimatedPropertyEvaluator(nullptr);
    IAnimatedPropertyEvaluator* none = nullptr;
    animation.DestroyAnimatedPropertyEvaluator(&none);
    EXPECT_EQ(none, nullptr);
    int destroyed = 0;
    IAnimatedPropertyEvaluator* evaluator = ONDREL_NEW(CountedEvaluator, kMemAnimation)(destroyed);
    animation.DestroyAnimatedPropertyEvaluator(&evaluator);
    EXPECT_EQ(evaluator, nullptr);
    EXPECT_EQ(destroyed, 1);
}
}
