/*
 * Checks how instanced draws are cut into chunks, batched by mesh and given constant buffers, with
 * a recording device keeping the draws, uploads and binds. The helpers build a layout from a
 * made-up program, which sets the largest chunk, and a queue of nodes whose matrices carry their
 * index. Drawing goes through render nodes, through a property block or through the warmup. In
 * these cases each chunk is filled and uploaded once, and several draws may share it at different
 * base instances.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Tests/Runtime/GfxDevice/Instancing/InstancingTestSupport.h"

namespace
{
// Counts callback calls across tests, so a test that checks it has to reset it before drawing. The
// callback is a plain function here and keeps no state of its own.
int g_MeshDrawDataCalls = 0;

bool FakeMeshDrawData(const void*, uint32_t, int subMesh, InstancedMeshDrawData& out)
{
    ++g_MeshDrawDataCalls;
    out.range.indexCount = 36;
    // The byte offset shows in the recorded draw which submesh was asked for: submesh 1 gives 72.
    out.range.firstIndexByte = static_cast<uint32_t>(subMesh) * 72;
    return true;
}

// A layout of object-to-world matrices in a buffer declared for `arraySize` instances.
struct MatrixLayout
{
    // A matrix of 4 x 4 floats takes 64 bytes, so 511 instances declare 32704 bytes. The declared
    // array size becomes the most instances one chunk can hold.
    explicit MatrixLayout(int arraySize)
    {
        const int cb = program.AddBuffer("OndrelInstancingDraw", arraySize * 64);
        program.AddValue(cb, "ondrel_ObjectToWorldArray", 0, arraySize, 4, 4);
        // Only the first stage has a program; the remaining pointers are null.
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&program.params};
        layout.BuildFromPrograms(stages);
    }
    InstancingProgram program;
    InstancingLayout layout;
};

// Nodes whose geometry ids are given; world matrices carry the node index as translation.
struct NodeQueue
{
    // Equal geometry ids in a row stand for one mesh that can be drawn in a single call. Entry i
    // refers to node i, so a translation read from an upload names the node that filled the slot.
    explicit NodeQueue(const std::vector<uint32_t>& geometryIDs) : queue(kMemTempAlloc)
    {
        for (size_t i = 0; i < geometryIDs.size(); ++i)
        {
            RenderNode& node = *queue.AddNode();
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = static_cast<float>(i);
            node.geometryID = geometryIDs[i];
            InstanceNodeEntry entry;
            entry.nodeIndex = static_cast<uint32_t>(i);
            entries.push_back(entry);
        }
    }
    RenderNodeQueue queue;
    std::vector<InstanceNodeEntry> entries;
};

// Lists instance counts in draw order, so one comparison checks both the number of draws and how
// they were split.
std::vector<uint32_t> Counts(const InstancingRecordingDevice& device)
{
    std::vector<uint32_t> counts;
    for (const auto& draw : device.draws)
        counts.push_back(draw.range.instanceCount);
    return counts;
}
} // namespace

TEST(InstancedDrawing, LongRunsSplitIntoChunksOfTheMaximum)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    MatrixLayout matrices(511);
    NodeQueue nodes(std::vector<uint32_t>(1500, 1));
    g_MeshDrawDataCalls = 0;
    DrawInstancedRenderNodes(matrices.layout, nodes.queue, nodes.entries.data(), 1500, 3, &FakeMeshDrawData);
    InstancingRecordingDevice& device = scope.device;
    // 1500 = 511 + 511 + 478.
    EXPECT_EQ(Counts(device), (std::vector<uint32_t>{511, 511, 478}));
    for (const auto& draw : device.draws)
    {
        EXPECT_EQ(draw.range.baseInstance, 0u);
        // The ID is the base instance plus one half, so 0 becomes 0.5.
        EXPECT_EQ(draw.baseInstanceID, 0.5f);
    }
    EXPECT_EQ(g_MeshDrawDataCalls, 1) << "chunk boundaries inside one mesh reuse its draw data";
    ASSERT_EQ(device.uploads.size(), 3u);
    // Three chunks leave three dependencies on the queue.
    EXPECT_EQ(nodes.queue.GetDependencyCount(), 3u);
    // Chunk 2 holds nodes 1022 to 1499: the translation of slot 0 is 1022.
    float translation;
    std::memcpy(&translation, device.uploads[2][0].data() + 12 * 4, 4);
    EXPECT_EQ(translation, 1022.0f);
    // Only the used part is uploaded: 478 * 64 = 30592 bytes, not the 32704 declared.
    EXPECT_EQ(device.uploads[2][0].size(), 478u * 64);
    EXPECT_TRUE(device.binds.empty()) << "declared sizes are never rebound";
}

TEST(InstancedDrawing, MeshRunsShareOneChunkWithTheirOffsetsAsBaseInstances)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    MatrixLayout matrices(4);
    NodeQueue nodes({1, 1, 2, 2, 1, 1, 1});
    // Geometry alone would join entries 4 to 6 into one draw; the different submesh in the middle
    // splits them into three.
    nodes.entries[5].subMeshIndex = 1; // another submesh of the same mesh
    g_MeshDrawDataCalls = 0;
    DrawInstancedRenderNodes(matrices.layout, nodes.queue, nodes.entries.data(), 7, 3, &FakeMeshDrawData);
    InstancingRecordingDevice& device = scope.device;
    // Chunk 1: [1 1][2 2]; chunk 2 starts at entry 4: [1][1 (submesh 1)][1].
    EXPECT_EQ(Counts(device), (std::vector<uint32_t>{2, 2, 1, 1, 1}));
    // The base counts instances from the start of the chunk, so it returns to 0 when the second
    // chunk begins.
    const uint32_t bases[] = {0, 2, 0, 1, 2};
    for (size_t i = 0; i < device.draws.size(); ++i)
    {
        EXPECT_EQ(device.draws[i].range.baseInstance, bases[i]) << i;
        EXPECT_EQ(device.draws[i].baseInstanceID, static_cast<float>(bases[i]) + 0.5f) << i;
    }
    EXPECT_EQ(device.uploads.size(), 2u);
    // Draw data is fetched for each of the five draws. Entry 6 goes back to submesh 0 and is
    // fetched again, although entry 4 used the same data.
    EXPECT_EQ(g_MeshDrawDataCalls, 5);
    EXPECT_EQ(device.draws[3].range.firstIndexByte, 72u);
}

TEST(InstancedDrawing, RunTimeSizedBuffersBindRoundedOrExactSizes)
{
    struct Case
    {
        int renderer;
        int boundCount;
        uint32_t boundSize;
    };
    // 40 instances of a 32-byte struct (members at 0 and 16): 39 x 32 + 32 = 1280 bytes.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 64, 2048},
        {kGfxRendererMetal, 40, 1280},
    };
    for (const Case& c : cases)
    {
        // The second argument limits the buffer to 500 structs of 32 bytes plus 16 bytes, too few
        // for another instance, so the maximum is 16016 / 32 = 500 rounded down.
        ScopedInstancingDevice scope(c.renderer, 500 * 32 + 16);
        InstancingProgram program;
        const int cb = program.AddBuffer("OndrelInstancingSized", 64);
        const int s = program.AddStruct(cb, "_SizedStruct", 0, 32, 2);
        program.AddValue(cb, "_SizedA", 0, 0, 1, 4, s);
        program.AddValue(cb, "_SizedB", 16, 0, 1, 4, s);
        const InstancingLayout layout = BuildLayout(&program.params);
        ASSERT_EQ(layout.GetMaxInstances(), 500);
        NodeQueue nodes(std::vector<uint32_t>(40, 1));
        DrawInstancedRenderNodes(layout, nodes.queue, nodes.entries.data(), 40, 3, &FakeMeshDrawData);
        InstancingRecordingDevice& device = scope.device;
        const ConstantBufferKey declared = layout.GetConstantBufferKeys()[0];
        ASSERT_EQ(device.binds.size(), 2u) << c.renderer;
        // OpenGL ES 3.x rounds 40 up to 64, the next multiple of 32, and binds 64 * 32 = 2048
        // bytes. Metal binds exactly 40. The allocation is 1280 bytes on both, so only the bound
        // size is rounded.
        EXPECT_EQ(device.binds[0].instanceCount, c.boundCount);
        EXPECT_EQ(device.binds[0].oldKeys[0], declared);
        EXPECT_EQ(GetConstantBufferKeySize(device.binds[0].newKeys[0]), c.boundSize);
        // The replacement key changes the size but keeps the name.
        EXPECT_EQ(GetConstantBufferKeyName(device.binds[0].newKeys[0]), GetConstantBufferKeyName(declared));
        EXPECT_EQ(device.allocations[0], (std::vector<uint64_t>{1280}));
        // Bound back to the declared buffers with count 0.
        EXPECT_EQ(device.binds[1].instanceCount, 0);
        EXPECT_EQ(device.binds[1].newKeys[0], declared);
        EXPECT_EQ(GetConstantBufferKeySize(device.binds[1].oldKeys[0]), c.boundSize);
        // Nothing per instance is read from materials here: the fill wrote zeros.
        EXPECT_EQ(device.uploads[0][0], std::vector<uint8_t>(1280, 0));
    }
}

TEST(InstancedDrawing, PropertyBlocksDrawTheirMatricesInChunksEachWithItsOwnFill)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES20, 65536);
    MatrixLayout matrices(500);
    ShaderPropertySheet block(kMemShader);
    std::vector<Matrix4x4f> values(1023);
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i].SetIdentity();
        values[i].Get(1, 3) = static_cast<float>(i);
    }
    // No instance count is passed to the draw; it comes from the length of this array, 1023 = 500
    // + 500 + 23.
    block.SetArrayProperty(GetInstancingBuiltinName(kInstancingBuiltinObjectToWorld), kShaderPropMatrix, values.data(), 1023);
    InstancedMeshBuffers mesh;
    DrawBuffersRange range;
    // A base instance set by the caller reaches each chunk's draw unchanged, instead of growing by
    // 500.
    range.baseInstance = 3;
    DrawMeshInstancedFromPropertyBlock(matrices.layout, block, mesh, range, 3);
    InstancingRecordingDevice& device = scope.device;
    EXPECT_EQ(Counts(device), (std::vector<uint32_t>{500, 500, 23}));
    for (const auto& draw : device.draws)
        EXPECT_EQ(draw.range.baseInstance, 3u);
    ASSERT_EQ(device.uploads.size(), 3u);
    float y;
    // Float 3 * 4 + 1 = 13 is the y translation. The third chunk starts at matrix 1000, and its
    // upload must still hold that after all chunks are filled.
    std::memcpy(&y, device.uploads[2][0].data() + 13 * 4, 4);
    EXPECT_EQ(y, 1000.0f);
    EXPECT_EQ(block.GetRefCount(), 1) << "the fill jobs gave their references back";

    // Without the matrix array nothing is drawn.
    ShaderPropertySheet none(kMemShader);
    // Earlier draws are dropped so that the check below sees just the second call.
    device.draws.clear();
    DrawMeshInstancedFromPropertyBlock(matrices.layout, none, mesh, range, 3);
    EXPECT_TRUE(device.draws.empty());
}

TEST(InstancedDrawing, WarmupBindsGrowingCountsThenNone)
{
    ScopedInstancingDevice scope(kGfxRendererOpenGLES3x, 100 * 32 + 16);
    InstancingProgram program;
    const int cb = program.AddBuffer("OndrelInstancingWarm", 64);
    const int s = program.AddStruct(cb, "_WarmStruct", 0, 32, 2);
    program.AddValue(cb, "ondrel_ObjectToWorldArray", 0, 0, 4, 4, s);
    const InstancingLayout layout = BuildLayout(&program.params);
    ASSERT_EQ(layout.GetMaxInstances(), 100);
    int draws = 0;
    // The callback captures nothing and reaches its counter through the user pointer.
    EXPECT_TRUE(RunInstancingWarmup(layout, [](void* user) { ++*static_cast<int*>(user); }, &draws));
    InstancingRecordingDevice& device = scope.device;
    std::vector<int> counts;
    for (const auto& bind : device.binds)
        counts.push_back(bind.instanceCount);
    // The set-up for the maximum, then 32, 64, 96, 100 and 0.
    EXPECT_EQ(counts, (std::vector<int>{100, 32, 64, 96, 100, 0}));
    // One draw each for 32, 64, 96 and 100; neither the set-up bind nor the final bind with 0
    // draws.
    EXPECT_EQ(draws, 4);
    ASSERT_EQ(device.uploads.size(), 1u);
    float diagonal[4];
    // Steps of five floats walk the diagonal of a 4 x 4 matrix: floats 0, 5, 10 and 15. Ones at
    // both ends fit an identity matrix in slot 0.
    for (int i = 0; i < 4; ++i)
        std::memcpy(&diagonal[i], device.uploads[0][0].data() + 4 * (5 * i), 4);
    EXPECT_EQ(diagonal[0], 1.0f);
    EXPECT_EQ(diagonal[3], 1.0f);

    // A layout of declared sizes is not warmed up.
    MatrixLayout declared(8);
    EXPECT_FALSE(PrepareInstancingWarmup(declared.layout));
}
