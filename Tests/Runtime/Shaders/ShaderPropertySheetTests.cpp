/*
 * Checks the packed layout of the property sheet, and the pending sheet and pass context built
 * around it. A new property gets an id and a descriptor at the end of its type's run, while its
 * value bytes go at the end of one shared buffer, so indices move as properties are added but byte
 * offsets do not. The tests read that layout through small snapshot helpers, then follow it
 * through hashing, serializing, copying and committing. Some results depend on process-wide state:
 * the colour space query, the name registry and the shared pass context. Tests that change the
 * colour space or the shared context undo the change before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Builds the expected descriptor by hand: offset in the low bits, array count above it, flags ORed
// on top. One float at offset 0 gives 0x00100000, the value the hash test asserts, so the count
// begins at bit 20. The offset is not masked here, so a caller must pass one that fits in 20 bits.
uint32_t Desc(uint32_t offset, uint32_t arraySize, uint32_t flags = 0)
{
    return offset | (arraySize << kShaderPropArraySizeShift) | flags;
}

// Returns a copy, so a whole id list can be compared in one assertion and does not follow later
// changes to the sheet.
std::vector<int32_t> Names(const ShaderPropertySheet& sheet)
{
    return std::vector<int32_t>(sheet.GetNames().begin(), sheet.GetNames().end());
}

// Also a copy, which lets a test take the descriptors before an operation and compare them with
// the sheet afterwards.
std::vector<uint32_t> Descs(const ShaderPropertySheet& sheet)
{
    return std::vector<uint32_t>(sheet.GetDescs().begin(), sheet.GetDescs().end());
}

// Type t owns the indices from start t up to, but not including, start t + 1. The runs are floats,
// vectors, matrices, textures and buffers, so {0, 1, 5, 5, 6, 6} means one float, four vectors, no
// matrix, one texture and no buffer.
std::vector<int> Starts(const ShaderPropertySheet& sheet)
{
    std::vector<int> starts;
    // The bound is inclusive because the entry after the last type holds the total property count,
    // which closes the last run.
    for (int t = 0; t <= kShaderPropTypeCount; ++t)
        starts.push_back(sheet.GetTypeStart(t));
    return starts;
}
} // namespace

// Floats come before vectors, so adding a float last shifts every id and descriptor already in the
// sheet by one. The value bytes must stay where they were, because the descriptors hold offsets
// into them.
TEST(ShaderPropertySheet, AddingAnEarlierTypeMovesIdsButKeepsOffsetsAndCompanionIndices)
{
    const FastPropertyName color = SheetTestName("_SheetColor");
    const FastPropertyName glossiness = SheetTestName("_SheetGloss");
    FastTexturePropertyName mainTex;
    mainTex.Init("_SheetMainTex");

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(color, Vector4f(1, 2, 3, 4), 0);
    sheet.SetTexture(mainTex, nullptr);
    // A vector (16 bytes), the texture value (36) and its three companions, in that order.
    EXPECT_EQ(Starts(sheet), (std::vector<int>{0, 0, 4, 4, 5, 5}));
    // The buffer holds 16 + 36 + 3 * 16 = 100 bytes at this point, so the float's value lands at
    // offset 100 although its index is 0.
    sheet.SetFloat(glossiness, 0.25f, 0);

    EXPECT_EQ(Starts(sheet), (std::vector<int>{0, 1, 5, 5, 6, 6}));
    EXPECT_EQ(Names(sheet), (std::vector<int32_t>{glossiness.index, color.index, mainTex.scaleOffsetName.index,
                                mainTex.texelSizeName.index, mainTex.hdrName.index, mainTex.name.index}));
    // Index order and byte order differ: the float at index 0 has the highest offset, and the
    // texture at index 5 sits at 16, before its companions at 52, 68 and 84.
    EXPECT_EQ(Descs(sheet), (std::vector<uint32_t>{Desc(100, 1), Desc(0, 1), Desc(52, 1, kShaderPropCompanionFlag),
                                Desc(68, 1, kShaderPropCompanionFlag), Desc(84, 1, kShaderPropCompanionFlag), Desc(16, 1)}));
    EXPECT_EQ(sheet.GetValueBufferSize(), 104u);

    // The texture's companion indices still name its vectors.
    const ShaderTextureValue& texture = sheet.GetTextureValue(sheet.FindTexturePropertyOffset(mainTex.name));
    // Companion indices count from the start of the vector run, not from the start of the sheet.
    // Inserting the float moved that run from 0 to 1, yet 1, 2 and 3 stay correct because the
    // colour is still vector 0.
    EXPECT_EQ(texture.stIndex, 1);
    EXPECT_EQ(texture.texelSizeIndex, 2);
    EXPECT_EQ(texture.hdrIndex, 3);
    // The run start has to be added to get a sheet index: 1 + 1 = 2. The value (1, 1, 0, 0) is the
    // scale and offset the texture got when it was set without one.
    EXPECT_EQ(sheet.GetVector(sheet.GetTypeStart(kShaderPropVector) + texture.stIndex), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(sheet.GetVector(sheet.FindVectorPropertyIndex(color)), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(sheet.GetFloat(0), 0.25f);
}

// Finding an existing property ignores the requested array size, so a caller asking for more
// elements must read the real count from the descriptor. With the append flag no search is made,
// and the same id can then appear twice in one run.
TEST(ShaderPropertySheet, FindOrAddKeepsArraySizesAndAppendFlagSkipsTheLookup)
{
    const FastPropertyName points = SheetTestName("_SheetPoints");
    ShaderPropertySheet sheet(kMemShader);
    const float source[16] = {};
    const int index = sheet.SetArrayProperty(points, kShaderPropVector, source, 4);
    // Nine elements are requested, but the existing entry keeps its four and its index.
    EXPECT_EQ(sheet.FindOrAddProperty(points, kShaderPropVector, 9, 0), index);
    EXPECT_EQ(GetShaderPropArraySize(sheet.GetDescs()[index]), 4);

    const int appended = sheet.FindOrAddProperty(points, kShaderPropVector, 2, kShaderPropFlagAppend);
    EXPECT_EQ(appended, index + 1);
    EXPECT_EQ(sheet.GetNames()[appended], points.index);
    // The first array takes 4 * 16 = 64 bytes, so the appended two-element entry starts at 64.
    EXPECT_EQ(sheet.GetDescs()[appended], Desc(64, 2));
    // Searches answer the first of equal ids; other types and absent ids answer -1.
    EXPECT_EQ(sheet.FindPropertyIndex(points, kShaderPropVector), index);
    EXPECT_EQ(sheet.FindFloatPropertyOffset(points), -1);
    // Type 7 lies beyond the five property types, and the search answers -1 for it as for an
    // absent id.
    EXPECT_EQ(sheet.FindPropertyIndex(points, 7), -1);
    EXPECT_TRUE(sheet.HasProperty(points));
    EXPECT_FALSE(sheet.HasProperty(FastPropertyName(123456)));
}

// A value set with the colour flag is converted when stored and converted back when read, but only
// while the colour space query answers 1. The stored bytes are checked as well as the getter,
// since a getter check alone would also pass if neither direction converted.
TEST(ShaderPropertySheet, ColorsConvertOnlyInLinearProjects)
{
    struct Case
    {
        float value;
        float stored; // in a linear project
        // Differs from the input in the negative row only: -0.5 is stored as about -0.0387 but
        // reads back as 0.
        float readBack;
    };
    // The rows cover the different parts of the curve: 0.5 on the sRGB power segment, 1 as the
    // fixed point, 2 above the range where a plain 2.2 power applies, and -0.5 and 0.01 on the
    // straight segment that divides by 12.92.
    const Case cases[] = {
        {0.5f, 0.21404114f, 0.5f},
        {1.0f, 1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f), 2.0f},
        {-0.5f, -0.5f / 12.92f, 0.0f},
        {0.01f, 0.01f / 12.92f, 0.01f},
    };
    const FastPropertyName tint = SheetTestName("_SheetTint");
    // Both 0 and -1 must leave values as given; 1 alone turns conversion on.
    for (int colorSpace : {1, 0, -1})
    {
        ScopedActiveColorSpace scope(colorSpace);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "space " << colorSpace << " value " << c.value);
            ShaderPropertySheet sheet(kMemShader);
            sheet.SetVector(tint, Vector4f(c.value, c.value, c.value, c.value), kShaderPropFlagColor);
            const Vector4f stored = StoredVector(sheet, 0);
            const Vector4f read = sheet.GetVector(0);
            const float expectStored = colorSpace == 1 ? c.stored : c.value;
            const float expectRead = colorSpace == 1 ? c.readBack : c.value;
            EXPECT_NEAR(stored.x, expectStored, 1e-6f);
            EXPECT_NEAR(stored.z, expectStored, 1e-6f);
            EXPECT_EQ(stored.w, c.value); // alpha never converts
            EXPECT_NEAR(read.y, expectRead, 1e-5f);
            EXPECT_EQ(read.w, c.value);
            if (c.value == 1.0f)
            {
                // Compared exactly, on top of the tolerance check above, so that full white does
                // not drift by a rounding error.
                EXPECT_EQ(stored.x, 1.0f);
            }
        }
    }
}

// The colour flag belongs to the stored property once set, so later writes convert even when they
// pass no flag. The component setter takes a default vector for a property that does not exist
// yet, and whether that default is converted depends on which component is written.
TEST(ShaderPropertySheet, ColorFlagStaysAndComponentSetterConvertsTheDefaultForColorComponents)
{
    ScopedActiveColorSpace linear(1);
    const FastPropertyName fade = SheetTestName("_SheetFade");
    const FastPropertyName emission = SheetTestName("_SheetEmission");
    const FastPropertyName rim = SheetTestName("_SheetRim");
    ShaderPropertySheet sheet(kMemShader);

    sheet.SetFloat(fade, 0.5f, kShaderPropFlagColor);
    // Without the kept flag this second write would store 0.5 unchanged, and the check for
    // 0.21404114 would fail.
    sheet.SetFloat(fade, 0.5f, 0); // still a colour
    EXPECT_NEAR(StoredFloat(sheet, 0), 0.21404114f, 1e-6f);
    EXPECT_NEAR(sheet.GetFloat(0), 0.5f, 1e-6f);
    EXPECT_NE(sheet.GetDescs()[0] & kShaderPropColorFlag, 0u);

    const Vector4f half(0.5f, 0.5f, 0.5f, 0.5f);
    // Component 0 is a colour component, so the default's remaining colour channels convert too: y
    // goes from 0.5 to about 0.214, while alpha stays 0.5. The written x is 1, which converts to
    // itself.
    sheet.SetVectorComponent(emission, 0, half, kShaderPropFlagColor, 1.0f);
    Vector4f v = StoredVector(sheet, sheet.FindVectorPropertyIndex(emission));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_NEAR(v.y, 0.21404114f, 1e-6f);
    EXPECT_EQ(v.w, 0.5f);
    // Alpha: neither the default nor the value converts.
    sheet.SetVectorComponent(rim, 3, half, kShaderPropFlagColor, 0.25f);
    v = StoredVector(sheet, sheet.FindVectorPropertyIndex(rim));
    EXPECT_EQ(v, Vector4f(0.5f, 0.5f, 0.5f, 0.25f));
    // An existing vector starts from its stored bytes.
    sheet.SetVectorComponent(rim, 1, Vector4f(), 0, 0.5f);
    // Only y changes. It is stored as about 0.214 because the property kept its colour flag
    // although this call passed 0, while x and w keep their earlier bytes instead of taking zeros
    // from the default vector.
    v = StoredVector(sheet, sheet.FindVectorPropertyIndex(rim));
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_NEAR(v.y, 0.21404114f, 1e-6f);
    EXPECT_EQ(v.w, 0.25f);

    LogEntryCapture log;
    // Components run from 0 to 3. Index 4 is logged and the stored vector is left alone.
    sheet.SetVectorComponent(rim, 4, Vector4f(), 0, 1.0f);
    EXPECT_EQ(log.Count("component 4"), 1u);
    EXPECT_EQ(StoredVector(sheet, sheet.FindVectorPropertyIndex(rim)).w, 0.25f);
}

// Two limits apply in turn to an array count: 1023 elements for any array, then the size the
// property had when it was created. An array never grows in place, since the values stored after
// it would be overwritten.
TEST(ShaderPropertySheet, ArrayCountsAreCappedWithTheirWarnings)
{
    const FastPropertyName big = SheetTestName("_SheetBig");
    const FastPropertyName small = SheetTestName("_SheetSmall");
    const FastPropertyName guard = SheetTestName("_SheetGuard");
    std::vector<float> source(2000 * 4);
    // Numbering the floats from 1 lets a later read tell exactly which source element was copied,
    // and keeps zero distinct from copied data.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>(i + 1);

    ShaderPropertySheet sheet(kMemShader);
    LogEntryCapture log;
    const int bigIndex = sheet.SetArrayProperty(big, kShaderPropFloat, source.data(), 2000);
    EXPECT_EQ(GetShaderPropArraySize(sheet.GetDescs()[bigIndex]), 1023);
    EXPECT_EQ(log.Count("Property (_SheetBig) exceeds maximum allowed array size (2000). Cap to (1023)."), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);

    sheet.SetArrayProperty(small, kShaderPropVector, nullptr, 10);
    // Added right after the small array, so its bytes follow that array's 160 and any write past
    // the tenth vector would change the 7.
    sheet.SetFloat(guard, 7.0f, 0);
    const int smallIndex = sheet.FindVectorPropertyIndex(small);
    const uint32_t smallOffset = GetShaderPropOffset(sheet.GetDescs()[smallIndex]);
    for (int i = 0; i < 40; ++i)
    {
        float f;
        std::memcpy(&f, sheet.GetValueBuffer() + smallOffset + 4 * i, 4);
        ASSERT_EQ(f, 0.0f) << "no source fills zeros";
    }

    log.Clear();
    // The count goes from 1500 to 1023 and then to 10, so both warnings appear. The second one
    // reports 1023, the already capped count, not 1500.
    EXPECT_EQ(sheet.SetArrayProperty(small, kShaderPropVector, source.data(), 1500), smallIndex);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Count("Property (_SheetSmall) exceeds previous array size (1023 vs 10). Cap to previous size."), 1u);
    float last;
    // Float 39 is the last one in ten vectors, and its source value is 39 + 1 = 40, so the copy
    // filled the array to its end.
    std::memcpy(&last, sheet.GetValueBuffer() + smallOffset + 39 * 4, 4);
    EXPECT_EQ(last, 40.0f);
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(guard, kShaderPropFloat)), 7.0f);

    log.Clear();
    // Twenty is below 1023, so only the previous-size warning is expected.
    sheet.SetArrayProperty(small, kShaderPropVector, source.data(), 20);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Count("(20 vs 10)"), 1u);

    log.Clear();
    const int count = sheet.GetPropertyCount();
    // A count of zero is refused quietly: the result is -1, no property is added and nothing is
    // logged.
    EXPECT_EQ(sheet.SetArrayProperty(FastPropertyName(SheetTestName("_SheetNone")), kShaderPropFloat, source.data(), 0), -1);
    EXPECT_EQ(sheet.GetPropertyCount(), count);
    EXPECT_TRUE(log.Entries().empty());
}

// An offset has 20 bits in the descriptor, so the value buffer has to stay below 1,048,576 bytes.
// An addition that does not fit must fail as a whole, leaving ids, descriptors and buffer size as
// they were.
TEST(ShaderPropertySheet, RefusesValuesPastTwentyBitOffsets)
{
    ShaderPropertySheet sheet(kMemShader);
    // 16 arrays of 1,023 matrices, 63 vectors and 3 floats: 1,048,572 bytes.
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(sheet.SetArrayProperty(FastPropertyName(100 + i), kShaderPropMatrix, nullptr, 1023), 0);
    ASSERT_GE(sheet.SetArrayProperty(FastPropertyName(200), kShaderPropVector, nullptr, 63), 0);
    ASSERT_GE(sheet.SetArrayProperty(FastPropertyName(201), kShaderPropFloat, nullptr, 3), 0);
    // 16 * 1023 * 64 + 63 * 16 + 3 * 4 = 1,048,572, which leaves four bytes below 2^20.
    EXPECT_EQ(sheet.GetValueBufferSize(), 1048572u);

    LogEntryCapture log;
    const int count = sheet.GetPropertyCount();
    const std::vector<uint32_t> descs = Descs(sheet);
    // The float would start at 1,048,572, which still fits in 20 bits, but it would end at exactly
    // 1,048,576, and that is already refused.
    EXPECT_EQ(sheet.FindOrAddProperty(FastPropertyName(300), kShaderPropFloat, 1, 0), -1);
    sheet.SetVector(FastPropertyName(301), Vector4f(1, 1, 1, 1), 0);
    EXPECT_EQ(sheet.SetArrayProperty(FastPropertyName(302), kShaderPropFloat, nullptr, 2), -1);
    EXPECT_EQ(log.Count("cannot be added"), 3u);
    EXPECT_EQ(sheet.GetPropertyCount(), count);
    EXPECT_EQ(Descs(sheet), descs);
    EXPECT_EQ(sheet.GetValueBufferSize(), 1048572u);
}

// The expected numbers are fixed constants, so a change to the hash function, its input order or
// the descriptor bits shows up here. An empty sheet hashes to 0.
TEST(ShaderPropertySheet, HashesIdsThenDescriptorsThenValues)
{
    ShaderPropertySheet empty(kMemShader);
    EXPECT_EQ(empty.ComputeHash(), 0u);
    EXPECT_EQ(empty.GetHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    ShaderPropertySheet one(kMemShader);
    one.SetFloat(FastPropertyName(1), 0.5f, 0);
    // Checked first because the descriptor is part of the hashed data: if its layout changed, this
    // stops the test before the hash comparisons fail with less to go on.
    ASSERT_EQ(one.GetDescs()[0], 0x00100000u);
    EXPECT_EQ(one.ComputeHash(), 0x3BF9EFC9u);
    EXPECT_EQ(one.GetHash(), 0x3BF9EFC9u);
    EXPECT_EQ(one.GetLayoutHash(), 0xFF4AB211u);

    // Both floats hold 1.0, so swapping their ids leaves descriptors and value bytes identical.
    // Only the order of the ids differs, and that alone must change the hash.
    auto build = [](bool swapped) {
        ShaderPropertySheet sheet(kMemShader);
        sheet.SetFloat(FastPropertyName(swapped ? 3 : 2), 1.0f, 0);
        sheet.SetFloat(FastPropertyName(swapped ? 2 : 3), 1.0f, 0);
        sheet.SetVector(FastPropertyName(4), Vector4f(1, 2, 3, 4), 0);
        return sheet.ComputeHash();
    };
    EXPECT_EQ(build(false), build(false));
    EXPECT_NE(build(false), build(true));

    // Clearing resets the cached hashes as well, without another ComputeHash call.
    one.Clear(true);
    EXPECT_EQ(one.GetHash(), 0u);
    EXPECT_EQ(one.GetLayoutHash(), 0u);
}

// One property of each type goes through Serialize and InitFromSerialized. The rebuilt sheet
// points its id and descriptor arrays into the block, so the block must outlive it; the inner
// scope ends the rebuilt sheet first.
TEST(ShaderPropertySheet, SerializedBlockRebuildsInPlace)
{
    FastTexturePropertyName tex;
    tex.Init("_SheetSerialTex");
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(FastPropertyName(5), 2.0f, 0);
    sheet.SetVector(FastPropertyName(6), Vector4f(1, 2, 3, 4), 0);
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(FastPropertyName(7), m, 0);
    sheet.SetTexture(tex, nullptr);
    sheet.SetBuffer(FastPropertyName(8), 99, 0);
    sheet.ComputeHash();

    const size_t n = static_cast<size_t>(sheet.GetPropertyCount());
    // Each property costs 8 bytes, four for its id and four for its descriptor, on top of the
    // values and 32 fixed bytes.
    ASSERT_EQ(sheet.GetSerializedSize(), sheet.GetValueBufferSize() + 8 * n + 32);
    // Words rather than bytes give the block the alignment the borrowed integer arrays need. The
    // division rounds up, so a size that is not a multiple of four still fits.
    std::vector<uint32_t> block((sheet.GetSerializedSize() + 3) / 4);
    sheet.Serialize(block.data());

    {
        // The arrays borrow the block: destroying the sheet frees nothing (the sanitizer build
        // would report a free of the vector's memory).
        ShaderPropertySheet rebuilt(kMemShader);
        ASSERT_TRUE(rebuilt.InitFromSerialized(block.data(), sheet.GetSerializedSize()));
        EXPECT_EQ(Starts(rebuilt), Starts(sheet));
        EXPECT_EQ(Names(rebuilt), Names(sheet));
        EXPECT_EQ(Descs(rebuilt), Descs(sheet));
        // No ComputeHash call has been made on the rebuilt sheet yet, so the hashes must be in
        // place after InitFromSerialized. The last check recomputes them and must get the same
        // result.
        EXPECT_EQ(rebuilt.GetHash(), sheet.GetHash());
        EXPECT_EQ(rebuilt.GetLayoutHash(), sheet.GetLayoutHash());
        ASSERT_EQ(rebuilt.GetValueBufferSize(), sheet.GetValueBufferSize());
        EXPECT_EQ(std::memcmp(rebuilt.GetValueBuffer(), sheet.GetValueBuffer(), sheet.GetValueBufferSize()), 0);
        // The six type starts fill words 0 to 5, so the ids begin at word 6, and an equal address
        // proves they were not copied.
        EXPECT_EQ(static_cast<const void*>(rebuilt.GetNames().data()), static_cast<const void*>(block.data() + 6));
        EXPECT_FALSE(rebuilt.GetNames().owns_data());
        EXPECT_FALSE(rebuilt.GetDescs().owns_data());
        EXPECT_EQ(rebuilt.ComputeHash(), sheet.GetHash());
    }
}

// Each row damages one thing in a valid block. InitFromSerialized must then return false, log once
// and leave the sheet empty.
TEST(ShaderPropertySheet, CorruptSerializedBlocksLeaveTheSheetEmpty)
{
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(FastPropertyName(5), 2.0f, 0);
    sheet.SetVector(FastPropertyName(6), Vector4f(1, 2, 3, 4), 0);
    const size_t size = sheet.GetSerializedSize(); // 20 values + 16 + 32 = 68
    std::vector<uint32_t> good(size / 4);
    sheet.Serialize(good.data());

    struct Case
    {
        const char* what;
        size_t size;
        int word; // word to change, -1 none
        uint32_t value;
    };
    // With two properties, words 0 to 5 are the type starts {0, 1, 2, 2, 2, 2}, words 6 and 7 the
    // ids, and words 8 and 9 the descriptors. Word 1 set to 3 therefore exceeds the next start of
    // 2. Desc(20, 1) starts at the end of the 20 value bytes, and Desc(4, 2) would need bytes up
    // to 4 + 32 = 36.
    const Case cases[] = {
        {"shorter than its header", 28, -1, 0},
        {"count larger than the block", size, 5, 20},
        {"negative count", size, 5, 0xFFFFFFFFu},
        {"starts descending", size, 1, 3},
        {"first start not 0", size, 0, 1},
        {"value offset outside", size, 8, Desc(20, 1)},
        {"array size outside", size, 9, Desc(4, 2)},
        {"values cut short", size - 8, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> block = good;
        if (c.word >= 0)
            block[static_cast<size_t>(c.word)] = c.value;
        ShaderPropertySheet rebuilt(kMemShader);
        // Gives the sheet earlier contents, so the zero counts below show that a failed load also
        // removes what was there.
        rebuilt.SetFloat(FastPropertyName(1), 1.0f, 0);
        LogEntryCapture log;
        EXPECT_FALSE(rebuilt.InitFromSerialized(block.data(), c.size));
        EXPECT_EQ(log.Count("Serialized property sheet"), 1u);
        EXPECT_EQ(rebuilt.GetPropertyCount(), 0);
        EXPECT_EQ(rebuilt.GetValueBufferSize(), 0u);
    }
}

// Copies take properties, hashes and the flag, but keep their own memory label and reference
// count. The two Clear modes differ in whether the storage is kept for reuse.
TEST(ShaderPropertySheet, ClearCopyAndCopyConstruction)
{
    ShaderPropertySheet source(kMemShader);
    source.SetFloat(FastPropertyName(1), 1.0f, 0);
    source.SetVector(FastPropertyName(2), Vector4f(1, 2, 3, 4), 0);
    source.SetFlag(0);
    source.ComputeHash();

    ShaderPropertySheet copy(kMemTempAlloc, source);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(Names(copy), Names(source));
    EXPECT_EQ(copy.GetHash(), source.GetHash());
    EXPECT_EQ(copy.GetFlag(), 0);
    EXPECT_TRUE(copy.GetNames().get_memory_label() == kMemTempAlloc);
    // A copy changes and grows on its own.
    copy.SetFloat(FastPropertyName(1), 5.0f, 0);
    copy.SetMatrix(FastPropertyName(9), Matrix4x4f(), 0);
    copy.SetFloat(FastPropertyName(8), 6.0f, 0);
    EXPECT_EQ(copy.GetFloat(copy.FindPropertyIndex(FastPropertyName(1), kShaderPropFloat)), 5.0f);
    EXPECT_EQ(copy.GetFloat(copy.FindPropertyIndex(FastPropertyName(8), kShaderPropFloat)), 6.0f);
    EXPECT_EQ(copy.GetVector(copy.FindVectorPropertyIndex(FastPropertyName(2))), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(source.GetFloat(0), 1.0f);
    ShaderPropertySheet emptyCopy(kMemTempAlloc, ShaderPropertySheet(kMemShader));
    EXPECT_EQ(emptyCopy.GetPropertyCount(), 0);

    ShaderPropertySheet destination(kMemTempAlloc);
    destination.AddRef();
    destination.CopyFrom(source);
    // The count is 2 from the AddRef above, so CopyFrom left the destination's own count alone.
    EXPECT_EQ(destination.GetRefCount(), 2);
    EXPECT_TRUE(destination.GetValueBuffer() != source.GetValueBuffer());
    EXPECT_EQ(std::memcmp(destination.GetValueBuffer(), source.GetValueBuffer(), source.GetValueBufferSize()), 0);
    EXPECT_TRUE(destination.GetDescs().get_memory_label() == kMemTempAlloc);
    EXPECT_EQ(Starts(destination), Starts(source));
    EXPECT_EQ(destination.GetFlag(), 0);

    destination.Clear(true);
    EXPECT_EQ(destination.GetPropertyCount(), 0);
    // Clear(true) drops the properties but keeps room for at least the two it held; the flag also
    // survives.
    EXPECT_GE(destination.GetNames().capacity(), 2u);
    EXPECT_EQ(destination.GetFlag(), 0);
    destination.CopyFrom(source);
    // Clear(false) gives the storage back: capacity falls to 0 and the value buffer becomes null.
    destination.Clear(false);
    EXPECT_EQ(destination.GetNames().capacity(), 0u);
    EXPECT_EQ(destination.GetValueBuffer(), nullptr);
    EXPECT_EQ(Starts(destination), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

// Pending properties are prepared in two steps: reserve value bytes, then record an id with a
// descriptor pointing at them. They join the sorted runs only at the commit, which moves ids and
// descriptors but leaves every descriptor's contents unchanged.
TEST(DynamicPropertySheet, CommitInsertsPendingRecordsIntoTheirRunsInOrder)
{
    DynamicPropertySheet sheet(kMemShader);
    FastTexturePropertyName tex;
    tex.Init("_SheetPendingTex");
    sheet.SetFloat(FastPropertyName(10), 1.0f, 0);
    sheet.SetVector(FastPropertyName(20), Vector4f(), 0);
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(FastPropertyName(30), m, 0);
    sheet.SetTextureID(tex.name, TextureID(5), 2, 0);
    sheet.SetBuffer(FastPropertyName(40), 1, 0);
    EXPECT_FALSE(sheet.HasAdditionalData());

    const int vectorBytes = sheet.AppendPendingValueBytes(16);
    // Eight bytes serve two floats: id 11 uses the first four and id 12 the next four.
    const int floatBytes = sheet.AppendPendingValueBytes(8);
    const int matrixBytes = sheet.AppendPendingValueBytes(64);
    const uint32_t v21 = Desc(static_cast<uint32_t>(vectorBytes), 1, kShaderPropColorFlag);
    const uint32_t f11 = Desc(static_cast<uint32_t>(floatBytes), 1);
    const uint32_t f12 = Desc(static_cast<uint32_t>(floatBytes + 4), 1);
    const uint32_t m31 = Desc(static_cast<uint32_t>(matrixBytes), 1);
    // The types are added out of run order on purpose, and the two floats are separated, so the
    // commit has to sort by type while keeping 11 before 12.
    sheet.AddPendingProperty(kShaderPropVector, FastPropertyName(21), v21);
    sheet.AddPendingProperty(kShaderPropFloat, FastPropertyName(11), f11);
    sheet.AddPendingProperty(kShaderPropMatrix, FastPropertyName(31), m31);
    sheet.AddPendingProperty(kShaderPropFloat, FastPropertyName(12), f12);
    {
        LogEntryCapture log;
        // Both calls must be rejected with a log entry: the first because a texture cannot be
        // pending, the second because offset 4000 lies beyond the value buffer. Neither id may
        // appear after the commit.
        sheet.AddPendingProperty(kShaderPropTexture, FastPropertyName(50), 0);
        sheet.AddPendingProperty(kShaderPropFloat, FastPropertyName(51), Desc(4000, 1));
        EXPECT_EQ(log.Count("Pending property"), 2u);
    }
    EXPECT_TRUE(sheet.HasAdditionalData());
    const std::vector<uint32_t> before = Descs(sheet);

    sheet.CommitPendingProperties();
    EXPECT_FALSE(sheet.HasAdditionalData());
    // The runs began as {0, 1, 2, 3, 4, 5}. Two floats, one vector and one matrix push the later
    // starts up by 2, 3 and then 4, giving 3, 5, 7, 8 and 9.
    EXPECT_EQ(Starts(sheet), (std::vector<int>{0, 3, 5, 7, 8, 9}));
    EXPECT_EQ(Names(sheet), (std::vector<int32_t>{10, 11, 12, 20, 21, 30, 31, tex.name.index, 40}));
    EXPECT_EQ(Descs(sheet), (std::vector<uint32_t>{before[0], f11, f12, before[1], v21, before[2], m31, before[3], before[4]}));
    EXPECT_EQ(sheet.FindTexturePropertyOffset(tex.name), static_cast<int>(GetShaderPropOffset(before[3])));
}

// Covers creating, copying and removing the one shared context of the process. Other code in the
// same run may rely on it, so whether it existed is remembered first and it is made again at the
// end.
TEST(ShaderPassContext, SharedContextLifetimeAndCopy)
{
    // The engine's start-up makes the shared context: a test that started it earlier may have
    // left one, which this test takes down and puts back fresh.
    const bool hadShared = GetSharedPassContext() != nullptr;
    CleanupSharedPassContext();
    ASSERT_EQ(GetSharedPassContext(), nullptr);
    InitSharedPassContext();
    ShaderPassContext* shared = GetSharedPassContext();
    ASSERT_NE(shared, nullptr);
    // The shared context must begin on a 16-byte boundary, whichever allocation it comes from.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shared) % 16, 0u);
    EXPECT_EQ(shared->headWord, 0u);
    EXPECT_TRUE(shared->keywords == ShaderKeywordSet());
    EXPECT_EQ(shared->properties.GetPropertyCount(), 0);
    EXPECT_EQ(shared->properties.GetFlag(), 1);
    EXPECT_EQ(shared->applyStencilState, 1);

    // Every field gets a value other than its starting one, so a field that CopyFrom skipped would
    // be noticed in the local context.
    shared->headWord = 7;
    shared->keywords.Enable(200);
    shared->properties.SetFloat(FastPropertyName(3), 4.0f, 0);
    shared->applyStencilState = 0;
    ShaderPassContext local(kMemTempAlloc);
    local.CopyFrom(*shared);
    EXPECT_EQ(local.headWord, 7u);
    EXPECT_TRUE(local.keywords.IsEnabled(200));
    EXPECT_EQ(local.properties.GetFloat(local.properties.FindPropertyIndex(FastPropertyName(3), kShaderPropFloat)), 4.0f);
    EXPECT_EQ(local.applyStencilState, 0);

    CleanupSharedPassContext();
    EXPECT_EQ(GetSharedPassContext(), nullptr);
    if (hadShared)
        InitSharedPassContext();
}

// A lookup searches only the run of its own type and answers a byte offset, or -1 when the id is
// not there. Offset 0 is a valid answer, so callers must test for -1 and not for zero.
TEST(ShaderPropertySheet, FloatAndVectorOffsetLookupsSearchOnlyTheirOwnRange)
{
    const FastPropertyName shared = SheetTestName("_SheetLookupShared");
    const FastPropertyName tint = SheetTestName("_SheetLookupTint");
    const FastPropertyName absent = SheetTestName("_SheetLookupAbsent");

    ShaderPropertySheet empty(kMemShader);
    for (const FastPropertyName& name : {shared, tint, absent, FastPropertyName(0), FastPropertyName(-1)})
    {
        EXPECT_EQ(empty.FindFloatPropertyOffset(name), -1);
        EXPECT_EQ(empty.FindVectorPropertyOffset(name), -1);
    }

    // One id as a float and as a vector: each lookup finds only its own entry.
    ShaderPropertySheet sheet(kMemShader);
    const float points[12] = {};
    sheet.SetArrayProperty(shared, kShaderPropVector, points, 3); // bytes 0 to 47
    sheet.SetVector(tint, Vector4f(1, 2, 3, 4), kShaderPropFlagColor); // bytes 48 to 63, a colour
    sheet.SetFloat(shared, 0.5f, 0);                                  // bytes 64 to 67
    // The float added last takes index 0 and moves the vectors up, so the index is looked up after
    // all three additions.
    const int tintIndex = sheet.FindVectorPropertyIndex(tint);
    ASSERT_GE(tintIndex, 0);
    // The descriptor's higher bits (array count, colour flag) are not part of the offset.
    EXPECT_NE(sheet.GetDescs()[tintIndex] & ~kShaderPropOffsetMask, 0u);
    struct Case
    {
        FastPropertyName name;
        int floatOffset, vectorOffset;
    };
    // The shared id answers 64 as a float and 0 as a vector. The tint answers 48, the 3 * 16 bytes
    // of the array before it, with the count and colour bits masked off.
    const Case cases[] = {{shared, 64, 0}, {tint, -1, 48}, {absent, -1, -1}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(sheet.FindFloatPropertyOffset(c.name), c.floatOffset) << c.name.index;
        EXPECT_EQ(sheet.FindVectorPropertyOffset(c.name), c.vectorOffset) << c.name.index;
    }
}
