/*
 * Checks how game objects, components and behaviours are stored: the exact bytes, the type tree,
 * two older layouts and the remapping of references. Objects are wrapped in Via and passed to the
 * write, read and store helpers, while expected images are put together by hand from Append32 and
 * AppendReference. References are stored as instance ids, so the objects they name must stay alive
 * until the read that resolves them; the fixture keeps them until TearDown.
 */
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include <type_traits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

using namespace ObjectModelTest;

namespace
{
struct GameObjectTypeName
{
    static constexpr const char* kTypeName = "GameObject";
};
using Via = ObjectTransferVia<GameObjectTypeName>;

// The stored layout of class versions 3 and 4: components as (int, reference) pairs.
struct LegacyGameObject
{
    // Set before storing, because Transfer passes it on as the version of the written data.
    int version = 4;
    std::vector<std::pair<SInt32, PPtr<Component>>> components;
    // Stays false in the stored data, so an object that reads back as active got that from the
    // reader's version rule.
    bool active = false;
    static const char* GetTypeString() { return "GameObject"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(components, "m_Component");
        // Layer, name and tag are locals with fixed values, so this struct serves for writing;
        // values read into them would be lost.
        UInt32 layer = 4;
        t.Transfer(layer, "m_Layer");
        core::string name("old");
        t.Transfer(name, "m_Name");
        UInt16 tag = 0;
        t.Transfer(tag, "m_Tag");
        t.Transfer(active, "m_IsActive");
    }
};

// Appends the lowest byte first whatever the host's byte order: 9 becomes 9, 0, 0, 0.
void Append32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A reference in no-file mode: the id, then 8 zero bytes.
void AppendReference(std::vector<uint8_t>& b, int32_t id)
{
    // The cast keeps the bit pattern, so negative instance ids are written unchanged. With the two
    // zero words a reference takes 12 bytes.
    Append32(b, static_cast<uint32_t>(id));
    Append32(b, 0);
    Append32(b, 0);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GameObjectSerializeTest : public ObjectModelFixture
{
};

class Remap : public GenerateIDFunctor
{
public:
    // Notes each id it is asked about with its flags, then swaps from for to and returns other ids
    // untouched. The length of seen is therefore the number of references visited.
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        seen.push_back({id, static_cast<int>(flags)});
        return id == from ? to : id;
    }
    int32_t from = 0, to = 0;
    std::vector<std::pair<int32_t, int>> seen;
};
} // namespace

TEST_F(GameObjectSerializeTest, BinaryImageAndRoundTrip)
{
    GameObject* go = MakeGameObject("Hero", false);
    RecordingComponent* c = AddRecording(*go, "c");
    go->SetLayer(9);
    go->SetTagInternal(5);
    go->SetSelfActiveInternal(true);

    Via out{go};
    std::vector<uint8_t> expected;
    // Component count, then the transform, which MakeGameObject adds first, then the recording
    // component.
    Append32(expected, 2);
    AppendReference(expected, go->GetComponentPtrAtIndex(0)->GetInstanceID());
    AppendReference(expected, c->GetInstanceID());
    Append32(expected, 9);
    // Length of the name. Its four characters are followed directly by the tag, with no fill bytes
    // between.
    Append32(expected, 4);
    for (char ch : std::string("Hero"))
        expected.push_back(static_cast<uint8_t>(ch));
    // The tag as two bytes, low byte first, and then one byte for the active flag.
    expected.push_back(5);
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(WriteBytes(out), expected);

    // Without the component array under option bit 14.
    std::vector<uint8_t> skipped(expected.begin() + 28, expected.end());
    // The 28 bytes dropped are the count (4) and two references of 12 bytes each.
    EXPECT_EQ(WriteBytes(out, kTransferCloneSkipComponents), skipped);

    GameObject* back = Make<GameObject>(ClassType::GameObject);
    Via in{back};
    // The references resolve to the components still alive on the first object, hence the
    // comparison with c itself below. The returned size shows that the whole image was consumed.
    EXPECT_EQ(ReadBytes<BinaryReadTransfer>(expected, in), expected.size());
    EXPECT_STREQ(back->GetName(), "Hero");
    EXPECT_EQ(back->GetLayer(), 9u);
    EXPECT_EQ(back->GetTag(), 5);
    EXPECT_TRUE(back->IsSelfActive());
    ASSERT_EQ(back->GetComponentCount(), 2);
    EXPECT_EQ(back->GetComponentPtrAtIndex(1), c);
    EXPECT_EQ(back->GetComponentPairAtIndex(1).typeIndex, ClassType::MeshFilter.runtimeTypeIndex);

    // A reference that resolves to something other than a component reads as missing.
    std::vector<uint8_t> foreign = expected;
    const int32_t goID = go->GetInstanceID();
    // Offset 16 is the id of the second reference: 4 bytes of count plus 12 for the first. The
    // game object's own id is used because it resolves to a live object that is no component.
    std::memcpy(&foreign[16], &goID, 4);
    GameObject* odd = Make<GameObject>(ClassType::GameObject);
    Via oddIn{odd};
    ReadBytes<BinaryReadTransfer>(foreign, oddIn);
    EXPECT_EQ(odd->GetComponentPtrAtIndex(1), nullptr);
    EXPECT_EQ(odd->GetComponentPairAtIndex(1).typeIndex, ComponentPair::kMissingTypeIndex);
}

TEST_F(GameObjectSerializeTest, TypeTreeFieldsAndLegacyComponentPairs)
{
    GameObject* go = MakeGameObject("Tree", false);
    Via out{go};
    StoredObject stored = Store(out);
    TypeTreeCursor root = stored.tree.Root();
    EXPECT_EQ(root.GetNode().m_Version, 5);
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {{"m_Component", "vector"}, {"m_Layer", "unsigned int"}, {"m_Name", "string"}, {"m_Tag", "UInt16"}, {"m_IsActive", "bool"}};
    TypeTreeCursor child = root.Children();
    for (const auto& f : fields)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.Name(), f.name);
        EXPECT_STREQ(child.Type(), f.type);
        child = child.Next();
    }
    // No sibling is left after the five listed, so an added field would fail here.
    EXPECT_TRUE(child.IsNull());
    // Masking with 65 requires both of its bits, 64 and 1, and lets other flags pass.
    EXPECT_EQ(root.FindChild("m_Component").GetNode().m_MetaFlag & 65u, 65u);
    TypeTreeCursor element = root.FindChild("m_Component").Children().Children().Next(); // Array: size, data
    EXPECT_STREQ(element.Type(), "ComponentPair");
    EXPECT_STREQ(element.Children().Name(), "component");
    EXPECT_STREQ(element.Children().Type(), "PPtr<Component>");

    // Version 4 pairs: "first" ignored, unresolvable references dropped.
    RecordingComponent* c = Make<RecordingComponent>(ClassType::MeshFilter);
    for (int version : {4, 3})
    {
        LegacyGameObject legacy;
        legacy.version = version;
        // Id 424242 names no live object, so one of the two pairs must vanish and a count of 1
        // remains.
        legacy.components = {{7, PPtr<Component>(c->GetInstanceID())}, {8, PPtr<Component>(424242)}};
        StoredObject old = Store(legacy);
        GameObject* back = Make<GameObject>(ClassType::GameObject);
        // Must be set before the read, since the version 3 rule for the active flag applies to
        // persistent objects.
        back->SetIsPersistent(true);
        Via in{back};
        CheckedRead(old.tree, old.bytes, in);
        ASSERT_EQ(back->GetComponentCount(), 1) << version;
        EXPECT_EQ(back->GetComponentPtrAtIndex(0), c);
        EXPECT_STREQ(back->GetName(), "old");
        EXPECT_EQ(back->GetLayer(), 4u);
        // The stored flag is false both times: version 4 keeps it, version 3 overrides it.
        EXPECT_EQ(back->IsSelfActive(), version == 3) << "persistent objects of version 3 read as switched on";
    }
}

TEST_F(GameObjectSerializeTest, ComponentAndBehaviourFieldsAndRemapping)
{
    GameObject* go = MakeGameObject("go");
    RecordingBehaviour* b = AddBehaviour(*go, "b");
    // Writes the field alone, without the behaviour joining or leaving the update list.
    b->SetEnabledRaw(false);
    Via out{b};
    std::vector<uint8_t> expected;
    AppendReference(expected, go->GetInstanceID());
    // The enabled byte and three bytes of padding, which bring the image to 16 bytes.
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(WriteBytes(out), expected);
    std::vector<uint8_t> noOwner = {0, 0, 0, 0};
    EXPECT_EQ(WriteBytes(out, kTransferCloneSkipComponents), noOwner);

    StoredObject stored = Store(out);
    EXPECT_STREQ(stored.tree.Root().Children().Name(), "m_GameObject");
    EXPECT_STREQ(stored.tree.Root().Children().Type(), "PPtr<GameObject>");
    EXPECT_STREQ(stored.tree.Root().Children().Next().Name(), "m_Enabled");
    EXPECT_STREQ(stored.tree.Root().Children().Next().Type(), "UInt8");

    RecordingBehaviour* back = Make<RecordingBehaviour>(ClassType::Light);
    Via in{back};
    // Byte 12 is the enabled flag, directly behind the 12-byte owner reference.
    expected[12] = 1;
    ReadBytes<BinaryReadTransfer>(expected, in);
    EXPECT_EQ(back->GetGameObject(), go);
    EXPECT_TRUE(back->GetEnabled());

    // Remapping visits the owner reference and every component reference, with meta flags 65.
    GameObject* other = MakeGameObject("other");
    Remap remap;
    remap.from = go->GetInstanceID();
    remap.to = other->GetInstanceID();
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&remap);
    b->TransferRemapPPtr(transfer);
    EXPECT_EQ(b->GetGameObject(), other);
    // One visit: the owner is the behaviour's single reference.
    ASSERT_EQ(remap.seen.size(), 1u);
    EXPECT_EQ(remap.seen[0].second & 65, 65);

    // The functor is reused, so its record has to be emptied before the next count.
    remap.seen.clear();
    remap.from = b->GetInstanceID();
    remap.to = 0;
    go->TransferRemapPPtr(transfer);
    // The transform and the behaviour. The game object still lists the behaviour, because the
    // remap above changed only the behaviour's own owner reference.
    EXPECT_EQ(remap.seen.size(), 2u);
    // Mapping to 0 clears the reference but keeps its place in the list, with the type marked as
    // missing.
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), nullptr);
    EXPECT_EQ(go->GetComponentPairAtIndex(1).typeIndex, ComponentPair::kMissingTypeIndex);
}
