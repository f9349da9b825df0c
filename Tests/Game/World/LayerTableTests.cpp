// The layer table over a scripted name-to-layer table: the entries and the two masks, an unknown
// name standing for layer 31, the mask arithmetic and the containment test.
#include <map>
#include <string>

#include "Game/World/LayerTable.h"
#include "Tests/Game/GameTestSupport.h"

namespace
{
using Brelloq::LayerTable;

int32_t Bits(std::initializer_list<int32_t> layers)
{
    uint32_t mask = 0;
    for (int32_t layer : layers)
        mask |= 1u << layer;
    return static_cast<int32_t>(mask);
}

mr::Array<int32_t> Layers(std::initializer_list<int32_t> layers)
{
    mr::Array<int32_t> array = mr::Array<int32_t>::New(static_cast<int64_t>(layers.size()));
    int64_t at = 0;
    for (int32_t layer : layers)
        array[at++] = layer;
    return array;
}

class LayerTableTest : public GameTestSupport::GameTest
{
protected:
    static inline std::map<std::string, int32_t> known;
    ScriptingTestHarness::FakeInternalCall nameToLayer{"OndrelEngine.LayerMask::NameToLayer", +[](mr::String name) {
        auto found = known.find(name.ToUtf8());
        return found != known.end() ? found->second : int32_t(-1);
    }};
    // The table as the program starts with it.
    static void ClearTable() { LayerTable::StaticsStorage() = {mr::Array<int32_t>::New(LayerTable::kEntryCount), 0, 0, 0}; }

    void SetUp() override
    {
        GameTest::SetUp();
        ClearTable();
    }
    void TearDown() override
    {
        ClearTable();
        GameTest::TearDown();
    }
};

TEST_F(LayerTableTest, EntriesAndMasksFromTheNames)
{
    EXPECT_EQ(LayerTable::get_pickMask(), 0); // zero until initialised
    known = {{"Walker", 8}, {"Piece", 9}, {"Hidden", 10}, {"Overlay", 11}, {"Handle", 12}, {"Blocker", 13}, {"Backdrop", 14}, {"Effect", 15}};
    LayerTable::Initialize();
    for (int32_t entry = 0; entry < LayerTable::kEntryCount; ++entry)
        EXPECT_EQ(LayerTable::GetLayer(entry), 8 + entry);
    EXPECT_EQ(LayerTable::get_pieceLayer(), 9);
    EXPECT_EQ(LayerTable::get_pickMask(), ~Bits({10, 11, 12, 15}));
    EXPECT_EQ(LayerTable::get_rayMask(), ~Bits({10, 11, 12, 13}));

    // An unknown name: -1, which clears bit 31 in the mask that excludes it, and only there.
    known.erase("Effect");
    LayerTable::Initialize();
    EXPECT_EQ(LayerTable::GetLayer(7), -1);
    EXPECT_EQ(LayerTable::get_pickMask(), ~Bits({10, 11, 12, 31}));
    EXPECT_LT(LayerTable::get_rayMask(), 0); // bit 31 still set
    const int32_t pick = LayerTable::get_pickMask();
    LayerTable::Initialize(); // again: the same values
    EXPECT_EQ(LayerTable::get_pickMask(), pick);
}

TEST_F(LayerTableTest, MaskArithmetic)
{
    EXPECT_EQ(LayerTable::MaskOf(Layers({31})), INT32_MIN);
    EXPECT_EQ(LayerTable::MaskOf(Layers({-1})), INT32_MIN);
    EXPECT_EQ(LayerTable::MaskOf(Layers({32, 0})), 1);
    EXPECT_EQ(LayerTable::MaskOf(Layers({})), 0);
    EXPECT_EQ(LayerTable::MaskOfUnion(Layers({1, 2}), Layers({2, 5})), Bits({1, 2, 5}));
    for (int32_t mask : {0, 1, -1, INT32_MIN, 0x1234})
        EXPECT_TRUE(LayerTable::ContainsAll(mask, 0)) << mask;
    EXPECT_TRUE(LayerTable::ContainsAll(Bits({0, 1, 3}), Bits({0, 1})));
    EXPECT_FALSE(LayerTable::ContainsAll(Bits({0, 3}), Bits({0, 1})));
    EXPECT_TRUE(LayerTable::ContainsAll(-1, INT32_MIN));
}

// A table put back from a copy taken before the class's first initialisation has no entries:
// the start-up's Initialize makes them rather than failing.
TEST_F(LayerTableTest, InitializeMakesMissingEntries)
{
    LayerTable::StaticsStorage() = {};
    known = {{"Piece", 9}};
    LayerTable::Initialize();
    ASSERT_TRUE(LayerTable::StaticsStorage().layerEntries);
    EXPECT_EQ(LayerTable::get_pieceLayer(), 9);
    EXPECT_EQ(LayerTable::GetLayer(0), -1);
}

} // namespace
