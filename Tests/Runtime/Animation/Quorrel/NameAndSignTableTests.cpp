// The built-in name table (ids against zlib's crc32 values, the fixed order, one build under
// racing threads) and the rotation-order sign table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Animation/Quorrel/BuiltinNameTable.h"
#include "Runtime/Animation/Quorrel/RotationOrderSigns.h"

TEST(QuorrelBuiltinNameTable, IdsAreTheChecksumsOfTheNames)
{
    struct Case
    {
        int index;
        const char* name;
        uint32_t crc; // zlib.crc32 of the name
    };
    const quorrel::NameTableEntry* table = quorrel::GetBuiltinNameTable();
    // The literals pin both the order of the table and the checksum itself. The loop further down
    // compares the table only with ComputeCRC32, so an error shared by both would show up only
    // here.
    for (Case c : {Case{0, "T", 0xbe047a60u}, Case{12, "Result", 0x14c6c425u}, Case{15, "Value", 0xdcb67730u}, Case{43, "GravityWeight", 0x7d7fbe84u},
                   Case{67, "LeftFoot.WeightT", 0x8a28aafdu}, Case{92, "PositionX", 0xf8d29e9fu}, Case{102, "DynamicCurve", 0xc233c3b4u}})
    {
        EXPECT_STREQ(table[c.index].name, c.name);
        EXPECT_EQ(table[c.index].id, c.crc) << c.name;
        EXPECT_EQ(quorrel::GetBuiltinNameID(c.index), c.crc) << c.name;
    }
    // Entry 15, "Value", has the checksum 0xdcb67730; the lower-case spelling gives a different
    // one.
    EXPECT_EQ(quorrel::ComputeCRC32("value", 5), 0x1d775834u); // case matters
    EXPECT_EQ(quorrel::ComputeCRC32("", 0), 0u);

    // Collects the ids to prove them distinct: two names with the same checksum would leave the
    // set smaller than the table.
    std::set<uint32_t> ids;
    for (int i = 0; i < quorrel::kBuiltinNameCount; ++i)
    {
        // Must be an ASSERT, since strlen on a null name would crash on the next line.
        ASSERT_NE(table[i].name, nullptr) << i;
        EXPECT_EQ(table[i].id, quorrel::ComputeCRC32(table[i].name, std::strlen(table[i].name))) << i;
        ids.insert(table[i].id);
    }
    EXPECT_EQ(ids.size(), size_t(quorrel::kBuiltinNameCount));
}

TEST(QuorrelBuiltinNameTable, RacingFirstCallersShareOneBuild)
{
    // Sized before the threads start, so each writes only its own element and the vector never
    // reallocates under them.
    std::vector<const quorrel::NameTableEntry*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = quorrel::GetBuiltinNameTable(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const quorrel::NameTableEntry* table : seen)
        EXPECT_EQ(table, quorrel::GetBuiltinNameTable());
    EXPECT_EQ(quorrel::GetBuiltinNameTableBuildCount(), 1);
}

TEST(QuorrelRotationOrderSigns, TableAndOutOfRangeOrders)
{
    const float expected[12][4] = {{1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
                                   {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1}};
    // A 16-byte boundary is what aligned SIMD loads of a float4 require.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(quorrel::kRotationOrderSigns) % 16, 0u);
    for (int i = 0; i < 12; ++i)
    {
        const quorrel::float4& v = quorrel::kRotationOrderSigns[i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.z, expected[i][2]) << i;
        EXPECT_EQ(v.w, expected[i][3]) << i;
    }
    // Order 3 begins at entry 6, two entries for each order, so the twelve entries cover orders 0
    // to 5.
    EXPECT_EQ(quorrel::GetRotationOrderSigns(3), &quorrel::kRotationOrderSigns[6]);
    // -1 and 6 lie just outside that range. Such orders yield the same pointer as order 4, not
    // null.
    for (int order : {-1, 6, 1000})
        EXPECT_EQ(quorrel::GetRotationOrderSigns(order), quorrel::GetRotationOrderSigns(4)) << order;
}
