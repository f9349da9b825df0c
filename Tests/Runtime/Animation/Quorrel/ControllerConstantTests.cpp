// The controller constant's records: type-tree names and versions, the renamed and older stored
// fields a checked read converts, the blend-tree node's data records in each transfer kind, and
// the load-time check that refuses indices the evaluation could not follow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Tests/Runtime/Animation/Quorrel/QuorrelBlobTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace controller_constant_tests
{
using namespace quorrel;
using namespace quorrel_test;

// Pairs a type tree with the bytes written from the same record, which are the two inputs the
// tests hand to ReadChecked.
struct StoredForm
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

/// Writes a record and stamps every node of type typeName with version (the root when null).
template<class T>
StoredForm Store(T& record, memory::Allocator& allocator, const char* typeName = nullptr, int version = -1)
{
    StoredForm form;
    form.tree = BuildTree(record);
    // The default version of -1 ends this loop before its first step, so the tree keeps the
    // versions BuildTree gave it. With a null typeName only node 0, the root, is stamped.
    for (size_t i = 0; version >= 0 && i < form.tree.GetNodeCount(); ++i)
    {
        const char* type = form.tree.GetString(form.tree.NodeAt(i).m_TypeStrOffset);
        if (typeName == nullptr ? i == 0 : std::strcmp(type, typeName) == 0)
            form.tree.NodeAt(i).m_Version = static_cast<int16_t>(version);
    }
    // The version goes into the tree alone. Two forms stored from equal records with different
    // versions therefore differ in what the tree claims, which lets a test isolate the effect of
    // the version.
    form.bytes = WriteStream(record, &allocator);
    return form;
}

/// Index of the first node named name (-1 when none).
int FindNamed(const TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(tree.GetString(tree.NodeAt(i).m_NameStrOffset), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// A negative node gives an empty string, so a failed FindNamed shows up as a type mismatch in the
// caller's expectation and not as an index outside the tree.
std::string TypeOf(const TypeTree& tree, int node)
{
    return node < 0 ? std::string() : std::string(tree.GetString(tree.NodeAt(node).m_TypeStrOffset));
}

// Builds the pointer array first and then a separate record for every slot, so callers can
// dereference any entry below count straight away. Array and records come from the same allocator
// and must not be used after it is gone.
template<class T>
OffsetPtr<T>* MakeRecords(memory::Allocator& allocator, UInt32 count)
{
    OffsetPtr<T>* records = AllocateBlobElements<OffsetPtr<T>>(&allocator, count);
    for (UInt32 i = 0; i < count; ++i)
        records[i].Set(AllocateBlobRecord<T>(&allocator));
    return records;
}

TEST(ControllerConstant, TypeTreeNamesTypesAndVersions)
{
    ControllerConstant constant;
    // A default controller is enough here: the names looked up below include fields of nested
    // element types, such as m_ClipID, although no array has been filled.
    const TypeTree tree = BuildTree(constant);
    struct Case
    {
        const char* name;
        const char* type;
    };
    // FindNamed returns the first node with a name, so where several types share a field name this
    // checks the first occurrence in tree order.
    for (Case c : {Case{"(int&)m_LayerBlendingMode", "int"}, Case{"m_InterruptionSource", "int"}, Case{"m_LayerArray", "vector"},
                   Case{"m_BodyMask", "HumanPoseMask"}, Case{"m_SkeletonMask", "OffsetPtr"}, Case{"m_Values", "OffsetPtr"},
                   Case{"m_BlendTreeConstantArray", "vector"}, Case{"m_Blend2dData", "OffsetPtr"}, Case{"m_ClipID", "unsigned int"},
                   Case{"m_MotionSetCount", "unsigned int"}, Case{"m_IsEntry", "bool"}, Case{"m_EventThreshold", "float"}})
    {
        EXPECT_EQ(TypeOf(tree, FindNamed(tree, c.name)), c.type) << c.name;
    }
    // The blending mode is stored under its name with the cast. The plain name must be absent,
    // because a checked read does not match it, as RenamedFieldsOfOlderData shows.
    EXPECT_EQ(FindNamed(tree, "m_LayerBlendingMode"), -1);
    // Element types of the arrays that hold scalars and vectors.
    const int indices = FindNamed(tree, "m_BlendTreeConstantIndexArray");
    // Stops the test when the field is missing. Otherwise -1 + 3 would quietly inspect node 2,
    // which has nothing to do with this array.
    ASSERT_GE(indices, 0);
    // The element's node lies three places after the vector's own node, so the offset skips the
    // container's bookkeeping nodes and lands on the element type.
    EXPECT_EQ(TypeOf(tree, indices + 3), "int");
    const int positions = FindNamed(tree, "m_ChildPositionArray");
    ASSERT_GE(positions, 0);
    EXPECT_EQ(TypeOf(tree, positions + 3), "Vector2f");
    // Masking leaves a single bit to compare, so other flags on the element node can change
    // without failing this line.
    EXPECT_EQ(tree.NodeAt(positions + 3).m_MetaFlag & 0x200000u, 0x200000u);
    // Zero matches neither expected version, so a type that is missing from the tree fails the two
    // checks after the loop. If a type occurs several times, the last node found decides.
    int nodeVersion = 0, stateVersion = 0;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const std::string type = TypeOf(tree, static_cast<int>(i));
        if (type == "BlendTreeNodeConstant")
            nodeVersion = tree.NodeAt(i).m_Version;
        if (type == "StateConstant")
            stateVersion = tree.NodeAt(i).m_Version;
    }
    EXPECT_EQ(nodeVersion, 2);
    EXPECT_EQ(stateVersion, 3);
}

// ---- renamed and older stored fields ----

struct StoredLayerMode
{
    // Differs from the 0 a layer holds when the field is not matched, so the test can tell a
    // converted value from an untouched one.
    SInt32 m_Mode = 1;
    // The field name is data here, which lets one record type be stored under both spellings.
    const char* m_Name = "m_LayerBlendingMode";
    // Reports the name of the type that will read it, so the stored tree passes for a
    // LayerConstant with a single field.
    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, m_Name);
    }
};

// Stores layers under the older array name m_HumanLayerArray. The controller that reads them must
// end up with the entries in m_LayerArray and their number in m_LayerCount.
struct StoredHumanLayers
{
    UInt32 m_Count = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_Layers;
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_Layers, m_Count, "m_HumanLayerArray", transfer);
    }
};

// A state whose path identifier is stored as m_ID. The value 77 must arrive in m_PathID.
struct StoredStatePathID
{
    UInt32 m_ID = 77;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
    }
};

TEST(ControllerConstant, RenamedFieldsOfOlderData)
{
    // Runs ahead of the reads below, which depend on older field names being mapped to the current
    // ones.
    RegisterControllerConstantNameConversions();
    memory::ChainedAllocator arena(kMemAnimation);
    for (const char* name : {"m_LayerBlendingMode", "(int&)m_LayerBlendingMode"})
    {
        StoredLayerMode stored;
        stored.m_Name = name;
        const StoredForm form = Store(stored, arena);
        LayerConstant layer;
        // Stored with the cast in its name, the mode arrives as 1. Stored as plain
        // m_LayerBlendingMode it is ignored and the layer keeps 0.
        ReadChecked(form.tree, form.bytes, layer, &arena);
        // Only the exact stored name with its cast matches.
        EXPECT_EQ(layer.m_LayerBlendingMode, std::strcmp(name, "m_LayerBlendingMode") == 0 ? 0 : 1) << name;
        // The stored form has no such field, so the value comes from the layer's own default and
        // must survive the read.
        EXPECT_TRUE(layer.m_IKPass) << name;
    }

    StoredHumanLayers humans;
    humans.m_Count = 2;
    humans.m_Layers.Set(MakeRecords<LayerConstant>(arena, 2));
    // Entry 1 is changed and entry 0 keeps its defaults, so the later checks on entry 1 prove that
    // the contents and the order of the array survive the rename.
    humans.m_Layers[1]->m_DefaultWeight = 0.5f;
    humans.m_Layers[1]->m_StateMachineIndex = 3;
    const StoredForm layers = Store(humans, arena);
    ControllerConstant constant;
    ReadChecked(layers.tree, layers.bytes, constant, &arena);
    // An assertion and not an expectation, since the next lines dereference entry 1.
    ASSERT_EQ(constant.m_LayerCount, 2u);
    EXPECT_EQ(constant.m_LayerArray[1]->m_DefaultWeight, 0.5f);
    EXPECT_EQ(constant.m_LayerArray[1]->m_StateMachineIndex, 3u);
    EXPECT_TRUE(constant.m_Values.IsNull()); // absent in the stored data: stays null
    EXPECT_TRUE(constant.m_DefaultValues.IsNull());

    StoredStatePathID path;
    const StoredForm pathForm = Store(path, arena);
    StateConstant state;
    ReadChecked(pathForm.tree, pathForm.bytes, state, &arena);
    EXPECT_EQ(state.m_PathID, 77u);
}

// ---- blend-tree nodes ----

/// A node as stored before the per-type data records: thresholds in the node itself.
struct StoredNodeVersion1
{
    UInt32 m_ThresholdCount = 0;
    OffsetPtr<float> m_Thresholds;
    UInt32 m_ClipID = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The thresholds sit directly in the node here. A converting read has to create the 1D
        // data record and move the count and the values into it.
        TransferBlobArray(m_Thresholds, m_ThresholdCount, "m_ChildThresholdArray", transfer);
        transfer.Transfer(m_ClipID, "m_ClipID");
    }
};

TEST(BlendTreeConstant, NodeDataRecordsInEachTransferKind)
{
    memory::ChainedAllocator arena(kMemAnimation);
    BlendTreeNodeConstant fresh;
    // A node without a clip is not a leaf. Giving it clip 3 below is what makes the node that is
    // read back report itself as one.
    EXPECT_FALSE(fresh.IsLeaf());
    EXPECT_EQ(fresh.m_ChildCount, 0u);

    // A written node with null data reads back with three present, empty records.
    BlendTreeNodeConstant leaf;
    leaf.m_ClipID = 3;
    leaf.m_Duration = 2.0f;
    leaf.m_Mirror = true;
    // Writing gets its own arena, which keeps whatever it allocates apart from the records the
    // read creates.
    memory::ChainedAllocator writeArena(kMemAnimation);
    const std::vector<uint8_t> bytes = WriteStream(leaf, &writeArena);
    BlendTreeNodeConstant read;
    ReadStream(bytes, read, &arena);
    EXPECT_TRUE(read.IsLeaf());
    EXPECT_EQ(read.m_ChildCount, 0u);
    EXPECT_EQ(read.m_Duration, 2.0f);
    EXPECT_TRUE(read.m_Mirror);
    // These three stop the test before the counts and the flag behind the pointers are read.
    ASSERT_FALSE(read.m_Blend1dData.IsNull());
    ASSERT_FALSE(read.m_Blend2dData.IsNull());
    ASSERT_FALSE(read.m_BlendDirectData.IsNull());
    EXPECT_EQ(read.m_Blend1dData->m_ChildThresholdCount, 0u);
    EXPECT_EQ(read.m_Blend2dData->m_ChildNeighborListCount, 0u);
    EXPECT_FALSE(read.m_BlendDirectData->m_NormalizedBlendValues);
    // The stream is the one a node with empty records writes.
    EXPECT_EQ(WriteStream(read, &arena), bytes);

    struct Case
    {
        int version;
        bool thresholdsConverted;
    };
    // Both cases store the same fields and values and differ only in the version on the root node.
    // Version 1 turns the thresholds into 1D data, while version 2 leaves that record null, so the
    // version triggers the conversion and not the presence of the old field.
    for (Case c : {Case{1, true}, Case{2, false}})
    {
        StoredNodeVersion1 stored;
        stored.m_ThresholdCount = 3;
        float* thresholds = AllocateBlobElements<float>(&arena, 3);
        // Entry 0 is left as allocated, and the check further down expects it to read back as 0.0.
        thresholds[1] = 0.5f;
        thresholds[2] = 1.0f;
        stored.m_Thresholds.Set(thresholds);
        const StoredForm form = Store(stored, arena, nullptr, c.version);
        BlendTreeNodeConstant node;
        ReadChecked(form.tree, form.bytes, node, &arena);
        // The stored form lacks the direct and 2D data: a checked read leaves them null.
        EXPECT_TRUE(node.m_Blend2dData.IsNull()) << c.version;
        EXPECT_TRUE(node.m_BlendDirectData.IsNull()) << c.version;
        // Version 1 expects a present record and version 2 a null one. A mismatch ends the test
        // before the threshold checks follow the pointer.
        ASSERT_EQ(node.m_Blend1dData.IsNull(), !c.thresholdsConverted) << c.version;
        if (c.thresholdsConverted)
        {
            ASSERT_EQ(node.m_Blend1dData->m_ChildThresholdCount, 3u);
            EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[0], 0.0f);
            EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
            EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[2], 1.0f);
        }
    }
}

// ---- states ----

BlendTreeConstant* MakeLeafTree(memory::Allocator& allocator, std::initializer_list<UInt32> clips)
{
    // Makes one node per clip in list order, with no links between them. {9, 8, 7} gives nodes 0,
    // 1 and 2 with those clips. A caller that needs a parent adds the child indices itself, as
    // MakeCheckedController does for node 0.
    BlendTreeConstant* tree = AllocateBlobRecord<BlendTreeConstant>(&allocator);
    tree->m_NodeCount = static_cast<UInt32>(clips.size());
    tree->m_NodeArray.Set(MakeRecords<BlendTreeNodeConstant>(allocator, tree->m_NodeCount));
    UInt32 i = 0;
    for (UInt32 clip : clips)
        tree->m_NodeArray[i++]->m_ClipID = clip;
    return tree;
}

/// A state of stored version 2 with the leaf list of that version.
struct StoredStateVersion2
{
    UInt32 m_IndexCount = 0;
    OffsetPtr<SInt32> m_Indices;
    UInt32 m_TreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_Trees;
    // Leaf entries run parallel to the motion sets: their number has to equal m_IndexCount, or the
    // read logs an error.
    UInt32 m_LeafCount = 0;
    OffsetPtr<LeafInfoConstant> m_Leaves;
    float m_CycleOffset = 0.25f;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(m_Indices, m_IndexCount, "m_BlendTreeConstantIndexArray", transfer);
        TransferBlobArray(m_Trees, m_TreeCount, "m_BlendTreeConstantArray", transfer);
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        TransferBlobArray(m_Leaves, m_LeafCount, "m_LeafInfoArray", transfer);
    }
};

TEST(StateConstant, OlderVersionsConvertCycleOffsetAndLeafClips)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // Version 1 drops the stored cycle offset and the state reads 0.0, while versions 2 and 3 keep
    // 0.25. The speed must come through unchanged in every version.
    for (int version : {1, 2, 3})
    {
        StateConstant stored;
        stored.m_CycleOffset = 0.25f;
        const StoredForm form = Store(stored, arena, "StateConstant", version);
        StateConstant read;
        ReadChecked(form.tree, form.bytes, read, &arena);
        EXPECT_EQ(read.m_CycleOffset, version == 1 ? 0.0f : 0.25f) << version;
        EXPECT_EQ(read.m_Speed, 1.0f) << version;
    }

    StoredStateVersion2 stored;
    stored.m_IndexCount = 1;
    stored.m_Indices.Set(AllocateBlobElements<SInt32>(&arena, 1));
    stored.m_TreeCount = 1;
    stored.m_Trees.Set(AllocateBlobElements<OffsetPtr<BlendTreeConstant>>(&arena, 1));
    // The clips are in a different order from the identifier list {7, 9} below, so the result
    // shows that a leaf is matched by value and not by its position in the tree.
    stored.m_Trees[0].Set(MakeLeafTree(arena, {9, 8, 7}));
    stored.m_LeafCount = 1;
    stored.m_Leaves.Set(AllocateBlobElements<LeafInfoConstant>(&arena, 1));
    stored.m_Leaves[0].m_IDCount = 2;
    UInt32* ids = AllocateBlobElements<UInt32>(&arena, 2);
    ids[0] = 7;
    ids[1] = 9;
    stored.m_Leaves[0].m_IDArray.Set(ids);
    // A matched clip becomes this offset plus its position in the identifier list: 7 is at
    // position 0 and gives 4 + 0 = 4, 9 is at position 1 and gives 4 + 1 = 5. Clip 8 is not listed
    // and stays 8.
    stored.m_Leaves[0].m_IndexOffset = 4;
    const StoredForm form = Store(stored, arena, nullptr, 2);
    StateConstant read;
    ReadChecked(form.tree, form.bytes, read, &arena);
    ASSERT_EQ(read.m_BlendTreeCount, 1u);
    const BlendTreeConstant& tree = *read.m_BlendTreeConstantArray[0];
    EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, 5u); // 9 at position 1 of offset 4
    EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 8u); // matches nothing
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 4u);
    EXPECT_EQ(read.m_CycleOffset, 0.25f);
}

TEST(StateConstant, LeafListOfAnotherLengthRefusesTheController)
{
    memory::ChainedAllocator arena(kMemAnimation);
    // With one motion set, one leaf entry is consistent and must log nothing, while two entries
    // must log the mismatch exactly once.
    for (UInt32 leafCount : {1u, 2u})
    {
        StoredStateVersion2 state;
        state.m_IndexCount = 1;
        state.m_Indices.Set(AllocateBlobElements<SInt32>(&arena, 1));
        state.m_LeafCount = leafCount;
        // The leaf entries are left as allocated and the state has no blend trees, because the
        // comparison under test concerns the two counts alone.
        state.m_Leaves.Set(AllocateBlobElements<LeafInfoConstant>(&arena, leafCount));
        const StoredForm form = Store(state, arena, nullptr, 2);
        // Created inside the loop and ahead of the read, so the count below belongs to the current
        // case.
        LogCapture log;
        StateConstant read;
        ReadChecked(form.tree, form.bytes, read, &arena);
        EXPECT_EQ(log.CountContaining("a state lists 2 leaf entries for 1 motion sets"), leafCount == 2 ? 1u : 0u);
    }
}

// ---- the load-time check ----

/// One state machine of three states (the second a two-leaf blend tree), a selector, one layer.
ControllerConstant* MakeCheckedController(memory::Allocator& allocator)
{
    // Everything built here must pass CheckControllerConstant unchanged. The cases of the test
    // below spoil this controller, so a new rule in the check may require a matching addition
    // here.
    ControllerConstant* constant = AllocateBlobRecord<ControllerConstant>(&allocator);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(MakeRecords<StateMachineConstant>(allocator, 1));
    StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    // Matches the single blend-tree index of state 1. The check refuses a state that lists more
    // motion sets than its machine has.
    machine.m_MotionSetCount = 1;
    machine.m_StateConstantCount = 3;
    machine.m_StateConstantArray.Set(MakeRecords<StateConstant>(allocator, 3));
    machine.m_SelectorStateConstantCount = 1;
    machine.m_SelectorStateConstantArray.Set(MakeRecords<SelectorStateConstant>(allocator, 1));
    StateConstant& state = *machine.m_StateConstantArray[1];
    state.m_BlendTreeConstantIndexCount = 1;
    state.m_BlendTreeConstantIndexArray.Set(AllocateBlobElements<SInt32>(&allocator, 1));
    state.m_BlendTreeCount = 1;
    state.m_BlendTreeConstantArray.Set(AllocateBlobElements<OffsetPtr<BlendTreeConstant>>(&allocator, 1));
    // Node 0 has no clip and serves as the parent; nodes 1 and 2 are leaves playing clips 0 and 1.
    BlendTreeConstant* tree = MakeLeafTree(allocator, {kNoClip, 0, 1});
    BlendTreeNodeConstant& root = *tree->m_NodeArray[0];
    root.m_ChildCount = 2;
    UInt32* children = AllocateBlobElements<UInt32>(&allocator, 2);
    // Children lie after their parent and inside the array of three nodes. The cases below show
    // both limits: child 3 is past the end, and child 0 would make the root its own child.
    children[0] = 1;
    children[1] = 2;
    root.m_ChildIndices.Set(children);
    state.m_BlendTreeConstantArray[0].Set(tree);
    state.m_TransitionConstantCount = 1;
    state.m_TransitionConstantArray.Set(MakeRecords<TransitionConstant>(allocator, 1));
    // Destinations from 30000 on name selectors, counted from that base. 30000 is selector 0,
    // which exists, 30001 is selector 1 of 1 and is refused, and a small number such as 3 is taken
    // as a state.
    state.m_TransitionConstantArray[0]->m_DestinationState = 30000;
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(MakeRecords<LayerConstant>(allocator, 1));
    constant->m_Values.Set(AllocateBlobRecord<ValueArrayConstant>(&allocator));
    // One parameter in all. The parameter case raises its m_Index to 1 and expects the check to
    // refuse it.
    constant->m_Values->m_ValueCount = 1;
    constant->m_Values->m_ValueArray.Set(AllocateBlobElements<ValueConstant>(&allocator, 1));
    constant->m_Values->m_ValueArray[0] = {0x1234, kFloatType, 0};
    return constant;
}

TEST(ControllerConstant, CheckRefusesIndicesBeyondTheirArrays)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // on the controller passed to them.
        void (*corrupt)(ControllerConstant&);
        const char* reason;
    };
    // Most bad indices equal the length of their array, the smallest value that must fail, as in
    // state 3 of 3. The motion-set case also clears m_LayerCount: with no motion sets, layer 0
    // would itself point past the end and could be reported in place of the state.
    const Case cases[] = {
        {"well formed", [](ControllerConstant&) {}, ""},
        {"layer machine", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }, "layer 0 runs state machine 1 of 1"},
        {"motion set", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; }, "layer 0 plays motion set 1 of 1"},
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 3; }, "state machine 0 starts in state 3 of 3"},
        {"destination state",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_TransitionConstantArray[0]->m_DestinationState = 3; },
         "state machine 0 names state 3 of 3"},
        {"destination selector",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_TransitionConstantArray[0]->m_DestinationState = 30001; },
         "state machine 0 names selector 1 of 1"},
        {"blend tree index", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 1; },
         "state 1 of state machine 0 names blend tree 1 of 1"},
        {"child index",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 3; },
         "blend-tree node 0 names child 3 of 3 nodes"},
        {"child before parent",
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[0] = 0; },
         "blend-tree node 0 names child 0 of 3 nodes"},
        {"parameter index", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 1; }, "parameter 0 of type 1 has index 1 beyond its values"},
        {"motion sets of a state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_MotionSetCount = 0; c.m_LayerCount = 0; },
         "state 1 of state machine 0 lists 1 motion sets of 0"},
        {"missing state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[2].Set(nullptr); }, "m_StateConstantArray entry 2 is missing"},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator arena(kMemAnimation);
        // Built afresh for every case, so damage done by one entry cannot reach the next.
        ControllerConstant* constant = MakeCheckedController(arena);
        c.corrupt(*constant);
        core::string reason;
        // An empty expected reason marks the case that must pass. The exact text comparison below
        // also requires the reason to stay empty on success, and confirms that a refusal came from
        // the intended rule and not from another one.
        EXPECT_EQ(CheckControllerConstant(*constant, reason), c.reason[0] == '\0') << c.what;
        EXPECT_STREQ(reason.c_str(), c.reason) << c.what;
    }
}
} // namespace controller_constant_tests
