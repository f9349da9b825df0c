// [AnimationClip] The time range and its cache, the Motion queries from the muscle clip or the
// curves, the change messages and the clip-changed callback, and the class registration.
#include <cmath>
#include <limits>

#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Runtime/Utilities/Checksum.h"

namespace animation_clip_tests
{
using namespace animation_clip_test;

// The tests build clips in memory and fill them through the three helpers below, which append
// straight to the clip's own curve and event lists. Appending does not refresh a range that is
// already cached, so a range test fills the clip, calls AfterLoad and then asks GetRange. The
// message test counts entries in the fixture's shared list, which SetUp empties, so its expected
// sizes are running totals within the test. Types looked up by name or id resolve because the
// fixture registers the classes before a test body runs.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The two keys fix the times for the range tests, while the attribute and type decide whether the
// curve counts as human motion. The default null type leaves the curve bound to no class.
void AddFloatKeys(AnimationClip& clip, float first, float last, const char* attribute = "m_Intensity", const TypeRecord* type = nullptr)
{
    FloatCurve curve;
    curve.attribute = attribute;
    curve.classID.type = type;
    curve.curve.GetKeys().push_back(Keyframe(first, 0.0f));
    curve.curve.GetKeys().push_back(Keyframe(last, 1.0f));
    clip.GetFloatCurves().push_back(curve);
}

// A call appends a new curve with a single key, so two calls give two curves, not one curve with
// two keys.
void AddPPtrKey(AnimationClip& clip, float time)
{
    PPtrCurve curve;
    PPtrKeyframe key;
    key.time = time;
    curve.curve.push_back(key);
    clip.GetPPtrCurves().push_back(curve);
}

// Events land in the list in the order given, and non-finite times are stored as they are, so the
// range code has to cope with them.
void AddEvents(AnimationClip& clip, std::initializer_list<float> times)
{
    for (float t : times)
    {
        AnimationEvent e;
        e.time = t;
        clip.GetEvents().push_back(e);
    }
}

TEST_F(AnimationClipTest, RegisteredAsAMotion)
{
    const TypeRecord* type = GetTypeManager()->FindTypeByName("AnimationClip");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->persistentTypeID, 74);
    EXPECT_EQ(type->base, &ClassType::Motion);
    Object* clip = Object::Produce(type, type, 0, kMemAnimation, kCreateObjectDefault);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clip) % 16, 0u);
    EXPECT_EQ(clip->GetType(), &ClassType::AnimationClip);
    AnimationClip* typed = static_cast<AnimationClip*>(clip);
    EXPECT_EQ(typed->GetSampleRate(), 60.0f);
    EXPECT_TRUE(typed->GetUseHighQualityCurve());
    EXPECT_EQ(typed->GetClipInstanceIDs().size(), 1u);
    DeleteObjectInternal(clip);
    EXPECT_STREQ(kDidModifyMotion.name, "OnDidModifyMotion");
    EXPECT_STREQ(kDidDeleteMotion.name, "OnDidDeleteMotion");
    EXPECT_EQ(kDidModifyMotion.parameterType, nullptr);
}

TEST_F(AnimationClipTest, RangeTable)
{
    // The object-reference key at 2 is held for one frame, so at 30 frames per second the stop is
    // 2 + 1/30, about 2.033. A rate of zero or NaN gives no usable frame length, and the stop
    // stays at 2.
    struct Case
    {
        const char* what;
        void (*fill)(AnimationClip&);
        float start, stop;
    } cases[] = {
        {"empty", [](AnimationClip&) {}, 0.0f, 1.0f},
        {"one object-reference key at 2, 30 frames per second", [](AnimationClip& c) { c.SetSampleRate(30); AddPPtrKey(c, 2.0f); }, 2.0f, 2.0f + 1.0f / 30.0f},
        {"object-reference key with a zero rate adds no frame", [](AnimationClip& c) { c.SetSampleRate(0); AddPPtrKey(c, 2.0f); }, 2.0f, 2.0f},
        {"object-reference key with a rate not finite", [](AnimationClip& c) { c.SetSampleRate(kNaN); AddPPtrKey(c, 2.0f); }, 2.0f, 2.0f},
        {"muscle clip 0..1.5", [](AnimationClip& c) { AddMuscleClip(c, 0.0f, 1.5f); }, 0.0f, 1.5f},
        {"legacy ignores the muscle clip", [](AnimationClip& c) { c.SetLegacy(true); AddMuscleClip(c, 0.0f, 1.5f); }, 0.0f, 1.0f},
        {"curves widen the muscle range", [](AnimationClip& c) { AddMuscleClip(c, 0.5f, 1.5f); AddFloatKeys(c, 0.25f, 3.0f); }, 0.25f, 3.0f},
        {"events widen, non-finite times ignored", [](AnimationClip& c) { AddFloatKeys(c, 0.0f, 1.0f); AddEvents(c, {-kInf, 2.0f}); }, 0.0f, 2.0f},
        {"events before the curves", [](AnimationClip& c) { AddFloatKeys(c, 0.0f, 1.0f); AddEvents(c, {-1.0f, kInf}); }, -1.0f, 1.0f},
        {"position and rotation curves", [](AnimationClip& c) {
             // The start comes from one kind of curve and the stop from another: -2 from the
             // position key, 4 from the rotation key. A kind left out of the range would move one
             // end.
             Vector3Curve p;
             p.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(-2.0f, Vector3f(0, 0, 0)));
             c.GetPositionCurves().push_back(p);
             QuaternionCurve r;
             r.curve.GetKeys().push_back(KeyframeTpl<Quaternionf>(4.0f, Quaternionf::Identity()));
             c.GetRotationCurves().push_back(r);
         }, -2.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        AnimationClip clip(kMemAnimation);
        // Asking before the load must not pin 0..0: the empty case still has to give 0..1 once
        // AfterLoad has run.
        EXPECT_EQ(clip.GetRange(), std::make_pair(0.0f, 0.0f)) << c.what << ": a clip never loaded";
        c.fill(clip);
        clip.AfterLoad(0);
        const std::pair<float, float> range = clip.GetRange();
        EXPECT_FLOAT_EQ(range.first, c.start) << c.what;
        EXPECT_FLOAT_EQ(range.second, c.stop) << c.what;
        // Cached until the next AfterLoad.
        AddFloatKeys(clip, -100.0f, 100.0f);
        // Had the range been computed again, the new keys would have widened it to -100..100.
        EXPECT_EQ(clip.GetRange(), range) << c.what;
    }
}

TEST_F(AnimationClipTest, BadSampleRateIsReportedOncePerClip)
{
    LogRecorder log;
    AnimationClip clip(kMemAnimation);
    clip.SetSampleRate(-5.0f);
    AddPPtrKey(clip, 1.0f);
    // Two curves and two loads give the bad rate several chances to be reported, yet a single log
    // line is expected.
    AddPPtrKey(clip, 2.0f);
    clip.AfterLoad(0);
    EXPECT_EQ(clip.GetRange().second, 2.0f);
    clip.AfterLoad(0);
    clip.GetRange();
    EXPECT_EQ(log.Count("sample rate"), 1u);
}

TEST_F(AnimationClipTest, MotionQueries)
{
    AnimationClip clip(kMemAnimation);
    EXPECT_EQ(clip.GetAverageDuration(), 0.0f);
    EXPECT_FALSE(clip.IsLooping());
    EXPECT_FALSE(clip.IsHumanMotion());

    quorrel::ClipMuscleConstant* blob = AddMuscleClip(clip, 0.5f, 2.0f);
    blob->m_AverageSpeed = quorrel::float3{3.0f, 0.0f, 4.0f, 0.0f};
    blob->m_AverageAngularSpeed = 2.0f;
    blob->m_LoopTime = true;
    // The duration is the stop less the start, 2.0 - 0.5 = 1.5, not the stop time alone.
    EXPECT_EQ(clip.GetAverageDuration(), 1.5f);
    EXPECT_EQ(clip.GetApparentSpeed(), 10.0f);
    EXPECT_TRUE(clip.IsLooping());
    // Root channels (0..13) do not make a clip human; any channel above does.
    blob->m_IndexArray[13] = 0;
    EXPECT_FALSE(clip.IsHumanMotion());
    // The index array has 200 entries, so 199 is the last one and the search for a human channel
    // has to run to the very end.
    blob->m_IndexArray[199] = 1;
    EXPECT_TRUE(clip.IsHumanMotion());

    // A stored size of 0: no muscle clip for its users, while the queries still read the blob.
    clip.SetMuscleClip(blob, 0);
    EXPECT_FALSE(clip.HasMuscleClip());
    EXPECT_EQ(clip.GetMuscleClip(), nullptr);
    EXPECT_EQ(clip.GetAverageDuration(), 1.5f);
    // Any non-zero size makes the same blob visible again; nothing is rebuilt, so the pointer is
    // unchanged.
    clip.SetMuscleClip(blob, 64);
    EXPECT_TRUE(clip.HasMuscleClip());
    EXPECT_EQ(clip.GetMuscleClip(), blob);
}

TEST_F(AnimationClipTest, HumanMotionFromAnimatorCurves)
{
    const TypeRecord* animator = GetTypeManager()->FindTypeByPersistentID(95);
    const TypeRecord* light = GetTypeManager()->FindTypeByName("Light");
    ASSERT_NE(animator, nullptr);
    // These clips have no muscle clip, so the answer comes from the curves. Both conditions must
    // hold: the attribute is a human channel outside the root and motion ones, and the curve is
    // bound to the animator type.
    struct Case
    {
        const char* attribute;
        const TypeRecord* type;
        bool human;
    } cases[] = {
        {"RootT.x", animator, false},
        {"MotionQ.w", animator, false},
        {"Spine Front-Back", animator, true},
        {"Spine Front-Back", light, false},
        {"not a channel", animator, false},
    };
    for (const Case& c : cases)
    {
        AnimationClip clip(kMemAnimation);
        AddFloatKeys(clip, 0, 1, c.attribute, c.type);
        EXPECT_EQ(clip.IsHumanMotion(), c.human) << c.attribute;
    }
}

TEST_F(AnimationClipTest, RenameAndCleanupMessages)
{
    AnimationClip clip(kMemAnimation);
    MotionUser user(kMemAnimation);
    clip.AddDependent(user.links);
    clip.SetName("Walk");
    ASSERT_EQ(ReceivedMotionMessages().size(), 1u);
    EXPECT_EQ(ReceivedMotionMessages()[0].messageID, kDidModifyMotion.messageID);
    // Setting the name it already has is no change, so the count stays at one.
    clip.SetName("Walk");
    EXPECT_EQ(ReceivedMotionMessages().size(), 1u);

    // The callback hears of the clip going before the states are unlinked and the users told.
    static std::vector<std::pair<AnimationClip*, size_t>> calls;
    // The list is static so that a lambda without captures can reach it. It outlives the test
    // body, so it is emptied in case the test runs again in the same process.
    calls.clear();
    SetClipChangedCallback([](AnimationClip* changed, AnimationStateList& states) { calls.push_back({changed, states.size_slow()}); });
    // Two state nodes linked as legacy states link theirs.
    AnimationStateList::Node stateNode;
    AnimationStateList::Node otherNode;
    clip.GetAnimationStateList().push_back(stateNode);
    clip.GetAnimationStateList().push_back(otherNode);
    clip.AfterLoad(0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, &clip);
    EXPECT_EQ(ReceivedMotionMessages().size(), 2u);

    clip.CleanupOnMainThread();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].first, nullptr);
    // Two nodes are still in the list when the callback runs, which shows that it comes before the
    // unlinking checked below.
    EXPECT_EQ(calls[1].second, 2u);
    EXPECT_TRUE(clip.GetAnimationStateList().empty());
    EXPECT_FALSE(stateNode.IsInList());
    ASSERT_EQ(ReceivedMotionMessages().size(), 3u);
    EXPECT_EQ(ReceivedMotionMessages()[2].messageID, kDidDeleteMotion.messageID);
    // The link is gone from the user's side too, so a dependent keeps no pointer to a clip that
    // has been cleaned up.
    EXPECT_EQ(user.links.Size(), 0u);
}
}
