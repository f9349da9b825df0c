// [AnimationSet] One value per animated property across a controller's clips with each clip's
// curve maps: shared positions, constant transform values, quaternion and Euler rotations of
// one path, value kinds and their order, clips without muscle clips; and two stored clips
// sampled, turned into values and blended through the set.
#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/Quorrel/BuiltinNameTable.h"
#include "Runtime/Animation/Quorrel/ClipValues.h"
#include "Runtime/Animation/Quorrel/ValueArrayBlend.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace animation_set_tests
{
using namespace animation_clip_test;
using quorrel_kernel_test::CountingAllocator;

// Builds a transform binding. The attribute picks the kind the tests below look for: 1 position, 2
// quaternion, 3 scale, 4 Euler angles. For an Euler binding customType carries the rotation order,
// which comes back in rotationOrders.
GenericBinding Transform(uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = ClassType::Transform.persistentTypeID;
    b.customType = customType;
    return b;
}
// Builds a binding of one curve on a property. With both flags 0 the set files it as a float, with
// integer 1 as an integer and with objectReference 1 as an object reference.
GenericBinding Property(uint32_t path, uint32_t attribute, int32_t typeID, uint8_t objectReference = 0, uint8_t integer = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = typeID;
    b.isObjectReference = objectReference;
    b.isIntCurve = integer;
    return b;
}

/// A clip whose first `sampled` curves are streamed and whose constant part holds constants.
quorrel::ClipMuscleConstant* Fill(AnimationClip& clip, std::vector<GenericBinding> bindings, UInt32 sampled, std::vector<float> constants)
{
    quorrel::ClipMuscleConstant* blob = AddMuscleClip(clip, 0.0f, 1.0f);
    // Only the count of streamed curves is set. That is enough to map bindings to curves, so clips
    // made here serve the mapping tests and are not sampled.
    blob->m_Clip->m_StreamedClip.curveCount = sampled;
    if (!constants.empty())
    {
        // Constant curves are numbered after the streamed ones: with 7 sampled curves,
        // constants[0] is curve 7. The array comes from the clip's own allocator, and no caller
        // frees it.
        float* data = quorrel::AllocateBlobElements<float>(&clip.GetClipAllocator(), constants.size());
        std::copy(constants.begin(), constants.end(), data);
        blob->m_Clip->m_ConstantClip.data.Set(data);
        blob->m_Clip->m_ConstantClip.dataSize = static_cast<UInt32>(constants.size());
    }
    // The order of the bindings decides their curves, since each one starts where the one before
    // it ended. A float followed by a position gives curve 0 and curves 1 to 3.
    for (const GenericBinding& b : bindings)
        clip.GetBindingConstant().genericBindings.push_back(b);
    // Returned so that a test can still fill entries of m_IndexArray, which the bindings do not
    // describe.
    return blob;
}

// Runs each test against a counting allocator. A set stored in m_Set is destroyed by TearDown; a
// test that builds further sets has to destroy them itself, or the live count at the end is not 0.
class AnimationSetTest : public AnimationClipTest
{
protected:
    // Takes the clips by value to get a mutable pointer array for the builder. Null entries are
    // allowed and keep their slot.
    AnimationSet* Build(std::vector<AnimationClip*> clips) { return BuildAnimationSet(clips.data(), clips.size(), m_Allocator); }
    void TearDown() override
    {
        // The count is read only after the set is gone. The clips are locals of the test body, so
        // they have already been destroyed here and releasing a set must not depend on them.
        DestroyAnimationSet(m_Set, m_Allocator);
        EXPECT_EQ(m_Allocator.LiveCount(), 0u);
        AnimationClipTest::TearDown();
    }
    CountingAllocator m_Allocator;
    AnimationSet* m_Set = nullptr;
};

// First checks when a position that is constant in every clip is left out of the animated
// transforms, then how two clips with different layouts map to one shared value.
TEST_F(AnimationSetTest, SharedPositionsAndConstantTransforms)
{
    struct Case
    {
        const char* what;
        std::vector<float> constantA, constantB;
        bool animated;
    };
    // One differing component is enough to make the whole position animated: in the second case
    // only z differs, and all three constants disappear from the set. The third case differs by
    // about 5e-7 and still counts as equal.
    const Case cases[] = {
        {"same constant in both clips", {1, 2, 3}, {1, 2, 3}, false},
        {"constants that differ", {1, 2, 3}, {1, 2, 3.5f}, true},
        {"within the tolerance", {1, 2, 3}, {1, 2, 3.0000005f}, false},
    };
    for (const Case& c : cases)
    {
        AnimationClip a(kMemAnimation), b(kMemAnimation);
        // With 0 streamed curves, the position's curves 0 to 2 all lie in the constant part.
        Fill(a, {Transform(7, 1)}, 0, c.constantA);
        Fill(b, {Transform(7, 1)}, 0, c.constantB);
        AnimationSet* set = Build({&a, &b});
        ASSERT_EQ(set->m_TransformBindingCount, 1u) << c.what;
        EXPECT_EQ(set->m_NonConstantTransformCount, c.animated ? 1u : 0u) << c.what;
        EXPECT_EQ(set->m_ConstantValueCount, c.animated ? 0u : 3u) << c.what;
        if (!c.animated)
        {
            // An exact comparison: in the tolerance case clip b holds a slightly larger z, so this
            // also shows that the value of the first clip is the one kept.
            EXPECT_EQ(set->m_ConstantValues[2], 3.0f);
        }
        ASSERT_EQ(set->m_ClipSet->valueConstant->m_ValueCount, 1u) << "it still occupies a position value";
        EXPECT_EQ(set->m_ClipSet->valueConstant->m_ValueArray[0].m_Type, UInt32(quorrel::kPositionType));
        DestroyAnimationSet(set, m_Allocator);
    }

    // Animated in both clips: one value, each clip's map pointing at its own curve.
    AnimationClip a(kMemAnimation), b(kMemAnimation);
    // The float takes curve 0 and pushes the position to curves 1 to 3. In clip b the same
    // position starts at curve 0, so the two maps have to differ.
    Fill(a, {Property(1, 50, 114), Transform(7, 1)}, 4, {});
    Fill(b, {Transform(7, 1)}, 3, {});
    // The null in the middle must not shift the clips after it: b stays at index 2.
    m_Set = Build({&a, nullptr, &b});
    EXPECT_EQ(m_Set->m_TransformBindingCount, 1u);
    EXPECT_EQ(m_Set->m_FloatBindingCount, 1u);
    ASSERT_EQ(m_Set->m_ClipSet->clipCount, 3u);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].binding.positionCurves[0], 1);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].binding.floatCurves[0], 0);
    EXPECT_EQ(m_Set->m_ClipSet->clips[1].clip, nullptr);
    EXPECT_EQ(m_Set->m_ClipSet->clips[2].binding.positionCurves[0], 0);
    // -1 marks a value of the set for which this clip has no curve.
    EXPECT_EQ(m_Set->m_ClipSet->clips[2].binding.floatCurves[0], -1);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].totalCurveCount, 4u);
}

// One clip with a binding of nearly every kind and a second that rotates the same path in another
// form. Together they fix the sorting, the curve offsets and the layout of the value constant.
TEST_F(AnimationSetTest, RotationsKindsAndOrder)
{
    AnimationClip a(kMemAnimation), b(kMemAnimation);
    const uint32_t gravity = quorrel::GetBuiltinNameID(43);
    // A: quaternion rotation of path 5, a scale, an integer, an object reference, a constant
    // float, the animator's own channel and a float named like the built-in gravity weight.
    quorrel::ClipMuscleConstant* blobA = Fill(a,
         {Transform(5, 2), Transform(9, 3), Property(2, 60, 114, 0, 1), Property(2, 61, 114, 1, 0), Property(3, 70, 114),
          Property(0, 80, ClassType::Animator.persistentTypeID), Property(4, gravity, 114)},
         7, {0.25f, 0.5f, 0.75f});
    // Property() cannot set customType, so the sixth binding is patched afterwards. It gets no
    // value in the set but still uses up curve 10.
    a.GetBindingConstant().genericBindings[5].customType = kBuiltinChannelBindingType;
    // Curve 11 is the gravity float: the bindings before it take 4 + 3 + 1 + 1 + 1 + 1 = 11
    // curves, numbered 0 to 10.
    blobA->m_IndexArray[42] = 11;
    // B: an Euler rotation of the same path with rotation order 2, and a position.
    Fill(b, {Transform(5, 4, 2), Transform(8, 1)}, 6, {});
    m_Set = Build({&a, &b});

    // Transforms sorted positions, rotations, scales; one rotation value for both clips.
    ASSERT_EQ(m_Set->m_TransformBindingCount, 3u);
    EXPECT_EQ(m_Set->m_TransformBindings[0].path, 8u);
    EXPECT_EQ(m_Set->m_TransformBindings[1].path, 5u);
    EXPECT_EQ(m_Set->m_TransformBindings[2].path, 9u);
    const quorrel::ClipBindingTable& ta = m_Set->m_ClipSet->clips[0].binding;
    const quorrel::ClipBindingTable& tb = m_Set->m_ClipSet->clips[1].binding;
    // A rotation value has an entry in both the quaternion and the Euler map. A clip fills the one
    // that matches its stored form and leaves -1 in the other.
    EXPECT_EQ(ta.quaternionCurves[0], 0);
    EXPECT_EQ(ta.eulerCurves[0], -1);
    EXPECT_EQ(tb.eulerCurves[0], 0);
    EXPECT_EQ(tb.rotationOrders[0], 2);
    EXPECT_EQ(tb.quaternionCurves[0], -1);
    // The scale follows the four quaternion curves 0 to 3.
    EXPECT_EQ(ta.scaleCurves[0], 4);
    // Integer and object values share one sequence; the animator's channel has no value.
    EXPECT_EQ(m_Set->m_IntegerBindingCount, 1u);
    EXPECT_EQ(m_Set->m_ObjectBindingCount, 1u);
    // Both kinds are looked up through intCurves, integers first; pptrFlags tells which entries
    // are object references.
    EXPECT_EQ(ta.intCurves[0], 7);
    EXPECT_EQ(ta.intCurves[1], 8);
    EXPECT_EQ(ta.pptrFlags[0], 0);
    EXPECT_EQ(ta.pptrFlags[1], 1);
    ASSERT_EQ(m_Set->m_FloatBindingCount, 2u) << "a constant float counts as animated; the channel is left out";
    // Curve 9 is the third constant, 0.75, as 7 curves are streamed. The next float is at 11
    // because the animator's channel sits at 10.
    EXPECT_EQ(ta.floatCurves[0], 9);
    EXPECT_EQ(ta.floatCurves[1], 11);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].totalCurveCount, 12u);

    // Value constant: floats, integers, objects, then transforms by path hash.
    const quorrel::ValueArrayConstant& values = *m_Set->m_ClipSet->valueConstant;
    // Two floats, one integer, one object reference and three transforms.
    ASSERT_EQ(values.m_ValueCount, 7u);
    const UInt32 types[] = {quorrel::kFloatType, quorrel::kFloatType, quorrel::kIntType, quorrel::kIntType, quorrel::kPositionType, quorrel::kQuaternionType,
                            quorrel::kScaleType};
    // A property is identified by its attribute, a transform by its path.
    const UInt32 ids[] = {70, gravity, 60, 61, 8, 5, 9};
    // The index counts within one type, so it restarts for each kind of transform, while the
    // object reference continues the integer sequence at 1.
    const UInt32 indices[] = {0, 1, 0, 1, 0, 0, 0};
    for (UInt32 i = 0; i < 7; ++i)
    {
        EXPECT_EQ(values.m_ValueArray[i].m_Type, types[i]) << i;
        EXPECT_EQ(values.m_ValueArray[i].m_ID, ids[i]) << i;
        EXPECT_EQ(values.m_ValueArray[i].m_Index, indices[i]) << i;
    }
    // The gravity float is the second of the float values, hence index 1.
    EXPECT_EQ(m_Set->m_ClipSet->gravityWeightIndex, 1);
    EXPECT_EQ(m_Set->m_ClipSet->reservedIndex, 4);
    EXPECT_EQ(m_Set->m_ClipSet->flags, 0) << "no motion or root curves";
}

// Covers input with nothing to animate: a clip with bindings but no muscle clip, a null clip, a
// clip with only a root curve and references without a target.
TEST_F(AnimationSetTest, ClipsWithoutMuscleClips)
{
    AnimationClip bare(kMemAnimation);
    bare.GetBindingConstant().genericBindings.push_back(Transform(1, 1));
    m_Set = Build({&bare, nullptr});
    // Empty lists are null pointers, not arrays of length 0, so users have to go by the counts.
    EXPECT_EQ(m_Set->m_FloatBindings, nullptr);
    EXPECT_EQ(m_Set->m_TransformBindingCount, 0u);
    EXPECT_EQ(m_Set->m_TransformBindings, nullptr);
    EXPECT_EQ(m_Set->m_ConstantValues, nullptr);
    ASSERT_EQ(m_Set->m_ClipSet->clipCount, 2u);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].clip, nullptr);
    EXPECT_EQ(m_Set->m_ClipSet->clips[0].binding.positionCurves, nullptr);
    EXPECT_EQ(m_Set->m_ClipSet->valueConstant->m_ValueCount, 0u);
    EXPECT_EQ(m_Set->m_ClipSet->gravityWeightIndex, -1);
    // These widths are what the curve offsets are built from: 4 for a quaternion, 3 for Euler
    // angles and 1 for an attribute that is no transform kind.
    EXPECT_EQ(GetTransformBindingComponentCount(2), 4);
    EXPECT_EQ(GetTransformBindingComponentCount(4), 3);
    EXPECT_EQ(GetTransformBindingComponentCount(9), 1);

    // A clip with root curves marks the set for root motion.
    AnimationClip rooted(kMemAnimation);
    // The clip has no bindings and no curves of its own; entry 8 pointing at curve 0 is alone
    // responsible for the flag and for the total of 1 checked below.
    Fill(rooted, {}, 0, {})->m_IndexArray[8] = 0;
    AnimationSet* withRoot = Build({&rooted});
    EXPECT_EQ(withRoot->m_ClipSet->flags, 1);
    EXPECT_EQ(withRoot->m_ClipSet->clips[0].totalCurveCount, 1u);
    DestroyAnimationSet(withRoot, m_Allocator);
    DestroyAnimationSet(nullptr, m_Allocator);

    // References that resolve to nothing give null entries, one record each.
    dynamic_array<PPtr<AnimationClip>> references(kMemAnimation);
    // An id without an object and a null reference are treated alike: both keep their place, so
    // clip indices still match the reference list.
    references.push_back(PPtr<AnimationClip>(987654));
    references.push_back(PPtr<AnimationClip>());
    AnimationSet* fromReferences = BuildAnimationSetFromClipReferences(references, m_Allocator);
    ASSERT_EQ(fromReferences->m_ClipSet->clipCount, 2u);
    EXPECT_EQ(fromReferences->m_ClipSet->clips[0].clip, nullptr);
    EXPECT_EQ(fromReferences->m_ClipSet->clips[1].clip, nullptr);
    DestroyAnimationSet(fromReferences, m_Allocator);
}

/// A two-key Hermite curve evaluated by hand.
float Hermite(const ClipFileWriter::HermiteKey& k0, const ClipFileWriter::HermiteKey& k1, float t)
{
    // The slopes are per second while the basis runs over s from 0 to 1, so they are scaled by dt.
    // The keys must have different times. For keys at 0 and 1 and t 0.35 the weights are 0.71825
    // and 0.28175 for the values, 0.147875 and -0.079625 for the slopes.
    const double dt = double(k1.time) - k0.time;
    const double s = (t - k0.time) / dt, s2 = s * s, s3 = s2 * s;
    return float((2 * s3 - 3 * s2 + 1) * k0.value + (s3 - 2 * s2 + s) * dt * k0.slope + (-2 * s3 + 3 * s2) * k1.value + (s3 - s2) * dt * k1.slope);
}

// Takes the whole path from stored bytes to blended values and compares it with a result that uses
// none of the kernel: each curve evaluated by Hermite() and mixed with the same weights.
TEST_F(AnimationSetTest, StoredClipsSampledAndBlended)
{
    using ClipFileWriter::HermiteKey;
    // Four curves per clip: a position (x, y, z) of path 7 and a float property.
    const std::vector<std::vector<HermiteKey>> curves[2] = {
        {{{0, 0, 1}, {1, 2, 0}}, {{0, 1, 0}, {1, -1, 2}}, {{0, 0.5f, -1}, {1, 0.5f, 1}}, {{0, 3, 0}, {1, 4, 0}}},
        {{{0, 1, -2}, {1, 0, 0}}, {{0, 0, 0.5f}, {1, 1, 0.5f}}, {{0, 2, 0}, {1, -2, 0}}, {{0, 10, 4}, {1, 0, -4}}},
    };
    std::unique_ptr<AnimationClip> loaded[2];
    for (int i = 0; i < 2; ++i)
    {
        AnimationClip written(kMemAnimation);
        // The bindings must follow the order of the curves: the position covers curves 0 to 2 and
        // the float is curve 3.
        written.GetBindingConstant().genericBindings.push_back(Transform(7, 1));
        written.GetBindingConstant().genericBindings.push_back(Property(3, 90, 114));
        ClipFileWriter::AddMuscleClip(written, 0.0f, 1.0f, ClipFileWriter::BuildStreamWords(curves[i], 1000.0f), 4, {}, 0, 0.0f, 0.0f, {});
        const StoredObject stored = StoreClip(written);
        loaded[i] = std::make_unique<AnimationClip>(kMemAnimation);
        ReadClipBinary(stored.bytes, *loaded[i]);
        ASSERT_TRUE(loaded[i]->HasMuscleClip());
    }
    AnimationClip* clips[2] = {loaded[0].get(), loaded[1].get()};
    m_Set = BuildAnimationSet(clips, 2, m_Allocator);
    // Every value array, mask and weight array below is shaped by this one constant, which is what
    // lets values of different clips be blended entry by entry.
    const quorrel::ValueArrayConstant* constant = m_Set->m_ClipSet->valueConstant;

    CountingAllocator scratch;
    quorrel::ValueArray* defaults = quorrel::CreateValueArray(constant, scratch);
    quorrel::ValueArray* blended = quorrel::CreateValueArray(constant, scratch);
    quorrel::ValueArrayMask* written = quorrel::CreateValueArrayMask(constant, scratch);
    quorrel::ValueArrayWeight* weights = quorrel::CreateValueArrayWeight(constant, scratch);
    // Selects every value for the default step after the loop, whichever values the clips wrote.
    quorrel::ValueArrayMask* all = quorrel::CreateValueArrayMask(constant, scratch);
    quorrel::SetValueMask(*all, true);
    const float t = 0.35f;
    // The weights add up to 1, so the expected values need no share of the defaults.
    const float blend[2] = {0.3f, 0.7f};
    for (int i = 0; i < 2; ++i)
    {
        const quorrel::Clip& store = *clips[i]->GetMuscleClip()->m_Clip;
        quorrel::ClipMemory* memory = quorrel::CreateClipMemory(store, 4, scratch);
        quorrel::ClipOutput* output = quorrel::CreateClipOutput(store, scratch);
        quorrel::EvaluateClip(store, t, *memory, *output);
        quorrel::ValueArray* values = quorrel::CreateValueArray(constant, scratch);
        quorrel::ValueArrayMask* mask = quorrel::CreateValueArrayMask(constant, scratch);
        // Turns the flat curve output into typed values through this clip's own map. The mask
        // records what the clip supplied, and the blend below reads it.
        quorrel::ValuesFromClip(*defaults, output->values, m_Set->m_ClipSet->clips[i].binding, sizeof(PPtr<Object>), 0, *values, *mask, false, nullptr);
        // Adds this clip's share to blended and its weight to weights, so both have to live across
        // the two passes, unlike the per-clip objects destroyed below.
        quorrel::ValueArrayBlend(*values, *mask, *blended, *written, *weights, blend[i]);
        quorrel::DestroyValueArrayMask(mask, scratch);
        quorrel::DestroyValueArray(values, scratch);
        quorrel::DestroyClipOutput(output, scratch);
        quorrel::DestroyClipMemory(memory, scratch);
    }
    // Runs once, after both clips, because it needs the final weights.
    quorrel::ValueArrayAddDefault(defaults, *all, *weights, *blended);

    float expected[4];
    for (int c = 0; c < 4; ++c)
        expected[c] = blend[0] * Hermite(curves[0][c][0], curves[0][c][1], t) + blend[1] * Hermite(curves[1][c][0], curves[1][c][1], t);
    // The set holds one position and one float, so both are at index 0 of their arrays; the
    // position gathers curves 0 to 2.
    const quorrel::float3& p = blended->m_PositionValues[0];
    EXPECT_NEAR(p.x, expected[0], 1e-5f);
    EXPECT_NEAR(p.y, expected[1], 1e-5f);
    EXPECT_NEAR(p.z, expected[2], 1e-5f);
    EXPECT_NEAR(blended->m_FloatValues[0], expected[3], 1e-5f);

    quorrel::DestroyValueArrayMask(all, scratch);
    quorrel::DestroyValueArrayWeight(weights, scratch);
    quorrel::DestroyValueArrayMask(written, scratch);
    quorrel::DestroyValueArray(blended, scratch);
    quorrel::DestroyValueArray(defaults, scratch);
}
}
