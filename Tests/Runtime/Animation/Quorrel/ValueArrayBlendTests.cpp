// [ValueArrayBlend] The blend rules on the edge cases that pin them, run through the whole-array
// form, the float plus single-transform forms, and both math paths, which must agree bit for bit.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlendKernels.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace value_array_blend_tests
{
using namespace quorrel;
using quorrel_kernel_test::CountingAllocator;
using quorrel_kernel_test::FloatBits;
using quorrel_kernel_test::MakeConstant;
using quorrel_kernel_test::Near4;
using quorrel_kernel_test::SameBits;

// One blend pass in one form on one math path.
struct BlendRunner
{
    const char* name;
    bool partial; // float form + single-transform form (integers are not blended there)
    // Argument order is source, source mask, output, written flags, accumulated weights, weight.
    // Outputs and weights are added to, so a case calls this once per input on the same records.
    std::function<void(const ValueArray&, const ValueArrayMask&, ValueArray&, ValueArrayMask&, ValueArrayWeight&, float)> blend;
    // The defaults come as a pointer because null is a valid choice: rotations are still finished
    // then, but no default values are mixed in. The accumulated weights are input here, so this
    // must run after the last blend.
    std::function<void(const ValueArray*, const ValueArrayMask&, const ValueArrayWeight&, ValueArray&)> addDefault;
    // Base first, then layer; the bool picks additive (true) or override (false). The result goes
    // to a separate output with its own written flags.
    std::function<void(const ValueArray&, const ValueArray&, const ValueArrayMask&, bool, ValueArray&, ValueArrayMask&, float)> layer;
    std::function<void(const ValueArray&, const ValueArrayMask&, ValueArray&)> subtract;
    // Takes the start pose before the stop pose, and changes the output in place. There is no
    // written mask, so cases that end on it pass null to Snapshot.
    std::function<void(const ValueArray&, const ValueArray&, const ValueArrayMask&, ValueArray&, float)> loop;
};

// Reads slot 0 of each array, which matches the {0, 0, 0} indices PartialRunner uses and the
// single transform a BlendSet holds.
xform TransformAt(const ValueArray& v)
{
    xform x;
    x.t = v.m_PositionValues[0];
    x.q = v.m_QuaternionValues[0];
    x.s = v.m_ScaleValues[0];
    return x;
}

// Binds the static whole-array functions of one kernel instantiation directly, so K decides the
// math path and nothing else differs between two such runners.
template<class K>
BlendRunner WholeRunner(const char* name)
{
    return {name, false, K::Blend, K::AddDefault, K::LayerBlend, K::SubtractReference, K::AddLoopPose};
}

// Builds each whole-array operation out of two calls, one for the floats and one for the transform
// at index 0. Together they cover what the whole form does to a BlendSet except for its integer.
template<class K>
BlendRunner PartialRunner(const char* name)
{
    // The lambdas below capture these indices by value, since they are called long after this
    // function has returned.
    typename K::TransformIndices t{0, 0, 0};
    BlendRunner r{name, true, nullptr, nullptr, nullptr, nullptr, nullptr};
    r.blend = [t](const ValueArray& s, const ValueArrayMask& m, ValueArray& o, ValueArrayMask& wr, ValueArrayWeight& we, float w) {
        K::BlendFloats(s, m, o, wr, we, w);
        K::BlendTransform(t, s, m, o, wr, we, w);
    };
    r.addDefault = [t](const ValueArray* d, const ValueArrayMask& m, const ValueArrayWeight& we, ValueArray& o) {
        K::AddDefaultFloats(d, m, we, o);
        K::AddDefaultTransform(t, d, m, we, o);
    };
    r.layer = [t](const ValueArray& b, const ValueArray& l, const ValueArrayMask& m, bool additive, ValueArray& o, ValueArrayMask& wr, float w) {
        K::LayerFloats(b, l, m, additive, o, wr, w);
        K::LayerTransform(t, b, l, m, additive, o, wr, w);
    };
    // The float half obeys the mask while the transform half has none to obey. With a full mask
    // both halves act and the result can be compared with the whole form; with an empty mask it
    // cannot.
    r.subtract = [t](const ValueArray& reference, const ValueArrayMask& m, ValueArray& o) {
        K::SubtractFloats(reference, m, o);
        K::SubtractReferenceTransform(t, TransformAt(reference), o);
    };
    r.loop = [t](const ValueArray& start, const ValueArray& stop, const ValueArrayMask& m, ValueArray& o, float w) {
        K::LoopFloats(start, stop, m, o, w);
        K::AddLoopPoseTransform(t, TransformAt(start), TransformAt(stop), o, w);
    };
    return r;
}

// Gives five runners: the engine functions, then both math paths in whole form, then both in split
// form. RunEverywhere takes element 0 as its reference, so the engine entry has to stay first.
std::vector<BlendRunner> AllRunners()
{
    typedef ValueArrayBlendKernels<math::SimdOps> Simd;
    typedef ValueArrayBlendKernels<math::ScalarOps> Scalar;
    std::vector<BlendRunner> runners;
    // The engine entry points first: they are the reference the others must match.
    runners.push_back({"engine whole", false, ValueArrayBlend, ValueArrayAddDefault, ValueArrayLayerBlend, ValueArraySubtractReference, ValueArrayAddLoopPose});
    runners.push_back(WholeRunner<Simd>("simd whole"));
    runners.push_back(WholeRunner<Scalar>("scalar whole"));
    runners.push_back(PartialRunner<Simd>("simd float+transform"));
    runners.push_back(PartialRunner<Scalar>("scalar float+transform"));
    return runners;
}

// A value set of one transform, one float and one integer, with all-set masks.
class BlendSet
{
public:
    // The allocator is used while the layout is being built, which works because m_Allocator is
    // declared before m_Constant and members are constructed in declaration order.
    BlendSet() : m_Constant(MakeConstant({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType}, m_Allocator)) {}
    // Releases everything that was made from the layout before the layout itself, and the
    // allocator member outlives this body because members are destroyed after it.
    ~BlendSet()
    {
        for (ValueArray* v : m_Values)
            DestroyValueArray(v, m_Allocator);
        for (ValueArrayMask* m : m_Masks)
            DestroyValueArrayMask(m, m_Allocator);
        DestroyValueArrayWeight(m_Weights, m_Allocator);
        DestroyValueArrayConstant(m_Constant, m_Allocator);
    }
    // The set keeps ownership. The returned reference stays valid when more values are added,
    // because the vector holds pointers and growing it moves those, not the arrays.
    ValueArray& Values(float4 t, float4 q, float4 s, float f, SInt32 i)
    {
        ValueArray* v = CreateValueArray(m_Constant, m_Allocator);
        // The fourth lane is filled too, because Snapshot copies it and SameBits compares all four
        // lanes. Expected vectors therefore carry an explicit 0 there.
        v->m_PositionValues[0] = float3{t.x, t.y, t.z, t.w};
        v->m_QuaternionValues[0] = q;
        v->m_ScaleValues[0] = float3{s.x, s.y, s.z, s.w};
        v->m_FloatValues[0] = f;
        v->m_IntValues[0] = i;
        m_Values.push_back(v);
        return *v;
    }
    ValueArrayMask& Mask(bool on)
    {
        ValueArrayMask* m = CreateValueArrayMask(m_Constant, m_Allocator);
        SetValueMask(*m, on);
        m_Masks.push_back(m);
        return *m;
    }
    // Created on first use and then shared by every call in the case, so two blends add into the
    // same record. A case that needs fresh weights needs a fresh set.
    ValueArrayWeight& Weights()
    {
        if (m_Weights == nullptr)
            m_Weights = CreateValueArrayWeight(m_Constant, m_Allocator);
        return *m_Weights;
    }

private:
    // Must stay above m_Constant, whose initialiser already allocates from it.
    CountingAllocator m_Allocator;
    ValueArrayConstant* m_Constant;
    std::vector<ValueArray*> m_Values;
    std::vector<ValueArrayMask*> m_Masks;
    ValueArrayWeight* m_Weights = nullptr;
};

// Plain copies of the outputs, so a result can still be compared after the BlendSet that produced
// it has been destroyed.
struct BlendResult
{
    float4 t, q, s;
    float f = 0.0f;
    SInt32 i = 0;
    float weightT = 0.0f;
    bool writtenT = false, writtenI = false;
};

// Passing null for written leaves both flags false, so comparing them then says nothing. Asking
// for the weights creates them if the case never blended.
BlendResult Snapshot(const ValueArray& o, BlendSet& set, const ValueArrayMask* written)
{
    BlendResult r;
    const float3 t = o.m_PositionValues[0], s = o.m_ScaleValues[0];
    r.t = float4{t.x, t.y, t.z, t.w};
    r.q = o.m_QuaternionValues[0];
    r.s = float4{s.x, s.y, s.z, s.w};
    r.f = o.m_FloatValues[0];
    r.i = o.m_IntValues[0];
    r.weightT = set.Weights().m_PositionValues[0];
    if (written != nullptr)
    {
        r.writtenT = written->m_PositionValues[0];
        r.writtenI = written->m_IntValues[0];
    }
    return r;
}

// A case builds its inputs in the given set, calls the runner and returns a Snapshot. It is run
// once per runner, so it must not keep state between calls.
typedef std::function<BlendResult(const BlendRunner&, BlendSet&)> BlendCase;

// Runs a case on every runner; all must give the bits of the first, which is returned.
BlendResult RunEverywhere(const BlendCase& run)
{
    // Expected values are checked by the caller on the returned result alone. The bit comparisons
    // here carry that check over to the other runners.
    std::vector<BlendRunner> runners = AllRunners();
    BlendSet referenceSet;
    const BlendResult reference = run(runners[0], referenceSet);
    for (size_t k = 1; k < runners.size(); ++k)
    {
        // A new set for each runner, since outputs, written flags and accumulated weights left by
        // the previous one would change the sums.
        BlendSet set;
        const BlendResult r = run(runners[k], set);
        SCOPED_TRACE(runners[k].name);
        EXPECT_TRUE(SameBits(r.t, reference.t));
        EXPECT_TRUE(SameBits(r.q, reference.q));
        EXPECT_TRUE(SameBits(r.s, reference.s));
        // Compared as bits because float equality would accept 0.0 for -0.0 and would reject two
        // identical NaNs.
        EXPECT_EQ(FloatBits(r.f), FloatBits(reference.f));
        EXPECT_EQ(FloatBits(r.weightT), FloatBits(reference.weightT));
        // The split forms leave the integer and its flag as the case set them up, so only
        // whole-array runners are held to the reference here.
        if (!runners[k].partial)
        {
            EXPECT_EQ(r.i, reference.i);
            EXPECT_EQ(r.writtenI, reference.writtenI);
        }
    }
    return reference;
}

const float4 kIdentityQ{0.0f, 0.0f, 0.0f, 1.0f};
const float4 kOne{1.0f, 1.0f, 1.0f, 0.0f};

// Traces as 0.3 * (1, 0, 0) + 0.7 * (0, 1, 0) = (0.3, 0.7, 0). The floats 0.3f and 0.7f add up to
// exactly 1, so the defaults get weight 0 and neither the 5s nor the 9 may show in the result.
TEST(ValueArrayBlend, TwoInputsSumPositionsAndFloatsAndAddDefaultKeepsFullWeight)
{
    const BlendResult r = RunEverywhere([](const BlendRunner& run, BlendSet& set) {
        ValueArray& a = set.Values({1, 0, 0, 0}, kIdentityQ, kOne, 1.0f, 0);
        ValueArray& b = set.Values({0, 1, 0, 0}, kIdentityQ, kOne, 0.0f, 0);
        ValueArray& d = set.Values({5, 5, 5, 0}, kIdentityQ, kOne, 9.0f, 0);
        // Blending adds to what is already in the output, so it starts from zeros, rotation
        // included.
        ValueArray& out = set.Values({}, {}, {}, 0.0f, 0);
        ValueArrayMask& all = set.Mask(true);
        ValueArrayMask& written = set.Mask(false);
        run.blend(a, all, out, written, set.Weights(), 0.3f);
        run.blend(b, all, out, written, set.Weights(), 0.7f);
        run.addDefault(&d, all, set.Weights(), out);
        return Snapshot(out, set, &written);
    });
    EXPECT_TRUE(SameBits(r.t, float4{0.3f, 0.7f, 0.0f, 0.0f}));
    EXPECT_EQ(r.weightT, 1.0f);
    EXPECT_EQ(r.f, 0.3f);
    EXPECT_TRUE(r.writtenT);
}

TEST(ValueArrayBlend, OppositeSignRotationsAlignInsteadOfCancelling)
{
    // A quaternion and its negative are the same rotation. The second input has a negative dot
    // product with the sum so far, so its sign is flipped: w becomes 0.5 + 0.5 = 1. Without the
    // flip it would be 0.5 - 0.5 = 0 and no rotation would be left.
    const BlendResult r = RunEverywhere([](const BlendRunner& run, BlendSet& set) {
        ValueArray& a = set.Values({}, kIdentityQ, kOne, 0.0f, 0);
        ValueArray& b = set.Values({}, {0.0f, 0.0f, 0.0f, -1.0f}, kOne, 0.0f, 0);
        ValueArray& out = set.Values({}, {}, {}, 0.0f, 0);
        ValueArrayMask& all = set.Mask(true);
        ValueArrayMask& written = set.Mask(false);
        run.blend(a, all, out, written, set.Weights(), 0.5f);
        run.blend(b, all, out, written, set.Weights(), 0.5f);
        return Snapshot(out, set, &written);
    });
    EXPECT_TRUE(SameBits(r.q, kIdentityQ));
}

// One input of weight 0.25 leaves 0.75 for the defaults. Position: 0.25 * 4 = 1 and 0.75 * 8 = 6.
// Scale: 0.25 * 2 + 0.75 * 1 = 1.25. Float: 0.25 * 4 + 0.75 * 8 = 7. These are exact in binary, so
// they can be checked without a tolerance.
TEST(ValueArrayBlend, PartialWeightIsCompletedFromDefaults)
{
    const float h = std::sqrt(0.5f);
    const float4 source{h, 0.0f, 0.0f, h};
    const float4 fallback{0.0f, 0.0f, -h, -h}; // opposite hemisphere: aligned before it is added
    const BlendResult r = RunEverywhere([&](const BlendRunner& run, BlendSet& set) {
        ValueArray& a = set.Values({4, 0, 0, 0}, source, {2, 2, 2, 0}, 4.0f, 0);
        ValueArray& d = set.Values({0, 8, 0, 0}, fallback, kOne, 8.0f, 0);
        ValueArray& out = set.Values({}, {}, {}, 0.0f, 0);
        ValueArrayMask& all = set.Mask(true);
        ValueArrayMask& written = set.Mask(false);
        run.blend(a, all, out, written, set.Weights(), 0.25f);
        run.addDefault(&d, all, set.Weights(), out);
        return Snapshot(out, set, &written);
    });
    EXPECT_TRUE(SameBits(r.t, float4{1.0f, 6.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(SameBits(r.s, float4{1.25f, 1.25f, 1.25f, 0.0f}));
    EXPECT_EQ(r.f, 7.0f);
    // The dot product of source and fallback is -h * h = -0.5, so the fallback enters as (0, 0, h,
    // h). The weighted sum is then (0.25h, 0, 0.75h, h), with length about 0.901.
    const float4 sum{0.25f * h, 0.0f, 0.75f * h, 0.25f * h + 0.75f * h};
    const float length = std::sqrt(sum.x * sum.x + sum.z * sum.z + sum.w * sum.w);
    // The completed rotation is normalised, giving about (0.196, 0, 0.588, 0.784). Square root and
    // division round, hence the near comparison.
    EXPECT_TRUE(Near4(r.q, sum.x / length, 0.0f, sum.z / length, sum.w / length));
}

TEST(ValueArrayBlend, IntegersTakeTheLargestWeightAndTiesKeepTheEarlier)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kIntType}, allocator);
    for (const BlendRunner& run : AllRunners())
    {
        // The split forms leave integers alone, so their blend would never move the output off its
        // initial value.
        if (run.partial)
            continue;
        SCOPED_TRACE(run.name);
        // Output and weights are made once per runner, outside the step loop, because each step
        // depends on the weight recorded by the steps before it.
        ValueArray* out = CreateValueArray(constant, allocator);
        ValueArray* in = CreateValueArray(constant, allocator);
        ValueArrayMask* all = CreateValueArrayMask(constant, allocator);
        ValueArrayMask* written = CreateValueArrayMask(constant, allocator);
        ValueArrayWeight* weights = CreateValueArrayWeight(constant, allocator);
        SetValueMask(*all, true);
        // 7 wins over nothing at 0.4; 9 has the same 0.4 and loses, as a strictly larger weight is
        // needed; 3 wins with 0.6. The last step also shows that the largest weight is kept and
        // not the sum: against 0.4 + 0.4 = 0.8 it would lose.
        const struct
        {
            float w;
            SInt32 value, expected;
        } steps[] = {{0.4f, 7, 7}, {0.4f, 9, 7}, {0.6f, 3, 3}};
        for (const auto& step : steps)
        {
            in->m_IntValues[0] = step.value;
            run.blend(*in, *all, *out, *written, *weights, step.w);
            EXPECT_EQ(out->m_IntValues[0], step.expected);
        }
        DestroyValueArrayWeight(weights, allocator);
        DestroyValueArrayMask(written, allocator);
        DestroyValueArrayMask(all, allocator);
        DestroyValueArray(in, allocator);
        DestroyValueArray(out, allocator);
    }
    DestroyValueArrayConstant(constant, allocator);
}

// The integer switches on a strict "above 0.5": 0.51 takes the layer's 5 and marks it written,
// while 0.5 keeps the base's 2 unmarked. A NaN fails that comparison too and so also keeps 2.
TEST(ValueArrayBlend, OverrideLayerCopiesAtFullWeightAndIntegersSwitchAboveOneHalf)
{
    const float4 layerQ{0.6f, 0.0f, 0.0f, 0.8f};
    const struct
    {
        float w;
        SInt32 expectedInt;
        bool expectedWritten;
    } cases[] = {// Not a number takes the layer's vectors and floats but keeps the integer.
                 {1.0f, 5, true}, {std::numeric_limits<float>::quiet_NaN(), 2, false}, {0.51f, 5, true}, {0.5f, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.w);
        const BlendResult r = RunEverywhere([&](const BlendRunner& run, BlendSet& set) {
            ValueArray& base = set.Values({1, 1, 1, 0}, kIdentityQ, kOne, 1.0f, 2);
            // 3.1, -7.3, 0.3 and 6.7 have no exact binary form, so a full-weight result computed
            // by interpolation instead of copied could differ in the last bits.
            ValueArray& layer = set.Values({3.1f, -7.3f, 0.3f, 0}, layerQ, {2, 3, 4, 0}, 6.7f, 5);
            ValueArray& out = set.Values({}, {}, {}, 0.0f, 0);
            ValueArrayMask& all = set.Mask(true);
            ValueArrayMask& written = set.Mask(false);
            run.layer(base, layer, all, false, out, written, c.w);
            return Snapshot(out, set, &written);
        });
        EXPECT_EQ(r.i, c.expectedInt);
        EXPECT_EQ(r.writtenI, c.expectedWritten);
        // Written as a negation so that NaN, for which every ordered comparison is false, lands in
        // the full-copy branch together with 1.0. Using c.w >= 1.0f would send it to the
        // interpolation below.
        if (!(c.w < 1.0f))
        {
            EXPECT_TRUE(SameBits(r.t, float4{3.1f, -7.3f, 0.3f, 0.0f}));
            EXPECT_TRUE(SameBits(r.q, layerQ));
            EXPECT_EQ(r.f, 6.7f);
        }
        else
        {
            // For 0.5 this is 3.35 + 0.5 = 3.85. The comparison is exact, so the form and order of
            // this expression matter: an algebraically equal one may round differently.
            EXPECT_EQ(r.f, 6.7f * c.w + (1.0f - c.w) * 1.0f);
        }
    }
}

// Subtracting gives position (3, -4, 4) and float 1.5. Adding that to the reference at weight 1
// returns (1 + 3, 2 - 4, 3 + 4) = (4, -2, 7) and 0.5 + 1.5 = 2.
TEST(ValueArrayBlend, SubtractedReferenceComesBackThroughAnAdditiveLayer)
{
    const float4 q{0.0f, 0.6f, 0.0f, 0.8f};
    const BlendResult r = RunEverywhere([&](const BlendRunner& run, BlendSet& set) {
        ValueArray& reference = set.Values({1, 2, 3, 0}, q, kOne, 0.5f, 0);
        ValueArray& pose = set.Values({4, -2, 7, 0}, {0.0f, 0.0f, 0.6f, 0.8f}, kOne, 2.0f, 0);
        ValueArray& out = set.Values({}, {}, {}, 0.0f, 0);
        ValueArrayMask& all = set.Mask(true);
        ValueArrayMask& written = set.Mask(false);
        // Turns pose into a difference in place, so the additive layer below has to come after it
        // and receives the difference, not the original pose.
        run.subtract(reference, all, pose);
        run.layer(reference, pose, all, true, out, written, 1.0f);
        return Snapshot(out, set, &written);
    });
    EXPECT_TRUE(Near4(r.t, 4.0f, -2.0f, 7.0f, 0.0f, 1e-6f));
    EXPECT_EQ(r.f, 2.0f);
    // prev ⊗ weighted(conj(prev) ⊗ pose, 1) is the pose again (not renormalised, up to rounding).
    EXPECT_TRUE(Near4(r.q, 0.0f, 0.0f, 0.6f, 0.8f, 1e-6f));
}

TEST(ValueArrayBlend, LoopPoseWithZeroWeightOnlyRenormalisesRotations)
{
    const BlendResult r = RunEverywhere([](const BlendRunner& run, BlendSet& set) {
        ValueArray& start = set.Values({1, 0, 0, 0}, {0.0f, 0.0f, 0.6f, 0.8f}, {2, 2, 2, 0}, 3.0f, 0);
        ValueArray& stop = set.Values({0, 5, 0, 0}, {0.8f, 0.0f, 0.0f, -0.6f}, kOne, 1.0f, 0);
        // The rotation has length 2 on purpose: it makes the renormalising visible, which a unit
        // input would hide.
        ValueArray& out = set.Values({0.5f, 0.25f, 0, 0}, {0.0f, 0.0f, 0.0f, 2.0f}, kOne, 7.0f, 0);
        ValueArrayMask& all = set.Mask(true);
        run.loop(start, stop, all, out, 0.0f);
        return Snapshot(out, set, nullptr);
    });
    EXPECT_TRUE(SameBits(r.t, float4{0.5f, 0.25f, 0.0f, 0.0f}));
    // Start and stop differ in position, scale and float, so an unchanged output shows that weight
    // 0 cancels the whole difference in each of them.
    EXPECT_TRUE(SameBits(r.s, kOne));
    EXPECT_EQ(r.f, 7.0f);
    // d = conj(stop) ⊗ start has w = −0.48: weighted(d, 0) = (0, 0, 0, −1), so the sign flips.
    EXPECT_TRUE(Near4(r.q, 0.0f, 0.0f, 0.0f, -1.0f, 1e-6f));
}

// NaN spreads through arithmetic, even when multiplied by 0. A masked-out value that is mixed in
// with any weight would therefore show up in the checks, which plain numbers at weight 0 would not
// do.
TEST(ValueArrayBlend, MaskedOutValuesNeverReachTheOutputAndSkippedIndicesStayUntouched)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BlendResult r = RunEverywhere([&](const BlendRunner& run, BlendSet& set) {
        ValueArray& poisoned = set.Values({nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}, nan, 1);
        ValueArray& out = set.Values({1, 2, 3, 0}, kIdentityQ, kOne, 4.0f, 5);
        ValueArrayMask& none = set.Mask(false);
        ValueArrayMask& written = set.Mask(true);
        run.blend(poisoned, none, out, written, set.Weights(), 0.5f);
        run.addDefault(&poisoned, none, set.Weights(), out);
        run.layer(poisoned, poisoned, none, false, out, written, 0.5f);
        // The single-transform subtract and loop take their transforms directly, without a mask.
        if (!run.partial)
        {
            run.subtract(poisoned, none, out);
            run.loop(poisoned, poisoned, none, out, 0.5f);
        }
        return Snapshot(out, set, nullptr);
    });
    EXPECT_TRUE(SameBits(r.t, float4{1, 2, 3, 0}));
    EXPECT_TRUE(SameBits(r.q, kIdentityQ));
    EXPECT_EQ(r.f, 4.0f);
    // The poisoned source holds 1 and integers have no NaN, so the differing value 5 does the same
    // job here.
    EXPECT_EQ(r.i, 5);

    BlendSet set;
    ValueArray& source = set.Values({9, 9, 9, 0}, {0.0f, 1.0f, 0.0f, 0.0f}, {9, 9, 9, 0}, 9.0f, 9);
    ValueArray& out = set.Values({1, 2, 3, 0}, kIdentityQ, kOne, 4.0f, 5);
    ValueArrayMask& all = set.Mask(true);
    ValueArrayMask& written = set.Mask(true);
    // Indices come in the order position, rotation, scale, and -1 skips that part. This call
    // touches the rotation alone and the next one the scale alone.
    TransformBlend(-1, 0, -1, source, all, out, written, set.Weights(), 1.0f);
    TransformLayerBlend(-1, -1, 0, out, source, all, false, out, written, 1.0f);
    // With all three indices at -1 these two calls must change nothing, so the transforms handed
    // to them do not matter.
    TransformSubtractReference(-1, -1, -1, TransformAt(source), out);
    TransformAddLoopPose(-1, -1, -1, TransformAt(source), xform(), out, 1.0f);
    const float3 t = out.m_PositionValues[0];
    EXPECT_TRUE(t.x == 1 && t.y == 2 && t.z == 3);
    EXPECT_EQ(out.m_ScaleValues[0].x, 9.0f);
    // The blend adds (0, 1, 0, 0) to (0, 0, 0, 1). Their dot product is 0, so no sign is flipped,
    // and the sum keeps its length of about 1.41: normalising is left to the default pass.
    EXPECT_TRUE(Near4(out.m_QuaternionValues[0], 0.0f, 1.0f, 0.0f, 1.0f));
}

// Weights add up to 1, yet a weighted sum of different unit quaternions is shorter than 1. The
// default pass has to bring it back to unit length, and does so without any defaults given.
TEST(ValueArrayBlend, RandomWeightsSummingToOneGiveUnitRotations)
{
    CountingAllocator allocator;
    ValueArrayConstant* constant = MakeConstant({kQuaternionType, kQuaternionType, kQuaternionType, kQuaternionType}, allocator);
    // The fixed seed makes the generator produce the same sequence in each run, so a failing trial
    // can be repeated.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    typedef ValueArrayBlendKernels<math::ScalarOps> Scalar;
    for (int trial = 0; trial < 200; ++trial)
    {
        const int inputs = 1 + trial % 5;
        std::vector<float> weights(inputs);
        float total = 0.0f;
        // Each raw weight lies between 0.05 and about 2.05, so no input has zero weight and the
        // division by the total below is well defined.
        for (float& w : weights)
            total += (w = 0.05f + (component(rng) + 1.0f));
        for (float& w : weights)
            w /= total;
        ValueArray* out[2] = {CreateValueArray(constant, allocator), CreateValueArray(constant, allocator)};
        ValueArrayMask* written[2] = {CreateValueArrayMask(constant, allocator), CreateValueArrayMask(constant, allocator)};
        ValueArrayWeight* accumulated[2] = {CreateValueArrayWeight(constant, allocator), CreateValueArrayWeight(constant, allocator)};
        ValueArrayMask* all = CreateValueArrayMask(constant, allocator);
        SetValueMask(*all, true);
        ValueArray* in = CreateValueArray(constant, allocator);
        for (int k = 0; k < inputs; ++k)
        {
            for (int j = 0; j < 4; ++j)
                in->m_QuaternionValues[j] = math::NormalizeQuat(float4{component(rng), component(rng), component(rng), component(rng)});
            // The same inputs go through the engine and the scalar kernel side by side, each with
            // its own output, flags and weights, so the two can be compared bit for bit
            // afterwards.
            ValueArrayBlend(*in, *all, *out[0], *written[0], *accumulated[0], weights[k]);
            Scalar::Blend(*in, *all, *out[1], *written[1], *accumulated[1], weights[k]);
        }
        ValueArrayAddDefault(nullptr, *all, *accumulated[0], *out[0]);
        Scalar::AddDefault(nullptr, *all, *accumulated[1], *out[1]);
        for (int j = 0; j < 4; ++j)
        {
            const float4 q = out[0]->m_QuaternionValues[j];
            EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f, 1e-6f);
            EXPECT_TRUE(SameBits(q, out[1]->m_QuaternionValues[j]));
        }
        DestroyValueArray(in, allocator);
        DestroyValueArrayMask(all, allocator);
        for (int p = 0; p < 2; ++p)
        {
            DestroyValueArrayWeight(accumulated[p], allocator);
            DestroyValueArrayMask(written[p], allocator);
            DestroyValueArray(out[p], allocator);
        }
    }
    DestroyValueArrayConstant(constant, allocator);
}

// The mixer's fused forms (the first input starting the written mask, the last one completing
// from the defaults in the same walk, and two inputs with the completion in one walk) give the
// bits of the plain passes on both math paths:
// random partial masks, stale written flags and weights, rotations with every sign (all four
// components negative too), with and without defaults, weight sums below and at 1.
TEST(ValueArrayBlend, FirstAndLastFormsGiveTheBitsOfClearBlendAndAddDefault)
{
    CountingAllocator allocator;
    // Types are interleaved and repeated: two each of position, scale, float and integer, and four
    // rotations. This gives the mask more than one slot per type to vary.
    ValueArrayConstant* constant = MakeConstant({kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kPositionType, kQuaternionType,
                                                 kQuaternionType, kScaleType, kFloatType, kIntType, kQuaternionType},
                                                allocator);
    std::mt19937 rng(165);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    // About seven flags in ten are set, so with several inputs a value may be covered by all, some
    // or none of them.
    std::bernoulli_distribution coin(0.7);
    // Fills every value and every mask flag. It draws from the shared generator, so adding or
    // reordering draws here changes the data of all later trials.
    auto fill = [&](ValueArray& v, ValueArrayMask& m, bool negativeRotations) {
        for (UInt32 i = 0; i < v.m_PositionCount; ++i)
            v.m_PositionValues[i] = float3{component(rng), component(rng), component(rng), 0.0f};
        for (UInt32 i = 0; i < v.m_QuaternionCount; ++i)
        {
            // The parts of a braced initialiser are evaluated left to right, which keeps the order
            // of the four draws fixed.
            float4 q{component(rng), component(rng), component(rng), component(rng)};
            if (negativeRotations)
                q = float4{-std::fabs(q.x), -std::fabs(q.y), -std::fabs(q.z), -std::fabs(q.w)};
            v.m_QuaternionValues[i] = math::NormalizeQuat(q);
        }
        for (UInt32 i = 0; i < v.m_ScaleCount; ++i)
            v.m_ScaleValues[i] = float3{1.0f + component(rng), 1.0f, 1.0f, 0.0f};
        for (UInt32 i = 0; i < v.m_FloatCount; ++i)
            v.m_FloatValues[i] = component(rng);
        for (UInt32 i = 0; i < v.m_IntCount; ++i)
            v.m_IntValues[i] = static_cast<SInt32>(rng() % 7);
        // Gathers the five flag arrays as raw pointers with their counts, so one loop can set them
        // all. The pointers are used at once and not kept.
        const std::pair<bool*, UInt32> flagArrays[] = {{m.m_PositionValues.Get(), m.m_PositionCount},
                                                       {m.m_QuaternionValues.Get(), m.m_QuaternionCount},
                                                       {m.m_ScaleValues.Get(), m.m_ScaleCount},
                                                       {m.m_FloatValues.Get(), m.m_FloatCount},
                                                       {m.m_IntValues.Get(), m.m_IntCount}};
        for (const auto& flags : flagArrays)
            for (UInt32 i = 0; i < flags.second; ++i)
                flags.first[i] = coin(rng);
    };
    typedef ValueArrayBlendKernels<math::ScalarOps> Scalar;
    for (int trial = 0; trial < 120; ++trial)
    {
        // The three settings cycle with different periods so that they mix. Trial 6, for example,
        // has 3 inputs, no defaults and weights summing to 1; trial 7 has 4 inputs, defaults and a
        // sum of 0.6.
        const int inputs = 1 + trial % 4;
        const bool withDefaults = trial % 3 != 0;
        const float scale = trial % 2 == 0 ? 1.0f : 0.6f; // the weights sum to 1 or to 0.6
        ValueArray* defaults = CreateValueArray(constant, allocator);
        // Exists because fill needs a mask to write to; the defaults themselves are applied under
        // the written flags, not under this mask.
        ValueArrayMask* unused = CreateValueArrayMask(constant, allocator);
        fill(*defaults, *unused, false);
        std::vector<ValueArray*> in;
        std::vector<ValueArrayMask*> masks;
        std::vector<float> weights;
        float total = 0.0f;
        for (int k = 0; k < inputs; ++k)
        {
            in.push_back(CreateValueArray(constant, allocator));
            masks.push_back(CreateValueArrayMask(constant, allocator));
            // At most one input per trial gets all-negative rotations, and none when trial % 5 is
            // at or above the input count. The others keep mixed signs.
            fill(*in.back(), *masks.back(), trial % 5 == k);
            weights.push_back(0.1f + component(rng) + 1.0f);
            total += weights.back();
        }
        // Normalises first and scales after, so the weights sum to 1 or 0.6 up to rounding,
        // whatever was drawn.
        for (float& w : weights)
            w = w / total * scale;
        // Three outputs with the same stale contents: the plain passes, the engine's fused forms
        // and the scalar path's fused forms.
        ValueArray* out[5];
        ValueArrayMask* written[5];
        ValueArrayWeight* accumulated[5];
        for (int p = 0; p < 5; ++p)
        {
            out[p] = CreateValueArray(constant, allocator);
            written[p] = CreateValueArrayMask(constant, allocator);
            accumulated[p] = CreateValueArrayWeight(constant, allocator);
            // Every flag starts as true. A first-input form that merged into the flags instead of
            // setting them would keep true where its mask is false, and the flag comparison below
            // would catch it.
            SetValueMask(*written[p], true);
        }
        const ValueArray* d = withDefaults ? defaults : nullptr;
        // The plain passes rely on this clear: flags collect over the inputs, so a leftover true
        // would make the default pass complete a value that no input reached.
        ClearValueMask(*written[0]);
        for (int k = 0; k < inputs; ++k)
            ValueArrayBlend(*in[k], *masks[k], *out[0], *written[0], *accumulated[0], weights[k]);
        // Uses the written flags as the mask, so defaults complete just those values that at least
        // one input covered.
        ValueArrayAddDefault(d, *written[0], *accumulated[0], *out[0]);
        // Outputs 3 and 4: the two-input walk (engine, scalar), for two inputs only.
        for (int p = 1; p < (inputs == 2 ? 5 : 3); ++p)
        {
            // Odd outputs (1 and 3) use the engine functions, even ones (2 and 4) the scalar
            // kernels.
            const bool engine = p % 2 == 1;
            if (p >= 3)
            {
                const bool done = engine ? ValueArrayBlendTwoAndAddDefault(*in[0], *masks[0], weights[0], *in[1], *masks[1], weights[1], d, *out[p],
                                                                           *written[p], *accumulated[p])
                                         : Scalar::BlendTwoAndAddDefault(*in[0], *masks[0], weights[0], *in[1], *masks[1], weights[1], d, *out[p],
                                                                         *written[p], *accumulated[p]);
                // All records share one layout here, so the walk has to accept them; it reports a
                // mismatch by returning false, as tested at the end.
                ASSERT_TRUE(done);
            }
            // The p < 3 condition skips this loop for the two-input outputs, which are already
            // complete. Three inputs go through first, plain, last; two go through first, last.
            for (int k = 0; p < 3 && k < inputs; ++k)
            {
                if (k == 0)
                    engine ? ValueArrayBlendFirst(*in[k], *masks[k], *out[p], *written[p], *accumulated[p], weights[k])
                           : Scalar::BlendFirst(*in[k], *masks[k], *out[p], *written[p], *accumulated[p], weights[k]);
                else if (k + 1 < inputs)
                    engine ? ValueArrayBlend(*in[k], *masks[k], *out[p], *written[p], *accumulated[p], weights[k])
                           : Scalar::Blend(*in[k], *masks[k], *out[p], *written[p], *accumulated[p], weights[k]);
                else
                    engine ? ValueArrayBlendLastAndAddDefault(*in[k], *masks[k], d, *out[p], *written[p], *accumulated[p], weights[k])
                           : Scalar::BlendLastAndAddDefault(*in[k], *masks[k], d, *out[p], *written[p], *accumulated[p], weights[k]);
            }
            // A single input is handled by the first-input form and never reaches the last-input
            // form, so the completion has to be a separate call.
            if (p < 3 && inputs == 1)
                engine ? ValueArrayAddDefault(d, *written[p], *accumulated[p], *out[p]) : Scalar::AddDefault(d, *written[p], *accumulated[p], *out[p]);
            // Stays in force until the end of this pass of the loop, so it labels each comparison
            // below.
            SCOPED_TRACE(testing::Message() << "trial " << trial << (engine ? " engine" : " scalar") << (p >= 3 ? " two-input walk" : ""));
            for (UInt32 i = 0; i < out[0]->m_PositionCount; ++i)
            {
                // Flags must match for every slot, but values are compared just where the flag is
                // set: a value nobody wrote has no agreed content.
                ASSERT_EQ(written[p]->m_PositionValues[i], written[0]->m_PositionValues[i]);
                if (written[0]->m_PositionValues[i])
                    EXPECT_TRUE(SameBits(out[p]->m_PositionValues[i], out[0]->m_PositionValues[i]));
            }
            for (UInt32 i = 0; i < out[0]->m_QuaternionCount; ++i)
            {
                ASSERT_EQ(written[p]->m_QuaternionValues[i], written[0]->m_QuaternionValues[i]);
                // The bit comparison includes the sign, so q and -q count as different although
                // they are the same rotation. The fused forms must align signs exactly as the
                // plain passes do.
                if (written[0]->m_QuaternionValues[i])
                    EXPECT_TRUE(SameBits(out[p]->m_QuaternionValues[i], out[0]->m_QuaternionValues[i]));
            }
            for (UInt32 i = 0; i < out[0]->m_ScaleCount; ++i)
            {
                ASSERT_EQ(written[p]->m_ScaleValues[i], written[0]->m_ScaleValues[i]);
                if (written[0]->m_ScaleValues[i])
                    EXPECT_TRUE(SameBits(out[p]->m_ScaleValues[i], out[0]->m_ScaleValues[i]));
            }
            for (UInt32 i = 0; i < out[0]->m_FloatCount; ++i)
            {
                ASSERT_EQ(written[p]->m_FloatValues[i], written[0]->m_FloatValues[i]);
                if (written[0]->m_FloatValues[i])
                    EXPECT_EQ(FloatBits(out[p]->m_FloatValues[i]), FloatBits(out[0]->m_FloatValues[i]));
            }
            for (UInt32 i = 0; i < out[0]->m_IntCount; ++i)
            {
                ASSERT_EQ(written[p]->m_IntValues[i], written[0]->m_IntValues[i]);
                if (written[0]->m_IntValues[i])
                    EXPECT_EQ(out[p]->m_IntValues[i], out[0]->m_IntValues[i]);
            }
        }
        // All five sets are created in each trial, also when there are not two inputs and the last
        // two go unused, so all five are released.
        for (int p = 0; p < 5; ++p)
        {
            DestroyValueArrayWeight(accumulated[p], allocator);
            DestroyValueArrayMask(written[p], allocator);
            DestroyValueArray(out[p], allocator);
        }
        for (size_t k = 0; k < in.size(); ++k)
        {
            DestroyValueArray(in[k], allocator);
            DestroyValueArrayMask(masks[k], allocator);
        }
        DestroyValueArrayMask(unused, allocator);
        DestroyValueArray(defaults, allocator);
    }
    // Records of another layout: the two-input walk declines and leaves the output as it was.
    ValueArrayConstant* other = MakeConstant({kPositionType, kQuaternionType}, allocator);
    // The input uses the large layout while the output records use the small one, which has no
    // scales, floats or integers.
    ValueArray* a = CreateValueArray(constant, allocator);
    ValueArrayMask* all = CreateValueArrayMask(constant, allocator);
    SetValueMask(*all, true);
    ValueArray* o = CreateValueArray(other, allocator);
    ValueArrayMask* wr = CreateValueArrayMask(other, allocator);
    ValueArrayWeight* we = CreateValueArrayWeight(other, allocator);
    // A marker value: if the walk wrote anything before noticing the mismatch, this 7 would be
    // likely to change.
    o->m_PositionValues[0] = float3{7.0f, 7.0f, 7.0f, 0.0f};
    EXPECT_FALSE(ValueArrayBlendTwoAndAddDefault(*a, *all, 0.5f, *a, *all, 0.5f, nullptr, *o, *wr, *we));
    EXPECT_EQ(o->m_PositionValues[0].x, 7.0f);
    DestroyValueArrayWeight(we, allocator);
    DestroyValueArrayMask(wr, allocator);
    DestroyValueArray(o, allocator);
    DestroyValueArrayMask(all, allocator);
    DestroyValueArray(a, allocator);
    DestroyValueArrayConstant(other, allocator);
    DestroyValueArrayConstant(constant, allocator);
}
}
