// The AnimationCurve script API over the engine curve: empty and keyed curves, the key clean-up
// (NaN and infinite keys dropped before a stable sort), clamped ends and the calls after Cleanup.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/AnimationCurve.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using ManagedCurve = OndrelEngine::AnimationCurve;
using ManagedKey = OndrelEngine::Keyframe;
using ObjectModelTestSupport::ThrownMessage;

class AnimationCurveApi : public ::testing::Test
{
protected:
    // The script manager's world: the core-module class cache gives the key array's class.
    ScriptHarness::Harness harness;

    // An empty list gives an array of length zero, not a null one; the "none" and "empty" cases
    // below rely on that difference.
    static mr::Array<ManagedKey> Keys(std::initializer_list<ManagedKey> keys)
    {
        mr::Array<ManagedKey> array = mr::Array<ManagedKey>::New(static_cast<int64_t>(keys.size()));
        int32_t i = 0;
        for (const ManagedKey& key : keys)
            array[i++] = key;
        return array;
    }
    // Writes the keys as "time:value" pairs joined by commas, such as "0:0,1:9,2:4". Both parts
    // are cut to whole numbers, so fractions would not show.
    static std::string Times(mr::Array<ManagedKey> keys)
    {
        std::string text;
        for (int32_t i = 0; i < keys.get_Length(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(static_cast<int>(keys[i].get_time())) + ":" + std::to_string(static_cast<int>(keys[i].get_value()));
        return text;
    }
};

TEST_F(AnimationCurveApi, LayoutMatchesTheEngineKey)
{
    // Checked while compiling: a moved or resized field on either side stops the build before any
    // key is read with the wrong layout.
    static_assert(sizeof(ManagedKey) == sizeof(Keyframe) && sizeof(ManagedKey) == 16);
    static_assert(offsetof(ManagedKey, m_Value) == offsetof(Keyframe, value));
    static_assert(offsetof(ManagedKey, m_InTangent) == offsetof(Keyframe, inSlope));
    static_assert(offsetof(ManagedKey, m_OutTangent) == offsetof(Keyframe, outSlope));
    // The managed class must report the same 16 bytes as the C++ struct, which is four floats of 4
    // bytes.
    EXPECT_EQ(mr::ClassOf<ManagedKey>()->m_ValueSize, 16u);
    const ManagedKey key(2.0f, 3.0f);
    EXPECT_EQ(key.m_InTangent, 0.0f);
    EXPECT_EQ(key.m_OutTangent, 0.0f);
}

TEST_F(AnimationCurveApi, KeysAreCleanedSortedAndEvaluatedWithClampedEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // A null array picks the constructor without arguments.
        mr::Array<ManagedKey> keys;
        // The keys expected back after cleaning and sorting, in the form Times writes.
        const char* times;
        float at, expected;
    };
    // In "bad keys" four of the six have a NaN or infinite time or value, which leaves (1,1) and
    // (0,0), sorted to "0:0,1:1". Their tangents are zero, so the curve between them is a
    // symmetric ease and gives 0.5 at its middle.
    const Case cases[] = {
        {"none", mr::Array<ManagedKey>(), "", 3.0f, 0.0f},
        {"empty", Keys({}), "", 0.0f, 0.0f},
        {"one", Keys({ManagedKey(1, 7)}), "1:7", -100.0f, 7.0f},
        {"unsorted", Keys({ManagedKey(2, 4), ManagedKey(0, 0), ManagedKey(1, 9)}), "0:0,1:9,2:4", 1.0f, 9.0f},
        {"equal times keep their order", Keys({ManagedKey(1, 5), ManagedKey(0, 0), ManagedKey(1, 6)}), "0:0,1:5,1:6", 0.0f, 0.0f},
        {"bad keys", Keys({ManagedKey(nan, 1), ManagedKey(1, 1), ManagedKey(0, inf), ManagedKey(-inf, 2), ManagedKey(0, 0), ManagedKey(2, nan)}),
            "0:0,1:1", 0.5f, 0.5f},
        {"clamp after", Keys({ManagedKey(0, 0), ManagedKey(1, 1)}), "0:0,1:1", 5.0f, 1.0f},
        {"clamp before", Keys({ManagedKey(0, 0), ManagedKey(1, 1)}), "0:0,1:1", -5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mr::Ref<ManagedCurve> curve = c.keys.ObjectStart() == nullptr ? mr::New<ManagedCurve>() : mr::New<ManagedCurve>(c.keys);
        EXPECT_EQ(Times(curve->get_keys()), c.times);
        EXPECT_NEAR(curve->Evaluate(c.at), c.expected, 1e-5f);
        // The engine curve clamps on both sides.
        const AnimationCurve* engine = static_cast<const AnimationCurve*>(reinterpret_cast<void*>(curve->m_Ptr.m_Value));
        // The engine curve is reached through the pointer kept in the managed object, so these
        // reads must come before Cleanup.
        EXPECT_EQ(engine->GetPreInfinityInternal(), kInternalClamp);
        EXPECT_EQ(engine->GetPostInfinityInternal(), kInternalClamp);
        curve->Cleanup();
    }
    // The caller's array is copied, not kept.
    mr::Array<ManagedKey> source = Keys({ManagedKey(1, 1), ManagedKey(0, 0)});
    mr::Ref<ManagedCurve> copied = mr::New<ManagedCurve>(source);
    // The first key still has time 1, although the curve sorts its own keys to put time 0 first.
    EXPECT_EQ(source[0].get_time(), 1.0f);
    copied->Cleanup();
}

TEST_F(AnimationCurveApi, CallsAfterCleanup)
{
    mr::Ref<ManagedCurve> curve = mr::New<ManagedCurve>(Keys({ManagedKey(0, 0), ManagedKey(1, 1)}));
    curve->Cleanup();
    // Cleanup leaves a zero pointer behind, and the exceptions below and the harmless repeats
    // after them both hang on it.
    EXPECT_EQ(curve->m_Ptr.m_Value, 0);
    EXPECT_EQ(ThrownMessage([&] { curve->Evaluate(0.5f); }), "NullReferenceException: GetRef");
    EXPECT_EQ(ThrownMessage([&] { curve->get_keys(); }), "NullReferenceException: GetRef");
    // A second Cleanup, and the finaliser after it, find nothing to free.
    curve->Cleanup();
    // Called by hand, so the finaliser's path runs at a known moment and not whenever the
    // collector gets to it.
    curve->Finalize();
    EXPECT_EQ(curve->m_Ptr.m_Value, 0);
}
} // namespace
