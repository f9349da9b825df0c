// [AnimationClip] The stored form: the type tree's fields, the keyframe blocks, round trips in
// both reading kinds with the muscle clip and compressed rotation curves, the flag that leaves
// the compressed curves out, the conversions of older stored versions, and corrupt blobs.
#include <cstring>
#include <limits>

#include "Runtime/Utilities/Checksum.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"

namespace animation_clip_transfer_tests
{
using namespace animation_clip_test;

// StoreClip turns a clip into a type tree and bytes, and the tests read these back in two ways:
// the binary read takes the bytes alone and needs exactly the current layout, while the checked
// read is guided by the tree and can convert. FillClip and ExpectSameClip are a pair, since the
// second expects the literal values the first wrote, so they must change together. The Old structs
// write earlier layouts through their own Transfer and are therefore read only by the checked
// read. Some tests patch or inspect bytes at fixed offsets, so a change to the stored layout moves
// those numbers.
QuaternionCurve RotationCurve(const char* path, std::initializer_list<float> times)
{
    QuaternionCurve curve;
    curve.path = path;
    float angle = 0.1f;
    for (float t : times)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = t;
        // Sine and cosine of one angle make a unit quaternion about x. The angle grows by 0.4 per
        // key, so three keys use 0.1, 0.5 and 0.9 and no two neighbours are alike.
        key.value = Quaternionf(std::sin(angle), 0.0f, 0.0f, std::cos(angle));
        key.inSlope = key.outSlope = Quaternionf(0.5f, 0.0f, 0.0f, -0.1f);
        curve.curve.GetKeys().push_back(key);
        angle += 0.4f;
    }
    return curve;
}

// The elements live in the clip's own allocator, like the rest of its blob, so they need no
// separate release. The blob keeps the pointer and the count in separate fields, and the caller
// has to set the count itself.
template<class E>
E* BlobArray(AnimationClip& clip, std::initializer_list<E> values)
{
    E* elements = quorrel::AllocateBlobElements<E>(&clip.GetClipAllocator(), values.size());
    std::copy(values.begin(), values.end(), elements);
    return elements;
}

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000. The streamed
// data needs this because it mixes floats and integers in one array of words; memcpy avoids
// reading a float through an integer pointer.
UInt32 FloatBits(float f)
{
    UInt32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

/// A clip with one curve of each kind, an event, a binding and a muscle clip with a streamed
/// curve (2t + 1 until the end frame), two dense curves and a constant.
void FillClip(AnimationClip& clip)
{
    clip.SetName("Wave");
    clip.SetSampleRate(24.0f);
    clip.SetWrapMode(2);
    clip.GetRotationCurves().push_back(RotationCurve("Arm", {0.0f, 0.5f, 1.0f}));
    Vector3Curve position;
    position.path = "Arm/Hand";
    position.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.25f, Vector3f(1, 2, 3)));
    clip.GetPositionCurves().push_back(position);
    FloatCurve intensity;
    intensity.attribute = "m_Intensity";
    intensity.path = "Lamp";
    intensity.classID.type = GetTypeManager()->FindTypeByName("Light");
    intensity.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    intensity.curve.GetKeys().push_back(Keyframe(1.0f, 2.0f));
    clip.GetFloatCurves().push_back(intensity);
    AnimationEvent event;
    event.time = 0.75f;
    event.functionName = "OnStep";
    event.data = "left";
    event.intParameter = 3;
    clip.GetEvents().push_back(event);
    GenericBinding binding;
    binding.path = 0x1234u;
    binding.attribute = 7;
    binding.typeID = 4;
    binding.customType = 0;
    clip.GetBindingConstant().genericBindings.push_back(binding);

    quorrel::ClipMuscleConstant* blob = AddMuscleClip(clip, 0.0f, 1.0f);
    quorrel::Clip& store = *blob->m_Clip;
    const float two = 2.0f, one = 1.0f, zero = 0.0f, end = 10.0f;
    // Two frames of seven words: the frame time, a key count of 1, curve index 0 and four cubic
    // coefficients, highest power first. The first frame has 0, 0, 2, 1, which is 2t + 1, so time
    // 0.5 gives 2. The second starts at time 10 with all coefficients zero.
    const UInt32 words[] = {FloatBits(zero), 1, 0, FloatBits(zero), FloatBits(zero), FloatBits(two), FloatBits(one),
                            FloatBits(end),  1, 0, FloatBits(zero), FloatBits(zero), FloatBits(zero), FloatBits(zero)};
    store.m_StreamedClip.data.Set(BlobArray<UInt32>(clip, {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8],
                                                           words[9], words[10], words[11], words[12], words[13]}));
    // The size counts words, not bytes: two frames of seven words make 14.
    store.m_StreamedClip.dataSize = 14;
    store.m_StreamedClip.curveCount = 1;
    store.m_DenseClip.m_FrameCount = 2;
    store.m_DenseClip.m_CurveCount = 2;
    store.m_DenseClip.m_SampleRate = 1.0f;
    // Samples are laid out frame by frame: {0, 10} at time 0 and {1, 20} at time 1, as the rate is
    // one frame per second. The array size must be frames times curves, here 2 * 2 = 4.
    store.m_DenseClip.m_SampleArray.Set(BlobArray<float>(clip, {0, 10, 1, 20}));
    store.m_DenseClip.m_SampleArraySize = 4;
    store.m_ConstantClip.data.Set(BlobArray<float>(clip, {5.0f}));
    store.m_ConstantClip.dataSize = 1;
    // Only this entry is set; the others keep their default of -1, so the comparison can tell a
    // stored value from an untouched one.
    blob->m_IndexArray[20] = 2;
    blob->m_LoopTime = true;
    blob->m_ValueArrayDelta.Set(BlobArray<quorrel::ValueDelta>(clip, {{1, 3}, {0, 1}}));
    // Must equal the number of elements just allocated, because the writer has nothing else to
    // tell it how long the array is.
    blob->m_ValueArrayDeltaCount = 2;
}

// Expects b to have been read from a clip filled by FillClip. The scalars are compared with a,
// while the curves, event, binding and blob are mostly compared with the literals FillClip uses,
// so a difference there may mean that the two helpers no longer agree.
void ExpectSameClip(AnimationClip& a, AnimationClip& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetSampleRate(), b.GetSampleRate());
    EXPECT_EQ(a.GetWrapMode(), b.GetWrapMode());
    ASSERT_EQ(b.GetRotationCurves().size(), 1u);
    EXPECT_EQ(b.GetRotationCurves()[0].path, "Arm");
    ASSERT_EQ(b.GetPositionCurves().size(), 1u);
    EXPECT_EQ(b.GetPositionCurves()[0].curve.GetKey(0).value.z, 3.0f);
    ASSERT_EQ(b.GetFloatCurves().size(), 1u);
    EXPECT_EQ(b.GetFloatCurves()[0].attribute, "m_Intensity");
    // Comparing pointers is enough, since both clips resolve the class through the same type
    // manager.
    EXPECT_EQ(b.GetFloatCurves()[0].classID.type, a.GetFloatCurves()[0].classID.type);
    ASSERT_EQ(b.GetEvents().size(), 1u);
    EXPECT_EQ(b.GetEvents()[0].functionName, "OnStep");
    EXPECT_EQ(b.GetEvents()[0].data, "left");
    EXPECT_EQ(b.GetEvents()[0].intParameter, 3);
    ASSERT_EQ(b.GetBindingConstant().genericBindings.size(), 1u);
    EXPECT_EQ(b.GetBindingConstant().genericBindings[0].path, 0x1234u);
    EXPECT_EQ(b.GetBindingConstant().genericBindings[0].typeID, 4);
    ASSERT_TRUE(b.HasMuscleClip());
    const quorrel::ClipMuscleConstant& blob = *b.GetMuscleClip();
    EXPECT_EQ(blob.m_IndexArray[20], 2);
    EXPECT_EQ(blob.m_IndexArray[21], -1);
    EXPECT_TRUE(blob.m_LoopTime);
    ASSERT_EQ(blob.m_ValueArrayDeltaCount, 2u);
    EXPECT_EQ(blob.m_ValueArrayDelta[0].m_Stop, 3.0f);
    // The curve store samples as written: streamed 2t + 1, dense rows lerped, the constant.
    const quorrel::Clip& store = *blob.m_Clip;
    quorrel::memory::ChainedAllocator scratch(kMemTempAlloc);
    // The 4 is the total number of curves in the store: one streamed, two dense and one constant.
    // The output uses the same order, so slot 0 is streamed, 1 and 2 are dense and 3 is the
    // constant.
    quorrel::ClipMemory* memory = quorrel::CreateClipMemory(store, 4, scratch);
    quorrel::ClipOutput* output = quorrel::CreateClipOutput(store, scratch);
    quorrel::EvaluateClip(store, 0.5f, *memory, *output);
    // At time 0.5 the stream gives 2 * 0.5 + 1 = 2. The dense rows are half way between their
    // frames, giving 0.5 between 0 and 1 and 15 between 10 and 20.
    EXPECT_FLOAT_EQ(output->values[0], 2.0f);
    EXPECT_FLOAT_EQ(output->values[1], 0.5f);
    EXPECT_FLOAT_EQ(output->values[2], 15.0f);
    EXPECT_FLOAT_EQ(output->values[3], 5.0f);
}

TEST_F(AnimationClipTest, TypeTreeFieldsAndFlags)
{
    AnimationClip clip(kMemAnimation);
    TypeTree tree;
    GenerateTypeTree(clip, tree, 0);
    EXPECT_EQ(clip.GetClipAllocator().GetHead(), nullptr) << "describing the blob allocates nothing";
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    // The table is in stored order, because the loop below walks the tree's children side by side
    // with it. A new, removed or moved field must be changed here at the same place.
    struct Field
    {
        const char* name;
        const char* type;
        UInt32 metaFlags; // without the alignment bits
        bool aligned;
    } fields[] = {
        {"m_Name", "string", 1, false}, // the base class's form
        {"m_Legacy", "bool", 0, false},
        {"m_Compressed", "bool", 0x10, false},
        {"m_UseHighQualityCurve", "bool", 0x10, true},
        {"m_RotationCurves", "vector", 1, true},
        {"m_CompressedRotationCurves", "vector", 1, true},
        {"m_EulerCurves", "vector", 1, true},
        {"m_PositionCurves", "vector", 1, true},
        {"m_ScaleCurves", "vector", 1, true},
        {"m_FloatCurves", "vector", 1, true},
        {"m_PPtrCurves", "vector", 1, true},
        {"m_SampleRate", "float", 0, false},
        {"m_WrapMode", "int", 0, false},
        {"m_Bounds", "AABB", 0, false},
        {"m_MuscleClipSize", "unsigned int", 0, false},
        {"m_MuscleClip", "ClipMuscleConstant", 0, false},
        {"m_ClipBindingConstant", "AnimationClipBindingConstant", 0, false},
        {"m_Events", "vector", 1, true},
    };
    TypeTreeCursor child = tree.Root().Children();
    for (const Field& f : fields)
    {
        ASSERT_FALSE(child.IsNull()) << f.name;
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type) << f.name;
        // The alignment bits are masked out here and kMetaAlignAfter is checked on its own below,
        // so a failure tells a wrong flag from wrong padding.
        EXPECT_EQ(child.GetNode().m_MetaFlag & ~(kMetaAlignAfter | kMetaChildAligns), f.metaFlags) << f.name;
        EXPECT_EQ((child.GetNode().m_MetaFlag & kMetaAlignAfter) != 0, f.aligned) << f.name;
        child = child.Next();
    }
    // Catches a field added at the end, which the walk over the table alone would not notice.
    EXPECT_TRUE(child.IsNull());

    // The keyframe sizes are a time plus a value and two slopes: 4 + 3 * 16 = 52 for a quaternion
    // and 4 + 3 * 12 = 40 for a vector. A float3 is stored as 12 bytes although it has four
    // components in memory. A byteSize of -1 means the size is not compared.
    struct Node
    {
        const char* path;
        const char* type;
        int byteSize;
        int version;
    } nodes[] = {
        {"m_RotationCurves.Array.data.curve.m_Curve.Array.data", "Keyframe", 52, 2},
        {"m_PositionCurves.Array.data.curve.m_Curve.Array.data", "Keyframe", 40, 2},
        {"m_RotationCurves.Array.data.curve", "AnimationCurve", -1, 2},
        {"m_MuscleClip", "ClipMuscleConstant", -1, 3},
        {"m_MuscleClip.m_DeltaPose", "HumanPose", -1, 2},
        {"m_MuscleClip.m_IndexArray", "staticvector", -1, 1},
        {"m_MuscleClip.m_Clip.data.m_StreamedClip.data", "vector", -1, 1},
        {"m_MuscleClip.m_AverageSpeed", "float3", 12, 1},
        {"m_ClipBindingConstant.genericBindings.Array.data", "GenericBinding", -1, 2},
        {"m_CompressedRotationCurves.Array.data.m_Values", "PackedBitVector", -1, 1},
        {"m_Events.Array.data.objectReferenceParameter", "PPtr<Object>", 12, 1},
        {"m_FloatCurves.Array.data.classID", "Type*", 4, 1},
    };
    for (const Node& n : nodes)
    {
        const TypeTreeCursor node = tree.Root().FindChild(n.path);
        ASSERT_FALSE(node.IsNull()) << n.path;
        EXPECT_STREQ(node.Type(), n.type) << n.path;
        if (n.byteSize != -1)
        {
            EXPECT_EQ(node.GetNode().m_ByteSize, n.byteSize) << n.path;
        }
        EXPECT_EQ(node.GetNode().m_Version, n.version) << n.path;
    }
    EXPECT_EQ(tree.Root().FindChild("m_MuscleClip.m_AverageSpeed").GetNode().m_MetaFlag & 0x200000, 0x200000);
}

TEST_F(AnimationClipTest, KeyframeBlocksAndFixedCounts)
{
    AnimationClip empty(kMemAnimation), keyed(kMemAnimation);
    empty.GetRotationCurves().push_back(RotationCurve("A", {}));
    keyed.GetRotationCurves().push_back(RotationCurve("A", {0, 1, 2}));
    Vector3Curve v;
    v.path = "A";
    // The curve is copied in before it has keys, so the keys added next reach only the other clip.
    // Both clips then have the same curves and paths, and differ in nothing but keys.
    empty.GetScaleCurves().push_back(v);
    v.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 1, 1)));
    v.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(2, 2, 2)));
    keyed.GetScaleCurves().push_back(v);
    // With the rest equal, the difference is the keys alone: 3 * 52 + 2 * 40 = 236 bytes. Padding
    // or a header per key would show up here.
    EXPECT_EQ(StoreClip(keyed).bytes.size() - StoreClip(empty).bytes.size(), 3u * 52u + 2u * 40u);

    // A written blob always carries its fixed-capacity arrays whole: goals 4, hand muscles 20,
    // body muscles 55, offsets 21, index entries 200. The clip without a blob gets a default one.
    AnimationClip clip(kMemAnimation);
    const std::vector<uint8_t> bytes = StoreClip(clip).bytes;
    EXPECT_NE(clip.GetClipAllocator().GetHead(), nullptr);
    // The sum is 4 for the empty name's length, 4 for three flags and a padding byte, 7 * 4 for
    // the array counts, 4 each for rate and wrap mode, 24 for the bounds and 4 for the size, which
    // makes 72.
    const size_t blob = 72; // after the name, flags, seven empty arrays, rate, wrap mode, bounds and size
    const auto at = [&](size_t offset) {
        SInt32 v32;
        std::memcpy(&v32, bytes.data() + blob + offset, 4);
        return v32;
    };
    // These offsets are the count words in front of the arrays, relative to the start of the blob.
    // As a check, the 55 body muscles counted at 608 take 4 + 55 * 4 = 224 bytes, which leads to
    // the next count at 832.
    EXPECT_EQ(at(68), 4);
    EXPECT_EQ(at(368), 20);
    EXPECT_EQ(at(508), 20);
    EXPECT_EQ(at(608), 55);
    EXPECT_EQ(at(832), 21);
    EXPECT_EQ(at(1320), 200);
    // The first entry right after the count of 200: an index entry that was never set is stored as
    // -1, not 0.
    EXPECT_EQ(at(1324), -1);
}

TEST_F(AnimationClipTest, RoundTripInBothReadingKinds)
{
    AnimationClip source(kMemAnimation);
    FillClip(source);
    const StoredObject stored = StoreClip(source);
    AnimationClip binary(kMemAnimation);
    ReadClipBinary(stored.bytes, binary);
    ExpectSameClip(source, binary);
    // The blob's first block is the stored size.
    ASSERT_NE(binary.GetClipAllocator().GetHead(), nullptr);
    // 4096 is the default stored size that AddMuscleClip passes. The reader reserves that much at
    // once, so the size stored with the clip decides the capacity of this block.
    EXPECT_EQ(binary.GetClipAllocator().GetHead()->capacity, 4096u);

    AnimationClip checked(kMemAnimation);
    ReadClipChecked(stored.tree, stored.bytes, checked);
    ExpectSameClip(source, checked);
}

TEST_F(AnimationClipTest, CompressedRotationCurves)
{
    LogRecorder log;
    AnimationClip source(kMemAnimation);
    FillClip(source);
    source.SetCompressed(true);
    // Two curves start before zero, and StoreClip passes the clip through both the tree generation
    // and the binary write, yet the warning is expected once.
    source.GetRotationCurves().push_back(RotationCurve("Early", {-0.5f, 0.5f}));
    source.GetRotationCurves().push_back(RotationCurve("Earlier", {-1.0f, 0.5f}));
    const StoredObject stored = StoreClip(source);
    EXPECT_EQ(log.Count("contains negative time keys"), 1u);
    EXPECT_EQ(LogRecorder::Lines()[0].type, LogType_Log);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the line begins with the text and lets anything follow it.
    EXPECT_EQ(LogRecorder::Lines()[0].text.rfind("Animation Clip Wave contains negative time keys. This may cause your animation to look wrong, as "
                                                 "negative time keys are not supported in compressed animation clips!",
                                                 0),
              0u);
    for (int kind = 0; kind < 2; ++kind)
    {
        AnimationClip read(kMemAnimation);
        if (kind == 0)
            ReadClipBinary(stored.bytes, read);
        else
            ReadClipChecked(stored.tree, stored.bytes, read);
        ASSERT_EQ(read.GetRotationCurves().size(), 3u) << kind;
        const AnimationCurveQuat& early = read.GetRotationCurves()[1].curve;
        // The keys were written at -0.5 and 0.5 and come back at 0 and 1: the spacing of one
        // second is kept, but the start before zero is lost, which is what the warning is about.
        EXPECT_EQ(early.GetKey(0).time, 0.0f);
        EXPECT_EQ(early.GetKey(1).time, 1.0f);
        const auto& a = source.GetRotationCurves()[0].curve.GetKey(2).value;
        const auto& b = read.GetRotationCurves()[0].curve.GetKey(2).value;
        // Packed values are not exact. The tolerance is one step of the range -1..1 split into 511
        // steps, about 0.004; the w component gets a wider one.
        EXPECT_NEAR(a.x, b.x, 2.0f / 511.0f);
        EXPECT_NEAR(a.w, b.w, 0.01f);
    }

    // Plain rotation curves stored with the compressed flag set are not the clip's curves.
    AnimationClip plain(kMemAnimation);
    plain.GetRotationCurves().push_back(RotationCurve("A", {0, 1}));
    StoredObject patched = StoreClip(plain);
    ASSERT_EQ(patched.bytes[5], 0u); // m_Compressed after the empty name and m_Legacy
    // Only the flag changes, while the tree and the curve data stay as written. The bytes then
    // claim compression but hold their curves in the plain array, and both readers must leave the
    // clip with none.
    patched.bytes[5] = 1;
    AnimationClip read(kMemAnimation);
    ReadClipBinary(patched.bytes, read);
    EXPECT_TRUE(read.GetCompressed());
    EXPECT_EQ(read.GetRotationCurves().size(), 0u);
    AnimationClip readChecked(kMemAnimation);
    ReadClipChecked(patched.tree, patched.bytes, readChecked);
    EXPECT_EQ(readChecked.GetRotationCurves().size(), 0u);
}

TEST_F(AnimationClipTest, FlagLeavesCompressedCurvesOut)
{
    const TransferInstructionFlags flag = AnimationClip::kTransferNoCompressedRotationCurves;
    // Pins the bit itself, since code that passes the flag as a number depends on it.
    EXPECT_EQ(flag, 1u << 25);
    AnimationClip source(kMemAnimation);
    source.SetCompressed(true);
    source.GetRotationCurves().push_back(RotationCurve("A", {0, 1}));
    const StoredObject stored = StoreClip(source, flag);
    EXPECT_TRUE(stored.tree.Root().FindChild("m_CompressedRotationCurves").IsNull());
    // An empty array would cost just its 4-byte count. A larger difference shows that the default
    // form really carries curve data which the flag leaves out.
    EXPECT_EQ(StoreClip(source).bytes.size() - stored.bytes.size() > 4, true);

    AnimationClip read(kMemAnimation);
    read.GetRotationCurves().push_back(RotationCurve("Kept", {0}));
    // The binary read has no tree to tell it that the field is absent, so it must get the same
    // flag as the write. Without it, the bytes that follow would be taken for compressed curves.
    ReadClipBinary(stored.bytes, read, flag);
    ASSERT_EQ(read.GetRotationCurves().size(), 1u);
    // With the compressed field left out, the reader has nothing to replace the rotation curves
    // with and keeps those the clip already had. The fresh clip below stays empty for the same
    // reason.
    EXPECT_EQ(read.GetRotationCurves()[0].path, "Kept");
    AnimationClip fresh(kMemAnimation);
    ReadClipChecked(stored.tree, stored.bytes, fresh, flag);
    EXPECT_EQ(fresh.GetRotationCurves().size(), 0u);
}

// Clips and bindings as older versions stored them.
struct OldBinding
{
    // The version is written into the tree, and that is what the reader goes by when it converts.
    // Version 1 holds the class as a type reference in classID, where the current binding has the
    // number typeID.
    int version = 1;
    UInt32 path = 9;
    PPtr<Object> script;
    PersistentTypeReference classID;
    UInt8 customType = 0;
    UInt8 isPPtrCurve = 0;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(path, "path");
        // The attribute repeats the path's value, so both are stored as 9.
        transfer.Transfer(path, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};

// The type and field names equal the current ones, so the checked read finds the list and the
// conversion happens at the level of the single binding.
struct OldBindingConstant
{
    dynamic_array<OldBinding> genericBindings{kMemTempAlloc};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Align();
    }
};

// The current clip has no such field. It is stored ahead of the curves and the sample rate, so a
// reader that failed to skip it properly would get those wrong.
struct OldSettings
{
    float m_LoopTime = 1.0f;
    static const char* GetTypeString() { return "AnimationClipSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_LoopTime, "m_LoopTime");
    }
};

// Writes a clip in earlier layouts, steered by its members: the version picks the conversions that
// apply, and the other members fill or add single fields. Fields the current clip has but this one
// does not write are simply absent from the tree, so the reader must manage without them.
struct OldClip
{
    int version = 6;
    bool legacy = false;
    bool useCompression = false;
    bool storeAnimationType = false;
    SInt32 animationType = 0;
    dynamic_array<FloatCurve> floatCurves{kMemTempAlloc};
    OldBindingConstant bindings;
    float sampleRate = 24.0f;

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        core::string name("Old");
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(legacy, "m_Legacy");
        transfer.Transfer(useCompression, "m_UseCompression");
        transfer.Align();
        OldSettings settings;
        transfer.Transfer(settings, "m_MuscleClipInfo");
        transfer.Transfer(floatCurves, "m_FloatCurves");
        transfer.Align();
        transfer.Transfer(sampleRate, "m_SampleRate");
        // Written on demand, because a missing animation type is a case of its own: a version 4
        // clip without one is expected to be legacy.
        if (storeAnimationType)
            transfer.Transfer(animationType, "m_AnimationType");
        transfer.Transfer(bindings, "m_ClipBindingConstant");
    }
};

// One key is enough to make a curve; the conversions under test look at the attribute name and the
// type.
FloatCurve NamedCurve(const char* attribute, const TypeRecord* type)
{
    FloatCurve curve;
    curve.attribute = attribute;
    curve.classID.type = type;
    curve.curve.GetKeys().push_back(Keyframe(0.0f, 1.0f));
    return curve;
}

TEST_F(AnimationClipTest, ConvertingReadTable)
{
    const TypeRecord* animator = GetTypeManager()->FindTypeByPersistentID(95);
    const TypeRecord* light = GetTypeManager()->FindTypeByName("Light");
    const TypeRecord* unknown = GetTypeManager()->FindOrCreateUnregisteredType(5000);
    // The functions are lambdas without captures, so that they can be plain function pointers.
    // That is why the three types are passed to every fill, even to those that ignore them.
    struct Case
    {
        const char* what;
        void (*fill)(OldClip&, const TypeRecord*, const TypeRecord*, const TypeRecord*);
        void (*check)(AnimationClip&);
    } cases[] = {
        {"old field names: compression read, settings skipped",
         [](OldClip& o, const TypeRecord*, const TypeRecord*, const TypeRecord*) { o.useCompression = true; },
         [](AnimationClip& c) {
             EXPECT_TRUE(c.GetCompressed());
             EXPECT_EQ(c.GetSampleRate(), 24.0f);
             EXPECT_FALSE(c.GetLegacy());
         }},
        {"version 4: animator motion curves become root curves, others keep their names",
         [](OldClip& o, const TypeRecord* animator, const TypeRecord* light, const TypeRecord*) {
             o.version = 4;
             o.floatCurves.push_back(NamedCurve("MotionQ.w", animator));
             o.floatCurves.push_back(NamedCurve("MotionT.x", light));
             o.floatCurves.push_back(NamedCurve("motionT.x", animator));
         },
         [](AnimationClip& c) {
             // Only the first curve meets both conditions for renaming. The second is bound to the
             // light and the third begins with a small letter, so the match depends on the type
             // and on the case of the name.
             EXPECT_EQ(c.GetFloatCurves()[0].attribute, "RootQ.w");
             EXPECT_EQ(c.GetFloatCurves()[1].attribute, "MotionT.x");
             EXPECT_EQ(c.GetFloatCurves()[2].attribute, "motionT.x");
             EXPECT_TRUE(c.GetLegacy()); // version 4 and no animation type stored
         }},
        {"version 4 human clip keeps the motion names",
         [](OldClip& o, const TypeRecord* animator, const TypeRecord*, const TypeRecord*) {
             o.version = 4;
             o.floatCurves.push_back(NamedCurve("MotionQ.w", animator));
             // This second curve makes the whole clip human, and so the motion curve next to it
             // keeps its name, unlike in the case before.
             o.floatCurves.push_back(NamedCurve("Spine Front-Back", animator));
         },
         [](AnimationClip& c) { EXPECT_EQ(c.GetFloatCurves()[0].attribute, "MotionQ.w"); }},
        {"version 5, animation type 2: not legacy",
         [](OldClip& o, const TypeRecord*, const TypeRecord*, const TypeRecord*) {
             o.version = 5;
             // The stored legacy flag is true, so the expected false can only come from animation
             // type 2 overriding it.
             o.legacy = true;
             o.storeAnimationType = true;
             o.animationType = 2;
         },
         [](AnimationClip& c) { EXPECT_FALSE(c.GetLegacy()); }},
        {"version 5, animation type 1: legacy",
         [](OldClip& o, const TypeRecord*, const TypeRecord*, const TypeRecord*) {
             o.version = 5;
             o.storeAnimationType = true;
             o.animationType = 1;
         },
         [](AnimationClip& c) { EXPECT_TRUE(c.GetLegacy()); }},
        {"version 6 ignores a stored animation type",
         [](OldClip& o, const TypeRecord*, const TypeRecord*, const TypeRecord*) {
             // The same type 1 made the version 5 clip legacy. From version 6 on the stored
             // m_Legacy decides, and it is false here.
             o.storeAnimationType = true;
             o.animationType = 1;
         },
         [](AnimationClip& c) { EXPECT_FALSE(c.GetLegacy()); }},
        {"binding version 1: class 95 and none",
         [](OldClip& o, const TypeRecord* animator, const TypeRecord*, const TypeRecord*) {
             OldBinding b;
             b.classID.type = animator;
             o.bindings.genericBindings.push_back(b);
             // The list already has its own copy of the first binding, so the variable can be used
             // again for one without a class, which is read as typeID -1.
             b.classID.type = nullptr;
             o.bindings.genericBindings.push_back(b);
         },
         [](AnimationClip& c) {
             ASSERT_EQ(c.GetBindingConstant().genericBindings.size(), 2u);
             EXPECT_EQ(c.GetBindingConstant().genericBindings[0].typeID, 95);
             EXPECT_EQ(c.GetBindingConstant().genericBindings[0].path, 9u);
             EXPECT_EQ(c.GetBindingConstant().genericBindings[1].typeID, -1);
         }},
        {"an unregistered class keeps a placeholder that writes back unchanged",
         [](OldClip& o, const TypeRecord*, const TypeRecord*, const TypeRecord* unknown) { o.floatCurves.push_back(NamedCurve("x", unknown)); },
         [](AnimationClip& c) {
             ASSERT_NE(c.GetFloatCurves()[0].classID.type, nullptr);
             EXPECT_EQ(c.GetFloatCurves()[0].classID.type->persistentTypeID, 5000);
             // The second pass goes through the current layout and the binary read, so the id 5000
             // has to survive a write from the placeholder as well as the first read.
             AnimationClip again(kMemAnimation);
             ReadClipBinary(StoreClip(c).bytes, again);
             EXPECT_EQ(again.GetFloatCurves()[0].classID.type->persistentTypeID, 5000);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldClip old;
        c.fill(old, animator, light, unknown);
        const StoredObject stored = Store(old);
        AnimationClip clip(kMemAnimation);
        // Only the checked read can take these bytes, because they follow the old layout and the
        // binary read would apply the current one to them.
        ReadClipChecked(stored.tree, stored.bytes, clip);
        EXPECT_STREQ(clip.GetName(), "Old");
        c.check(clip);
    }
}

TEST_F(AnimationClipTest, ReadingInvalidatesCurveCaches)
{
    AnimationClip source(kMemAnimation);
    FillClip(source);
    const StoredObject stored = StoreClip(source);
    for (int kind = 0; kind < 2; ++kind)
    {
        AnimationClip clip(kMemAnimation);
        // The clip already holds the same content as the bytes, so the reader can reuse the
        // existing curves. Caches filled from the old keys would then survive unless the read
        // resets them.
        FillClip(clip);
        clip.GetFloatCurves()[0].curve.Evaluate(0.5f);
        clip.GetRotationCurves()[0].curve.Evaluate(0.5f);
        // An infinite time marks a cache that holds nothing. This makes sure that Evaluate really
        // filled it, as otherwise the checks after the read would prove nothing.
        ASSERT_NE(clip.GetFloatCurves()[0].curve.GetEvaluationCache().time, std::numeric_limits<float>::infinity());
        if (kind == 0)
            ReadClipBinary(stored.bytes, clip);
        else
            ReadClipChecked(stored.tree, stored.bytes, clip);
        EXPECT_EQ(clip.GetFloatCurves()[0].curve.GetEvaluationCache().time, std::numeric_limits<float>::infinity()) << kind;
        EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetEvaluationCache().time, std::numeric_limits<float>::infinity()) << kind;
    }
}

TEST_F(AnimationClipTest, StoredEventsAreSortedStablyOnLoad)
{
    AnimationClip source(kMemAnimation);
    // Written out of order straight into the stored list (the setter would sort them).
    const std::pair<float, const char*> stored[] = {{1.5f, "Late"}, {0.5f, "First"}, {0.0f, "Start"}, {0.5f, "Second"}};
    // Two events share the time 0.5. First is stored ahead of Second and must stay ahead of it,
    // which a sort that does not keep the order of equal times could break.
    for (const auto& [time, name] : stored)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = name;
        source.GetEvents().push_back(event);
    }
    const StoredObject bytes = StoreClip(source);
    for (int kind = 0; kind < 2; ++kind)
    {
        AnimationClip clip(kMemAnimation);
        if (kind == 0)
            ReadClipBinary(bytes.bytes, clip);
        else
            ReadClipChecked(bytes.tree, bytes.bytes, clip);
        std::vector<std::string> names;
        for (const AnimationEvent& event : clip.GetEvents())
            names.emplace_back(event.functionName.c_str());
        EXPECT_EQ(names, (std::vector<std::string>{"Start", "First", "Second", "Late"})) << kind;
    }
}

TEST_F(AnimationClipTest, CorruptBlobsAreRefused)
{
    AnimationClip source(kMemAnimation);
    const StoredObject stored = StoreClip(source);
    // The offsets belong to a clip with an empty name and no curves. The blob starts at 72 with
    // the size field just before it at 68, and the delta count follows the 200 index entries: 1324
    // + 200 * 4 = 2124. The count 0x40000000 is chosen so that times 4 bytes it wraps to 0 in 32
    // bits, so a limit check done in 32 bits would let it through.
    struct Case
    {
        const char* what;
        size_t offset; // into the clip's bytes
        UInt32 value;
        const char* message;
    } cases[] = {
        {"value delta count beyond the bytes", 72 + 2124, 0x7FFFFFF0u, "m_ValueArrayDelta"},
        {"stream word count beyond the bytes", 72 + 1260, 0x40000000u, "data"},
        {"muscle clip size far beyond the bytes", 68, 0xFFFFFFF0u, "muscle clip size of 4294967280"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = stored.bytes;
        UInt32 before;
        std::memcpy(&before, bytes.data() + c.offset, 4);
        // Guards the offsets: the three fields are zero in this clip, so a layout change that
        // moves them is likely to fail here and not as a puzzling result further down.
        ASSERT_EQ(before, 0u);
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        LogRecorder log;
        AnimationClip clip(kMemAnimation);
        ReadClipBinary(bytes, clip);
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(clip.GetMuscleClip(), nullptr);
        EXPECT_FALSE(clip.HasMuscleClip());
        // A refused blob leaves no memory behind in the clip's allocator, and the clip looks as if
        // it had never had one.
        EXPECT_EQ(clip.GetClipAllocator().GetHead(), nullptr);
    }
}

TEST_F(AnimationClipTest, CorruptStreamIsDroppedAtLoad)
{
    AnimationClip source(kMemAnimation);
    FillClip(source);
    // Curve index 1 in a stream of one curve.
    source.GetMuscleClip()->m_Clip->m_StreamedClip.data[2] = 1;
    const StoredObject stored = StoreClip(source);
    LogRecorder log;
    AnimationClip clip(kMemAnimation);
    ReadClipBinary(stored.bytes, clip);
    EXPECT_EQ(log.Count("corrupt streamed curve store"), 1u);
    const quorrel::Clip& store = *clip.GetMuscleClip()->m_Clip;
    EXPECT_EQ(store.m_StreamedClip.dataSize, 0u);
    // The words are dropped but the curve count stays, because it decides where the dense and
    // constant curves begin in the output.
    EXPECT_EQ(store.m_StreamedClip.curveCount, 1u);
    quorrel::memory::ChainedAllocator scratch(kMemTempAlloc);
    quorrel::ClipMemory* memory = quorrel::CreateClipMemory(store, 4, scratch);
    quorrel::ClipOutput* output = quorrel::CreateClipOutput(store, scratch);
    quorrel::EvaluateClip(store, 0.5f, *memory, *output);
    // The streamed curve yields 0 without data, while the dense value is still found in slot 2.
    // Had the count been cleared too, the later curves would have moved down by one.
    EXPECT_EQ(output->values[0], 0.0f);
    EXPECT_FLOAT_EQ(output->values[2], 15.0f);
}
}
