/*
 * Exercises a TagManager's tag, layer and sorting-layer tables, first through direct registration
 * and then through serialized data. The fixture rebuilds the class registry for each test and owns
 * the managers the tests produce. Round trips write one manager through an adapter and read the
 * bytes into a second one, so what is checked must have come from the data or from the built-in
 * defaults. Two layout structs stand in for the writer when a test needs data of another shape,
 * and that data is read back through the same adapter.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Serializes the manager through its transfer operations, as the persistent manager does.
struct Stored
{
    // Not owned: the fixture deletes the managers it makes, so an adapter must not be used after
    // TearDown.
    TagManager* manager;
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& t)
    {
        // The branch is picked at compile time and the others are discarded, so each manager
        // method only has to accept its own transfer type. The final else takes whatever is not
        // named above, which is how CheckedRead reaches TransferCheckedRead.
        if constexpr (std::is_same_v<T, BinaryWriteTransfer>)
            manager->TransferWrite(t);
        else if constexpr (std::is_same_v<T, BinaryReadTransfer>)
            manager->TransferRead(t);
        else if constexpr (std::is_same_v<T, TypeTreeBuildTransfer>)
            manager->TransferGenerateTypeTree(t);
        else
            manager->TransferCheckedRead(t);
    }
};

// The layout of class version 1: 32 separate layer fields.
struct VersionOneLayout
{
    std::vector<core::string> tags;
    core::string layers[32];
    dynamic_array<SortingLayerEntry> sorting{kMemDynamicArray};
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& t)
    {
        // The version is set before the fields, and it is what marks this data as the old layout.
        t.SetVersion(1);
        t.Transfer(tags, "tags");
        // The field name depends on the index: slot 3 is written as "Builtin Layer 3" and slot 12
        // as "User Layer 12".
        for (int i = 0; i < 32; ++i)
            t.Transfer(layers[i], (i < 8 ? Format("Builtin Layer %d", i) : Format("User Layer %d", i)).c_str());
        t.Transfer(sorting, "m_SortingLayers");
    }
};

SortingLayerEntry Entry(const char* name, uint32_t id)
{
    SortingLayerEntry e;
    e.name = name;
    e.uniqueID = id;
    return e;
}

class TagManagerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        // Object::Produce needs initialized types. If this fails, Make is not reached, the test
        // body is skipped and TearDown finds m_Made empty.
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        m_Tags = Make();
    }
    void TearDown() override
    {
        // The table may still point at m_Tags, as after SetGameManager, so it is emptied before
        // the managers are deleted. The class data goes last, once no object is left that uses it.
        ClearGameManagerTable();
        for (TagManager* t : m_Made)
            DeleteObjectInternal(t);
        CleanupObjectClass();
    }
    TagManager* Make()
    {
        TagManager* t = static_cast<TagManager*>(Object::Produce(&ClassType::TagManager, &ClassType::TagManager, 0, kMemManager, kCreateObjectDefault));
        // Recording the pointer here hands ownership to the fixture; tests never delete what Make
        // returns.
        m_Made.push_back(t);
        return t;
    }

    TagManager* m_Tags = nullptr;
    std::vector<TagManager*> m_Made;
};
} // namespace

TEST_F(TagManagerTest, BuiltInNamesAndLookups)
{
    EXPECT_EQ(ClassType::TagManager.persistentTypeID, 78);
    EXPECT_TRUE(ClassType::TagManager.isSealed);
    EXPECT_STREQ(m_Tags->GetName(), "TagManager");
    EXPECT_TRUE(m_Tags->IsSpecialAssetClass());
    // Slot 2 is the one GetTagManager reads, as the next check shows.
    SetGameManager(2, m_Tags);
    EXPECT_EQ(GetTagManager(), m_Tags);

    // ID 4 has no tag, so the IDs run up to 7 while the map holds only 7 entries.
    const std::pair<uint32_t, const char*> tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
        {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    EXPECT_EQ(m_Tags->GetTagToString().size(), 7u);
    for (const auto& [id, name] : tags)
    {
        EXPECT_EQ(m_Tags->StringToTag(name), id);
        EXPECT_EQ(m_Tags->TagToString(id), name);
    }
    // Slots 3, 6 and 7 are built-in but unnamed, and they read back as empty strings.
    const char* const layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_Tags->LayerToString(i), layers[i]) << i;
    EXPECT_EQ(m_Tags->StringToLayer("Water"), 4);
    EXPECT_EQ(m_Tags->StringToLayer("Nowhere"), -1);

    LogCapture log;
    // Covers a far index, the first one past the end and a negative one. Each gives an empty
    // string and logs one message.
    for (int bad : {40, 32, -1})
        EXPECT_EQ(m_Tags->LayerToString(bad), "");
    EXPECT_EQ(log.Count("Layer index out of bounds"), 3u);
    m_Tags->RegisterLayer(32, "Over");
    m_Tags->RegisterLayer(-3, "Under");
    EXPECT_EQ(m_Tags->StringToLayer("Over"), -1);
    // Three failed lookups plus two refused registrations make 5. The StringToLayer miss just
    // above adds nothing to the log.
    EXPECT_EQ(log.Entries().size(), 5u);
}

TEST_F(TagManagerTest, DuplicateRegistrationsAreLoggedAndIgnored)
{
    LogCapture log;
    // Names and IDs are kept in two separate maps, and each refuses duplicates by itself. "Player"
    // keeps ID 6 in the name map, yet the free ID 20000 still gets the name "Player".
    m_Tags->RegisterTag(20000, "Player");
    m_Tags->RegisterTag(6, "Other");
    // Two empty names under different IDs cause no message, unlike other repeated names.
    m_Tags->RegisterTag(30, "");
    m_Tags->RegisterTag(31, "");
    m_Tags->RegisterLayer(4, "Water");
    m_Tags->RegisterLayer(9, "Water");
    // One message per refused map entry: one for the name "Player", one for ID 6, two for layer 4
    // because both its name and its index are taken, and one for layer 9, where only the name is.
    const std::vector<std::string> expected = {
        "Default GameObject Tag: Player already registered",
        "Default GameObject Tag for name: Other already registered",
        "Default GameObject BitMask: Water already registered",
        "Default GameObject BitMask for name: Water already registered",
        "Default GameObject BitMask: Water already registered",
    };
    // Must be fatal, because the loop below indexes the log by the size of the expected list.
    ASSERT_EQ(log.Entries().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(log.Entries()[i].message, expected[i]);
        EXPECT_EQ(log.Entries()[i].mode & kLogModeLog, kLogModeLog);
    }
    EXPECT_EQ(m_Tags->StringToTag("Player"), 6u);
    EXPECT_EQ(m_Tags->TagToString(20000), "Player");
    EXPECT_EQ(m_Tags->TagToString(6), "Player");
    EXPECT_EQ(m_Tags->LayerToString(9), "Water");
    EXPECT_EQ(m_Tags->StringToLayer("Water"), 4);
}

TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    dynamic_array<SortingLayerEntry>& layers = m_Tags->GetSortingLayers();
    layers.clear();
    layers.push_back(Entry("A", 5));
    layers.push_back(Entry("B", 9));
    // No entry is the default one, so it is inserted at the front. B moves from index 1 to index
    // 2, which is its value counted from Default.
    m_Tags->EnsureDefaultSortingLayer();
    EXPECT_EQ(layers[0].name, "Default");
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(9), 2);

    layers.clear();
    layers.push_back(Entry("A", 5));
    layers.push_back(Entry("Default", 0));
    layers.push_back(Entry("B", 9));
    // Round trip so the default index is taken from the data.
    TagManager* loaded = Make();
    Stored out{m_Tags}, in{loaded};
    ReadBytes<BinaryReadTransfer>(WriteBytes(out), in);
    // A value is the entry's index minus the index of Default, here 1: A gives 0 - 1 = -1 and B
    // gives 2 - 1 = 1. The unknown ID 77 gives 0, the same as Default.
    const struct
    {
        uint32_t id;
        int value;
    } cases[] = {{5, -1}, {0, 0}, {9, 1}, {77, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(loaded->GetSortingLayerValueFromUniqueID(c.id), c.value) << c.id;
    // The reverse lookup adds the default index back: value 1 is index 2, and -1 is index 0. Value
    // 2 would be index 3, past the end, so it falls back to ID 0.
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromValue(1), 9u);
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromValue(-1), 5u);
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromValue(2), 0u);
    // This is the smallest int, written so that the literal itself does not overflow. Adding the
    // default index leaves it negative, so it is out of range too.
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromValue(-0x7FFFFFFF - 1), 0u);
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromName("B"), 9u);
    EXPECT_EQ(loaded->GetSortingLayerUniqueIDFromName(""), 0u);
    EXPECT_TRUE(loaded->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(loaded->IsSortingLayerUniqueIDValid(5));
    EXPECT_FALSE(loaded->IsSortingLayerUniqueIDValid(6));
}

TEST_F(TagManagerTest, SerializedTagsLayersAndOldLayout)
{
    // The map starts with 7 built-in tags and grows by one each time, so the IDs come out as
    // 20000, 20001 and 20002, with the empty name in the middle.
    for (const char* t : {"A", "", "B"})
        m_Tags->RegisterTag(20000 + static_cast<uint32_t>(m_Tags->GetTagToString().size() - 7), t);
    m_Tags->RegisterLayer(8, "Ground");
    m_Tags->RegisterLayer(31, "Last");

    // Option bit 0 drops the empty tag name.
    auto tagsOf = [&](TransferInstructionFlags flags) {
        TagManager* back = Make();
        Stored out{m_Tags}, in{back};
        ReadBytes<BinaryReadTransfer>(WriteBytes(out, flags), in);
        std::vector<std::string> names;
        // Loaded tags are numbered without gaps from 20000, so the first missing ID ends the list.
        for (uint32_t id = 20000; back->GetTagToString().count(id) != 0; ++id)
            names.push_back(back->TagToString(id).c_str());
        return std::make_pair(names, back);
    };
    EXPECT_EQ(tagsOf(0).first, (std::vector<std::string>{"A", "", "B"}));
    auto [dropped, back] = tagsOf(1);
    // IDs follow the position in the stored list, so with the empty name dropped "B" moves from
    // 20002 to 20001.
    EXPECT_EQ(dropped, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(back->LayerToString(8), "Ground");
    EXPECT_EQ(back->StringToLayer("Last"), 31);
    EXPECT_EQ(back->LayerToString(4), "Water");

    // Checked read of version 2 data, and of the version 1 layout with separate layer fields.
    Stored current{m_Tags};
    StoredObject stored = Store(current);
    TagManager* checked = Make();
    Stored into{checked};
    CheckedRead(stored.tree, stored.bytes, into);
    EXPECT_EQ(checked->StringToLayer("Ground"), 8);
    EXPECT_EQ(checked->TagToString(20002), "B");

    VersionOneLayout old;
    old.tags.push_back("Enemy");
    // Slot 3 is a built-in layer, so its stored name must be ignored, while slot 12 is a user
    // layer and must be taken.
    old.layers[3] = "NotTaken";
    old.layers[12] = "Trees";
    old.sorting.push_back(Entry("Back", 3));
    StoredObject oldStored = Store(old);
    TagManager* fromOld = Make();
    Stored target{fromOld};
    CheckedRead(oldStored.tree, oldStored.bytes, target);
    EXPECT_EQ(fromOld->TagToString(20000), "Enemy");
    EXPECT_EQ(fromOld->LayerToString(12), "Trees");
    EXPECT_EQ(fromOld->LayerToString(3), "");
    EXPECT_EQ(fromOld->StringToLayer("Trees"), 12);
    // No default entry in the data: one is put first.
    ASSERT_EQ(fromOld->GetSortingLayers().size(), 2u);
    EXPECT_EQ(fromOld->GetSortingLayers()[0].name, "Default");
    // The inserted Default sits at index 0 and "Back" at index 1, so its value is 1.
    EXPECT_EQ(fromOld->GetSortingLayerValueFromUniqueID(3), 1);
}

namespace
{
// Version 2 data whose "layers" list is shorter or longer than 32.
struct AnyLengthLayout
{
    std::vector<core::string> tags;
    std::vector<core::string> layers;
    dynamic_array<SortingLayerEntry> sorting{kMemDynamicArray};
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(tags, "tags");
        // A vector carries its own length into the data, so the reader cannot count on 32 entries.
        t.Transfer(layers, "layers");
        t.Transfer(sorting, "m_SortingLayers");
    }
};
} // namespace

TEST_F(TagManagerTest, LayerListsOfAnyLength)
{
    // The lengths cover an empty list, one that ends inside the built-in layers, one that just
    // reaches user layer 8, and one that runs past the last slot, 31.
    for (size_t count : {0u, 3u, 9u, 40u})
    {
        AnyLengthLayout data;
        for (size_t i = 0; i < count; ++i)
            data.layers.push_back(core::string(Format("L%zu", i).c_str()));
        TagManager* back = Make();
        Stored in{back};
        ReadBytes<BinaryReadTransfer>(WriteBytes(data), in);
        EXPECT_EQ(back->LayerToString(4), "Water") << count; // built-in layers never come from data
        EXPECT_EQ(back->LayerToString(8), count > 8 ? "L8" : "") << count;
        EXPECT_EQ(back->LayerToString(31), count > 31 ? "L31" : "") << count;
        // "L35" is in the data only when count is 40, and there it is dropped because index 35 has
        // no slot.
        EXPECT_EQ(back->StringToLayer("L35"), -1) << count;
        // The data has no sorting layers, so the one entry is the default that loading adds.
        EXPECT_EQ(back->GetSortingLayers().size(), 1u);
    }
}
