/*
 * Checks the bytes written into per-instance buffers, both when filling from render nodes and when
 * filling from a property block. Cases describe properties as InstancedProperty entries, run a
 * fill and read values back at slot times stride plus offset. Builtins come from the node itself;
 * other properties come from the node's own block, then the material, then zero. A block fill
 * likewise goes from the block's array to the material to zero. Buffers start as 0xCD, so a
 * property that is skipped can be told from one written as zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Tests/Runtime/GfxDevice/Instancing/InstancingTestSupport.h"

namespace
{
// Does nothing when called; its address is what marks a node as a sprite node once it is
// registered as the sprite draw callback.
void FakeSpriteDraw(const RenderNodeQueue&, uint32_t, const void*, int)
{
}

// Packs plain ints into the narrower fields of an entry. Offset and stride end up in 16 bits, so
// they must stay below 65536. The buffer index is always 0, because the fills in these tests pass
// a single data pointer.
InstancedProperty Entry(FastPropertyName name, int builtin, int valueType, int shape, int components, int offset, int stride)
{
    InstancedProperty entry;
    entry.name = name;
    entry.constantBufferIndex = 0;
    entry.builtin = static_cast<uint32_t>(builtin);
    entry.merged = 0;
    entry.valueType = static_cast<uint32_t>(valueType);
    entry.shape = static_cast<uint32_t>(shape);
    entry.components = static_cast<uint32_t>(components);
    entry.offset = static_cast<uint16_t>(offset);
    entry.stride = static_cast<uint16_t>(stride);
    return entry;
}

// Render nodes with identity world matrices, and one instance slot of `stride` bytes each.
struct NodeFixture
{
    explicit NodeFixture(int count, int stride) : nodes(static_cast<size_t>(count)), entries(static_cast<size_t>(count)),
        buffer(static_cast<size_t>(count) * static_cast<size_t>(stride), 0xCD)
    {
        for (int i = 0; i < count; ++i)
        {
            // Zeroing leaves customProperties null and the layout hash 0, so a node has no
            // property block until a test gives it one.
            std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
            nodes[i].worldMatrix.SetIdentity();
            entries[i].nodeIndex = static_cast<uint32_t>(i);
        }
        // The pointer is taken once, so the buffer must not be resized afterwards; the tests
        // refill it in place.
        data = buffer.data();
    }
    // A negative count means all nodes. Output starts at slot 0 whatever first is: first 2 with
    // count 1 writes node 2 into slot 0.
    void Fill(const std::vector<InstancedProperty>& properties, const ShaderPropertySheet* material, int first = 0, int count = -1)
    {
        FillInstanceDataFromRenderNodes(properties.data(), static_cast<int>(properties.size()), &data, first,
            count < 0 ? static_cast<int>(nodes.size()) : count, material, entries.data(), nodes.data());
    }
    float FloatAt(size_t byte) const
    {
        float f;
        std::memcpy(&f, buffer.data() + byte, 4);
        return f;
    }
    std::vector<RenderNode> nodes;
    std::vector<InstanceNodeEntry> entries;
    std::vector<uint8_t> buffer;
    void* data = nullptr;
};
} // namespace

TEST(InstanceDataFill, ConversionsSaturateAndKeepSpecialValues)
{
    struct HalfCase
    {
        float value;
        uint16_t half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Comparing bit patterns keeps 0.0 and -0.0 apart. 65519 still gives the largest finite half,
    // 65504, while 65536 becomes infinity. 1e-6 is below the smallest normal half and is flushed
    // to a zero that keeps its sign.
    const HalfCase halves[] = {
        {0.0f, 0x0000}, {-0.0f, 0x8000}, {1.0f, 0x3C00}, {2.0f, 0x4000}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {65519.0f, 0x7BFF},
        {65536.0f, 0x7C00}, {-1e9f, 0xFC00}, {inf, 0x7C00}, {-inf, 0xFC00}, {std::nanf(""), 0x7E00}, {1e-6f, 0x0000}, {-1e-6f, 0x8000},
        {6.103515625e-05f, 0x0400}, // the smallest normal half
    };
    for (const HalfCase& c : halves)
        EXPECT_EQ(FloatToInstancedHalf(c.value), c.half) << c.value;

    // Conversion truncates toward zero, so -2.7 gives -2 and not -3. Values out of range stop at
    // the integer limits, and NaN becomes 0.
    EXPECT_EQ(FloatToInstancedInt(-2.7f), -2);
    EXPECT_EQ(FloatToInstancedInt(3.9f), 3);
    EXPECT_EQ(FloatToInstancedInt(1e10f), INT32_MAX);
    EXPECT_EQ(FloatToInstancedInt(-1e10f), INT32_MIN);
    EXPECT_EQ(FloatToInstancedInt(std::nanf("")), 0);
}

TEST(InstanceDataFill, RenderNodeBuiltinsLodFadeFlipAndMatrices)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    // A slot holds two 64-byte matrices and a 16-byte tail, of which the fade uses the first 4
    // bytes. The stride is therefore 144.
    NodeFixture fixture(3, 64 + 64 + 16);
    const float fades[3] = {0.5f, 1.0f, -0.25f};
    for (int i = 0; i < 3; ++i)
        fixture.nodes[i].lodFade = fades[i];
    fixture.nodes[1].worldMatrix.Get(0, 3) = 5.0f; // a translation
    std::memset(fixture.nodes[2].worldMatrix.m_Data, 0, 64); // singular
    const int stride = 64 + 64 + 16;
    const std::vector<InstancedProperty> properties = {
        Entry(GetInstancingBuiltinName(3), kInstancingBuiltinObjectToWorld, kInstancedFloat, kInstancedMatrix, 16, 0, stride),
        Entry(GetInstancingBuiltinName(4), kInstancingBuiltinWorldToObject, kInstancedFloat, kInstancedMatrix, 16, 64, stride),
        Entry(GetInstancingBuiltinName(0), kInstancingBuiltinLODFade, kInstancedFloat, kInstancedScalar, 1, 128, stride),
    };
    fixture.Fill(properties, nullptr);
    // A fade of 1.0 is written as 15/16, and -0.25 loses its sign.
    const float expectedFade[3] = {0.5f, 0.9375f, 0.25f};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(i * stride + 128)), expectedFade[i]) << i;
    // Matrices are stored by column, so the x translation is float 3 * 4 + 0 = 12. For node 1 that
    // is byte 144 + 48 = 192, and 64 bytes further on for the inverse.
    EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(stride + 12 * 4)), 5.0f);      // object-to-world translation
    EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(stride + 64 + 12 * 4)), -5.0f); // its inverse
    for (int f = 0; f < 16; ++f)
        EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(2 * stride + 64 + 4 * f)), 0.0f) << "singular inverse is zero";

    // Sprite flip on sprite nodes; on other nodes one warning naming the renderer, nothing written.
    SpriteRendererInstanceData sprite = {{0.1f, 0.2f, 0.3f, 0.4f}, 1, 0};
    // Two sprites of 8 bytes each: two nodes are needed to show that the warning below comes once
    // per fill and not once per node.
    NodeFixture sprites(2, 8);
    for (RenderNode& node : sprites.nodes)
    {
        // The node only points at the sprite data, which therefore has to outlive both fills.
        node.customData = &sprite;
        node.drawCallback = &FakeSpriteDraw;
        node.rendererInstanceID = 42;
    }
    const std::vector<InstancedProperty> flip = {
        Entry(GetInstancingBuiltinName(1), kInstancingBuiltinSpriteFlip, kInstancedFloat, kInstancedVector, 2, 0, 8)};
    SetSpriteRendererDrawCallback(&FakeSpriteDraw);
    sprites.Fill(flip, nullptr);
    // The sprite's first flip value is 1 and its second 0; a set flip is written as -1 and a clear
    // one as 1.
    EXPECT_EQ(sprites.FloatAt(0), -1.0f);
    EXPECT_EQ(sprites.FloatAt(4), 1.0f);
    // With no callback registered, the same nodes no longer count as sprites, though their
    // customData is unchanged. This also leaves nothing registered after the test.
    SetSpriteRendererDrawCallback(nullptr);
    std::fill(sprites.buffer.begin(), sprites.buffer.end(), 0xCD);
    LogEntryCapture log;
    sprites.Fill(flip, nullptr);
    const auto logged = log.Entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.");
    EXPECT_EQ(logged[0].instanceID, 42);
    EXPECT_EQ(sprites.buffer, std::vector<uint8_t>(16, 0xCD));
}

TEST(InstanceDataFill, MaterialPropertiesRunByLayoutHashAndConvert)
{
    const FastPropertyName tint = SheetTestName("_FillTint");
    ShaderPropertySheet blockA(kMemShader), blockB(kMemShader), material(kMemShader);
    blockA.SetVector(tint, Vector4f(1, 2, 3, 4), 0);
    blockB.SetVector(tint, Vector4f(5, 6, 7, 8), 0);
    material.SetVector(tint, Vector4f(9, 9, 9, 9), 0);

    NodeFixture fixture(3, 16);
    fixture.nodes[0].customProperties = &blockA;
    fixture.nodes[1].customProperties = &blockB;
    // Nodes with equal hashes may be handled as one run, but the values must still come from each
    // node's own block. Reusing blockA for node 1 would give 1 to 4 in its slot instead of 5 to 8.
    fixture.nodes[0].customPropertiesLayoutHash = fixture.nodes[1].customPropertiesLayoutHash = 77; // same layout
    const std::vector<InstancedProperty> vector = {Entry(tint, kInstancingBuiltinNone, kInstancedFloat, kInstancedVector, 4, 0, 16)};
    fixture.Fill(vector, &material);
    // The last four values are the material's, because node 2 has no block.
    const float expected[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(4 * i)), expected[i]) << i;

    // Without the property anywhere: zeros. As halves: 1.0 and 2.0 become 0x3C00 and 0x4000.
    fixture.Fill(vector, nullptr, 2, 1); // node 2 has no block and there is no material
    // Slot 0 held 1 to 4 from the previous fill, so zeros here prove that it was written and not
    // skipped.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fixture.FloatAt(static_cast<size_t>(4 * i)), 0.0f) << i;
    std::fill(fixture.buffer.begin(), fixture.buffer.end(), 0xCD);
    // Two half components take 2 * 2 = 4 bytes, so both are read back with one 4-byte copy.
    const std::vector<InstancedProperty> half = {Entry(tint, kInstancingBuiltinNone, kInstancedHalf, kInstancedVector, 2, 0, 16)};
    fixture.Fill(half, &material, 0, 1);
    uint16_t halves[2];
    std::memcpy(halves, fixture.buffer.data(), 4);
    EXPECT_EQ(halves[0], 0x3C00);
    EXPECT_EQ(halves[1], 0x4000);

    // An unhandled and an unsupported entry are warned about once per fill and left unwritten.
    std::fill(fixture.buffer.begin(), fixture.buffer.end(), 0xCD);
    // Both entries carry the same name, so the two messages differ only in the reason given. Three
    // slots of 16 bytes make the 48 bytes that must stay 0xCD.
    const std::vector<InstancedProperty> bad = {
        Entry(tint, kInstancingBuiltinNone, kInstancedHalf, kInstancedMatrix, 32, 0, 16),
        Entry(tint, kInstancingBuiltinNone, kInstancedInt, kInstancedMatrix, 6, 0, 16),
    };
    LogEntryCapture log;
    fixture.Fill(bad, &material);
    EXPECT_EQ(log.Count("Instancing: Unhandled property '_FillTint'. Values are undefined."), 1u);
    EXPECT_EQ(log.Count("Instancing: Ignore property '_FillTint' because the data type is not supported. Values are undefined."), 1u);
    EXPECT_EQ(fixture.buffer, std::vector<uint8_t>(48, 0xCD));
}

TEST(InstanceDataFill, PropertyBlockArraysFallBackPastTheirLengthAndChunksReadFromTheirFirstElement)
{
    const FastPropertyName color = SheetTestName("_BlockColor");
    Vector4f colors[10];
    for (int i = 0; i < 10; ++i)
        colors[i] = Vector4f(static_cast<float>(i), 0, 0, 1);
    ShaderPropertySheet block(kMemShader), material(kMemShader), empty(kMemShader);
    // The array has 10 elements for 16 instances, so slots 10 to 15 have to find their value
    // elsewhere.
    block.SetArrayProperty(color, kShaderPropVector, colors, 10);
    material.SetVector(color, Vector4f(7, 7, 7, 7), 0);
    Matrix4x4f matrices[16];
    for (Matrix4x4f& m : matrices)
        m.SetIdentity();
    const std::vector<InstancedProperty> entries = {Entry(color, kInstancingBuiltinNone, kInstancedFloat, kInstancedVector, 4, 0, 16)};

    // The material has the property and gives 7 past the end of the array; the empty sheet lacks
    // it and gives 0.
    for (const ShaderPropertySheet* fallback : {&material, &empty})
    {
        std::vector<uint8_t> buffer(16 * 16, 0xCD);
        void* data = buffer.data();
        FillInstanceDataFromPropertyBlock(entries.data(), 1, &data, 0, 16, fallback, matrices, &block);
        for (int k = 0; k < 16; ++k)
        {
            float first;
            std::memcpy(&first, buffer.data() + 16 * k, 4);
            const float expected = k < 10 ? static_cast<float>(k) : fallback == &material ? 7.0f : 0.0f;
            EXPECT_EQ(first, expected) << k;
        }
    }
    // The second chunk of 4 (first index 4) reads elements 4 to 7 into slots 0 to 3.
    std::vector<uint8_t> buffer(4 * 16, 0xCD);
    // The buffer has room for just these four slots. Placing element 4 by its absolute index would
    // put it at byte 64, past the end.
    void* data = buffer.data();
    FillInstanceDataFromPropertyBlock(entries.data(), 1, &data, 4, 4, &material, matrices, &block);
    for (int k = 0; k < 4; ++k)
    {
        float first;
        std::memcpy(&first, buffer.data() + 16 * k, 4);
        EXPECT_EQ(first, static_cast<float>(4 + k));
    }
}
