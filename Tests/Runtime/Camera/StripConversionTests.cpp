// Triangle strips as triangle lists, in both index widths: kept and degenerate triangles, the
// winding of odd ones, strips too short to hold a triangle, appending after what an array holds,
// and 0xFFFFFFFF kept as an ordinary index (there is no primitive restart). Then the asset-user
// list: notification order and kinds, users leaving while told, and clearing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/AssetUserList.h"
#include "Runtime/Camera/StripConversion.h"

namespace
{
std::vector<uint32_t> Convert32(const std::vector<uint32_t>& strip, std::vector<uint32_t> before = {})
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    for (uint32_t v : before)
        out.push_back(v);
    AppendStripAsTriangles32(strip.data(), strip.size(), out);
    return std::vector<uint32_t>(out.begin(), out.end());
}
std::vector<uint32_t> Convert16(const std::vector<uint16_t>& strip)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    AppendStripAsTriangles16(strip.data(), strip.size(), out);
    return std::vector<uint32_t>(out.begin(), out.end());
}
} // namespace

TEST(StripConversion, StripsBecomeTrianglesWithoutDegeneratesAndWithTheirWinding)
{
    const struct
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    } rows[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 1, 2, 3}, {1, 2, 3}}, // strip triangles 0 and 1 are degenerate; 2 is even
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {{5, 5, 5, 5}, {}},
        {{0, 1}, {}},
        {{0}, {}},
        {{}, {}},
        {{0xFFFFFFFFu, 1, 2, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1, 2, 2, 1, 0xFFFFFFFFu}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.strip.size());
        EXPECT_EQ(Convert32(row.strip), row.triangles);
        EXPECT_EQ(CountStripTriangles32(row.strip.data(), row.strip.size()), row.triangles.size() / 3);
        if (row.strip.size() < 3 || row.strip[0] != 0xFFFFFFFFu)
        {
            const std::vector<uint16_t> narrow(row.strip.begin(), row.strip.end());
            EXPECT_EQ(Convert16(narrow), row.triangles);
            EXPECT_EQ(CountStripTriangles16(narrow.data(), narrow.size()), row.triangles.size() / 3);
        }
    }
    // Appending keeps what the array held; a strip of two indices leaves its size alone.
    EXPECT_EQ(Convert32({0, 1, 2}, {7, 8}), (std::vector<uint32_t>{7, 8, 0, 1, 2}));
    EXPECT_EQ(Convert32({0, 1}, {7, 8}), (std::vector<uint32_t>{7, 8}));
    uint32_t out[6] = {};
    const uint16_t strip[4] = {3, 4, 5, 6};
    DestripifyIndices16(strip, 4, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 6), (std::vector<uint32_t>{3, 4, 5, 5, 4, 6}));
    EXPECT_EQ(CountStripTriangles16(nullptr, 10), 0u);
}

namespace
{
struct RecordingUser final : AssetUser
{
    RecordingUser(std::string n, std::string& l) : name(std::move(n)), log(l), node(this) {}
    void OnAssetCleared() override
    {
        log += name + ".cleared ";
        if (leaveWhenTold)
            node.Unlink();
    }
    void OnAssetChanged() override { log += name + ".changed "; }
    std::string name;
    std::string& log;
    AssetUserNode node;
    bool leaveWhenTold = false;
};
} // namespace

TEST(AssetUserList, UsersHearTheirAssetInListOrderAndClearingUnlinksThem)
{
    std::string log;
    AssetUserList list;
    list.Notify(AssetUserList::kChanged);
    list.NotifyAndClear(AssetUserList::kCleared);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(log, "");
    RecordingUser a("a", log), b("b", log), c("c", log);
    list.PushFront(a.node);
    list.PushFront(b.node);
    list.PushFront(c.node);
    list.Notify(AssetUserList::kChanged);
    EXPECT_EQ(log, "c.changed b.changed a.changed ");
    log.clear();
    list.Notify(7);
    EXPECT_EQ(log, "") << "other kinds send nothing";
    b.leaveWhenTold = true;
    list.Notify(AssetUserList::kCleared);
    EXPECT_EQ(log, "c.cleared b.cleared a.cleared ");
    EXPECT_FALSE(b.node.IsLinked());
    log.clear();
    list.NotifyAndClear(AssetUserList::kCleared);
    EXPECT_EQ(log, "c.cleared a.cleared ");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(a.node.IsLinked());
    EXPECT_FALSE(c.node.IsLinked());
    // A user that goes first leaves the list by itself.
    {
        RecordingUser d("d", log);
        list.PushFront(d.node);
    }
    EXPECT_TRUE(list.IsEmpty());
}
