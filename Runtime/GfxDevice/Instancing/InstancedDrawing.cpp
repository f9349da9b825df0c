/*
 * Draws many instances of a mesh with few calls by splitting them into chunks that fit the
 * layout's constant buffers. For each chunk, buffer memory is sized and allocated, a job is
 * scheduled to write the instance values into it, the buffers are uploaded with that job's fence,
 * and only then are the draws issued. One path takes its instances from a render queue, the other
 * from the matrix array of a property block. Runtime-sized layouts also rebind their buffers per
 * chunk and get the declared bindings back at the end. A warmup path runs the same setup over a
 * range of instance counts.
 */
#include "Runtime/GfxDevice/Instancing/InstancedDrawing.h"

#include <cstring>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace InstancedDrawingDetail
{
// A run of consecutive node entries drawn with one call. chunkOffset is its first instance's place
// within the chunk, and 0 marks the batch that opens a new chunk. meshChanged tells the draw loop
// to fetch mesh data again.
struct InstanceBatch
{
    uint32_t start;
    uint32_t count;
    uint32_t chunkOffset;
    bool meshChanged;
};

// One fill job's own copies, in one block: this header, the property list, the buffer pointers.
struct FillJobData
{
    InstancedProperty* properties;
    int propertyCount;
    void** data;
    int first;
    int count;
    const ShaderPropertySheet* material;
    const InstanceNodeEntry* nodeEntries;
    const RenderNode* nodes;
    const Matrix4x4f* matrices;
    ShaderPropertySheet* block;
};

// Copies the property list and the buffer pointers, because the caller reuses its arrays for the
// next chunk while this job may still be running. The material sheet is kept as a plain pointer
// and has to outlive the job.
FillJobData* NewFillJobData(const InstancingLayout& layout, void* const* dataPointers, int first, int count)
{
    const size_t propertyCount = layout.GetProperties().size();
    const size_t keyCount = layout.GetConstantBufferKeys().size();
    // Each part starts at a multiple of 16 bytes, matching the alignment of the block. A header of
    // 72 bytes, for example, puts the properties at byte 80.
    const size_t propertiesAt = (sizeof(FillJobData) + 15) & ~size_t(15);
    const size_t dataAt = propertiesAt + ((propertyCount * sizeof(InstancedProperty) + 15) & ~size_t(15));
    uint8_t* block = static_cast<uint8_t*>(ONDREL_MALLOC_ALIGNED(kMemTempJobAlloc, dataAt + keyCount * sizeof(void*), 16));
    // The empty parentheses zero the members, so the node, matrix and block pointers that a given
    // kind of job doesn't set stay null.
    FillJobData* job = new (block) FillJobData();
    job->properties = reinterpret_cast<InstancedProperty*>(block + propertiesAt);
    if (propertyCount != 0)
        std::memcpy(job->properties, layout.GetProperties().data(), propertyCount * sizeof(InstancedProperty));
    job->propertyCount = static_cast<int>(propertyCount);
    job->data = reinterpret_cast<void**>(block + dataAt);
    for (size_t i = 0; i < keyCount; ++i)
        job->data[i] = dataPointers[i];
    job->first = first;
    job->count = count;
    job->material = layout.GetMaterialSheet();
    return job;
}

// The header sits at the very start of the allocation, so freeing its address frees the properties
// and pointers as well.
void FreeFillJobData(FillJobData* job)
{
    job->~FillJobData();
    ONDREL_FREE(kMemTempJobAlloc, job);
}

void RenderNodeFillJob(void* userData)
{
    FillJobData* job = static_cast<FillJobData*>(userData);
    FillInstanceDataFromRenderNodes(job->properties, job->propertyCount, job->data, job->first, job->count, job->material, job->nodeEntries,
        job->nodes);
    FreeFillJobData(job);
}

void PropertyBlockFillJob(void* userData)
{
    FillJobData* job = static_cast<FillJobData*>(userData);
    FillInstanceDataFromPropertyBlock(job->properties, job->propertyCount, job->data, job->first, job->count, job->material, job->matrices,
        job->block);
    // Gives back the reference taken when the job was scheduled. It must come after the fill,
    // which reads the block and possibly matrices stored inside it.
    if (job->block != nullptr)
        job->block->Release();
    FreeFillJobData(job);
}

// Rounds up to the next multiple: 33 with 32 gives 64, while 64 stays 64. The multiple must not be
// zero.
uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The per-key arrays of one draw call: the bound keys, the data pointers and the sizes.
struct ChunkBuffers
{
    // The bindings start as the layout's declared keys. SetupInstancingConstantBuffers then
    // overwrites them with sized keys for each chunk, so they always describe what is bound at the
    // moment.
    explicit ChunkBuffers(const InstancingLayout& layout)
        : bindings(kMemTempAlloc), data(kMemTempAlloc), sizes(kMemTempAlloc)
    {
        const dynamic_array<ConstantBufferKey>& keys = layout.GetConstantBufferKeys();
        bindings.assign(keys.begin(), keys.end());
        data.resize_initialized(keys.size(), nullptr);
        sizes.resize_initialized(keys.size(), 0);
    }
    int Count() const { return static_cast<int>(bindings.size()); }
    dynamic_array<ConstantBufferKey> bindings;
    dynamic_array<void*> data;
    dynamic_array<uint64_t> sizes;
};

// The fence ties the upload to the job that may still be writing the memory, so callers don't wait
// for the fill themselves.
void Upload(GfxDevice& device, JobFence fence, ChunkBuffers& buffers)
{
    device.UpdateConstantBuffers(fence, buffers.data.data(), buffers.bindings.data(), buffers.sizes.data(), buffers.Count());
}

// Swaps the sized keys of the last chunk for the declared ones and resets the instance count to 0,
// so later draws don't inherit this call's sizes. Layouts of fixed size never changed their
// bindings.
void BindDeclaredBuffers(const InstancingLayout& layout, GfxDevice& device, ChunkBuffers& buffers)
{
    if (layout.IsRuntimeSized())
        device.SetConstantBuffers(buffers.bindings.data(), layout.GetConstantBufferKeys().data(), buffers.Count(), 0);
}

// Copies what a property block sets that the programs read as plain uniforms.
void CopyPlainUniforms(const InstancingLayout& layout, const ShaderPropertySheet& block, ShaderPropertySheet& sheet)
{
    // The block keeps its properties grouped by type, and each type's range ends where the next
    // one starts. The type is therefore known from the loop, and the default case below can only
    // be a buffer.
    for (int range = kShaderPropFloat; range <= kShaderPropBuffer; ++range)
    {
        for (int i = block.GetTypeStart(range); i < block.GetTypeStart(range + 1); ++i)
        {
            const FastPropertyName name(block.GetNames()[i]);
            // Instanced properties are left out because the fill job delivers them through the
            // constant buffers.
            if (layout.PropertyKind(name) != kInstancingKindPlainUniform)
                continue;
            const uint32_t offset = GetShaderPropOffset(block.GetDescs()[i]);
            const void* value = block.GetValuePtr(offset);
            switch (range)
            {
            // Only one element is copied for each property, even if the block stores an array
            // under that name.
            case kShaderPropFloat:
            {
                float f;
                std::memcpy(&f, value, 4);
                sheet.SetFloat(name, f, 0);
                break;
            }
            case kShaderPropVector:
            {
                Vector4f v;
                std::memcpy(&v, value, 16);
                sheet.SetVector(name, v, 0);
                break;
            }
            case kShaderPropMatrix:
            {
                Matrix4x4f m;
                std::memcpy(m.m_Data, value, 64);
                sheet.SetMatrix(name, m, 0);
                break;
            }
            case kShaderPropTexture:
            {
                const ShaderTextureValue& texture = block.GetTextureValue(static_cast<int>(offset));
                sheet.SetTextureID(name, texture.texID, texture.texDim, texture.auxValue);
                break;
            }
            default:
            {
                ComputeBufferID buffer;
                std::memcpy(&buffer, value, sizeof(buffer));
                sheet.SetBuffer(name, buffer, 0);
                break;
            }
            }
        }
    }
}
} // namespace InstancedDrawingDetail

// Works out the byte size of every buffer for one chunk, rebinds the buffers if the layout is
// runtime-sized, and allocates the memory to fill. All three arrays need one slot per layout key.
// With no keys or no instances it returns without touching them.
void SetupInstancingConstantBuffers(const InstancingLayout& layout, GfxDevice& device, void** dataPointers, ConstantBufferKey* bindings,
    uint64_t* sizes, int instanceCount)
{
    using namespace InstancedDrawingDetail;
    const int count = static_cast<int>(layout.GetConstantBufferKeys().size());
    if (count == 0 || instanceCount <= 0)
        return;
    const int maximum = layout.GetMaxInstances();
    const uint32_t caps = GetInstancingCaps();
    dynamic_array<ConstantBufferKey> oldKeys(kMemTempAlloc);
    // The loop below overwrites the bindings in place, but the device needs both the old and the
    // new keys to swap them.
    oldKeys.assign(bindings, bindings + count);
    int bound = instanceCount;
    if (layout.IsRuntimeSized() && (caps & kInstancingRoundInstanceCount) != 0)
    {
        // Rounding means that nearby instance counts share one bound size: 1 to 32 instances all
        // bind as 32. The cap keeps the result within the layout's maximum.
        bound = static_cast<int>(RoundUp(static_cast<uint64_t>(instanceCount), 32));
        if (bound > maximum)
            bound = maximum;
    }
    for (int i = 0; i < count; ++i)
    {
        const InstancedProperty& last = layout.GetProperties()[layout.GetLastEntries()[i]];
        // The last instance needs only the bytes up to the end of the buffer's last entry, not a
        // whole stride. With offset 64, stride 128 and 16 floats the tail is 128, so 10 instances
        // need 9 * 128 + 128 = 1280 bytes.
        const uint64_t tail = last.offset + static_cast<uint64_t>(InstancedValueTypeSize(last.valueType)) * last.components;
        sizes[i] = static_cast<uint64_t>(instanceCount - 1) * last.stride + tail;
        if (layout.IsRuntimeSized())
        {
            // The bound size may exceed the bytes actually filled. In the example above, a count
            // rounded to 32 gives 31 * 128 + 128 = 4096, already a multiple of 2048; without count
            // rounding, 1280 becomes 2048.
            const uint64_t boundSize = (caps & kInstancingExactBufferSize) != 0
                ? sizes[i]
                : RoundUp(static_cast<uint64_t>(bound - 1) * last.stride + tail, 2048);
            bindings[i] = MakeConstantBufferKey(GetConstantBufferKeyName(bindings[i]), static_cast<uint32_t>(boundSize));
        }
    }
    if (layout.IsRuntimeSized())
        device.SetConstantBuffers(oldKeys.data(), bindings, count, bound);
    device.AllocateConstantBufferData(dataPointers, bindings, sizes, count);
}

// The entries and nodes are passed on as plain pointers, so both arrays must stay valid and
// unchanged until the fence completes.
void ScheduleRenderNodeInstanceFill(const InstancingLayout& layout, JobFence& fence, void* const* dataPointers, int first, int count,
    const InstanceNodeEntry* nodeEntries, const RenderNode* nodes)
{
    using namespace InstancedDrawingDetail;
    FillJobData* job = NewFillJobData(layout, dataPointers, first, count);
    job->nodeEntries = nodeEntries;
    job->nodes = nodes;
    ScheduleJob(fence, &RenderNodeFillJob, job);
}

void SchedulePropertyBlockInstanceFill(const InstancingLayout& layout, JobFence& fence, void* const* dataPointers, int first, int count,
    const Matrix4x4f* matrices, ShaderPropertySheet* block)
{
    using namespace InstancedDrawingDetail;
    FillJobData* job = NewFillJobData(layout, dataPointers, first, count);
    job->matrices = matrices;
    job->block = block;
    // The reference is taken before scheduling, because the job may run and release it at once.
    if (block != nullptr)
        block->AddRef();
    ScheduleJob(fence, &PropertyBlockFillJob, job);
}

// Entries are drawn in the order given, so instances merge into one draw only where the same mesh
// and submesh are adjacent. Unsorted input still draws, but with more calls.
void DrawInstancedRenderNodes(const InstancingLayout& layout, RenderNodeQueue& queue, const InstanceNodeEntry* nodeEntries, int entryCount,
    uint32_t channels, GetInstancedMeshDrawDataFunc getMeshDrawData)
{
    using namespace InstancedDrawingDetail;
    GfxDevice* device = GetGfxDevice();
    const int maximum = layout.GetMaxInstances();
    if (device == nullptr || nodeEntries == nullptr || entryCount <= 0 || getMeshDrawData == nullptr)
        return;
    if (maximum <= 0)
    {
        ErrorString("DrawInstancedRenderNodes: the layout cannot be drawn instanced");
        return;
    }
    const RenderNode* nodes = queue.GetNodes();

    // Draws never mix meshes or submeshes; a chunk holds at most `maximum` instances.
    dynamic_array<InstanceBatch> batches(kMemTempAlloc);
    // With a maximum of 4 and meshes A A B B B A, the batches (start, count, chunkOffset) become
    // (0, 2, 0), (2, 2, 2), (4, 1, 0) and (5, 1, 1): two chunks and four draws.
    batches.push_back(InstanceBatch{0, 0, 0, true});
    for (int i = 1; i < entryCount; ++i)
    {
        InstanceBatch& current = batches.back();
        const InstanceNodeEntry& head = nodeEntries[current.start];
        const uint32_t inChunk = static_cast<uint32_t>(i) - current.start + current.chunkOffset;
        const bool otherMesh = nodes[nodeEntries[i].nodeIndex].geometryID != nodes[head.nodeIndex].geometryID;
        const bool otherSubMesh = nodeEntries[i].subMeshIndex != head.subMeshIndex;
        const bool chunkFull = inChunk == static_cast<uint32_t>(maximum);
        if (!otherMesh && !chunkFull && !otherSubMesh)
            continue;
        current.count = static_cast<uint32_t>(i) - current.start;
        // A mesh change alone keeps the chunk going, so the offset carries on; a full chunk
        // restarts it at 0. If the mesh stays the same across a full chunk, meshChanged is false
        // and the fetched mesh data is reused.
        batches.push_back(InstanceBatch{static_cast<uint32_t>(i), 0, chunkFull ? 0u : inChunk, otherMesh || otherSubMesh});
    }
    batches.back().count = static_cast<uint32_t>(entryCount) - batches.back().start;

    // The first node's winding is used for the whole call, so the entries should not mix mirrored
    // and unmirrored transforms.
    device->SetOddNegativeScale((nodes[nodeEntries[0].nodeIndex].transformType & GfxDevice::kTransformOddNegativeScale) != 0);
    ShaderPropertySheet sheet(kMemTempAlloc);
    ChunkBuffers buffers(layout);
    InstancedMeshDrawData drawData;
    bool drawable = false;
    for (const InstanceBatch& batch : batches)
    {
        // A batch at offset 0 opens a chunk, and its buffers are filled for all the batches in
        // that chunk, not just this one. The size computed here agrees with the batch list, since
        // a chunk closes only when it is full or the entries run out.
        if (batch.chunkOffset == 0)
        {
            int chunk = entryCount - static_cast<int>(batch.start);
            if (chunk > maximum)
                chunk = maximum;
            SetupInstancingConstantBuffers(layout, *device, buffers.data.data(), buffers.bindings.data(), buffers.sizes.data(), chunk);
            JobFence fence;
            ScheduleRenderNodeInstanceFill(layout, fence, buffers.data.data(), static_cast<int>(batch.start), chunk, nodeEntries, nodes);
            // The job reads the queue's nodes after this function may have returned, so the queue
            // has to know about the fence.
            queue.AddDependency(fence);
            Upload(*device, fence, buffers);
        }
        if (batch.meshChanged)
        {
            const InstanceNodeEntry& head = nodeEntries[batch.start];
            drawData = InstancedMeshDrawData();
            drawable = getMeshDrawData(nodes[head.nodeIndex].customData, channels, static_cast<int>(head.subMeshIndex), drawData);
        }
        // Only the draw is skipped. The instances keep their slots in the chunk, so the offsets of
        // later batches remain correct.
        if (!drawable)
            continue;
        // The added half makes truncation to an integer tolerant of small float errors: offset 4
        // is sent as 4.5 and still reads as 4.
        sheet.SetFloat(GetBaseInstanceIDName(), static_cast<float>(batch.chunkOffset) + 0.5f, 0);
        device->ApplyShaderProperties(sheet);
        DrawBuffersRange range = drawData.range;
        range.instanceCount = batch.count;
        range.baseInstance = batch.chunkOffset;
        device->DrawBuffersFromIndexBuffer(drawData.indexBuffer, drawData.streams, drawData.streamCount, &range, 1, drawData.vertexDeclaration,
            channels);
    }
    BindDeclaredBuffers(layout, *device, buffers);
}

// The block's object-to-world array sets the number of instances. If the block has no such matrix
// property, nothing is drawn.
void DrawMeshInstancedFromPropertyBlock(const InstancingLayout& layout, ShaderPropertySheet& block, const InstancedMeshBuffers& mesh,
    const DrawBuffersRange& drawRange, uint32_t channels)
{
    using namespace InstancedDrawingDetail;
    GfxDevice* device = GetGfxDevice();
    const int maximum = layout.GetMaxInstances();
    if (device == nullptr)
        return;
    if (maximum <= 0)
    {
        ErrorString("DrawMeshInstancedFromPropertyBlock: the layout cannot be drawn instanced");
        return;
    }
    device->SetOddNegativeScale(false);
    const int matrixIndex = block.FindPropertyIndex(GetInstancingBuiltinName(kInstancingBuiltinObjectToWorld), kShaderPropMatrix);
    const int instances = matrixIndex >= 0 ? GetShaderPropArraySize(block.GetDescs()[matrixIndex]) : 0;
    if (instances == 0)
        return;
    const Matrix4x4f* matrices = static_cast<const Matrix4x4f*>(block.GetValuePtr(GetShaderPropOffset(block.GetDescs()[matrixIndex])));

    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(GetBaseInstanceIDName(), 0.0f, 0);
    CopyPlainUniforms(layout, block, sheet);
    device->ApplyShaderProperties(sheet);

    ChunkBuffers buffers(layout);
    // With 250 instances and a maximum of 100 the chunks are 100, 100 and 50. The earlier check
    // for a positive maximum is also what guarantees that this loop ends.
    for (int start = 0; start < instances; start += maximum)
    {
        const int chunk = instances - start < maximum ? instances - start : maximum;
        SetupInstancingConstantBuffers(layout, *device, buffers.data.data(), buffers.bindings.data(), buffers.sizes.data(), chunk);
        JobFence fence;
        // The matrices point into the block's own storage; the reference held by the job keeps
        // that storage alive.
        SchedulePropertyBlockInstanceFill(layout, fence, buffers.data.data(), start, chunk, matrices, &block);
        Upload(*device, fence, buffers);
        DrawBuffersRange range = drawRange;
        range.instanceCount = static_cast<uint32_t>(chunk);
        device->DrawBuffersFromIndexBuffer(mesh.indexBuffer, mesh.streams, mesh.streamCount, &range, 1, mesh.vertexDeclaration, channels);
    }
    BindDeclaredBuffers(layout, *device, buffers);
}

// Binds the buffers at their largest size with one valid instance in them: an identity transform,
// and zeros for looked-up values because both sheets are empty. Returns false when the layout
// isn't runtime-sized or cannot be drawn instanced.
bool PrepareInstancingWarmup(const InstancingLayout& layout)
{
    using namespace InstancedDrawingDetail;
    GfxDevice* device = GetGfxDevice();
    if (!layout.IsRuntimeSized() || layout.GetMaxInstances() <= 0 || device == nullptr)
        return false;
    ChunkBuffers buffers(layout);
    SetupInstancingConstantBuffers(layout, *device, buffers.data.data(), buffers.bindings.data(), buffers.sizes.data(), layout.GetMaxInstances());
    ShaderPropertySheet emptyBlock(kMemTempAlloc), emptyFallback(kMemTempAlloc);
    Matrix4x4f identity;
    identity.SetIdentity();
    FillInstanceDataFromPropertyBlock(layout.GetProperties().data(), static_cast<int>(layout.GetProperties().size()), buffers.data.data(), 0, 1,
        &emptyFallback, &identity, &emptyBlock);
    // The fill above ran directly on this thread, so there is no job to wait for and an empty
    // fence is enough.
    Upload(*device, JobFence(), buffers);
    return true;
}

// The preparation is tested last because it changes device state, which must not happen when the
// warmup isn't needed.
bool RunInstancingWarmup(const InstancingLayout& layout, void (*draw)(void* userData), void* userData)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !UsesRoundedInstancingArrays() || !PrepareInstancingWarmup(layout))
        return false;
    const int maximum = layout.GetMaxInstances();
    for (int step = 32;; step += 32)
    {
        // Goes through the counts that SetupInstancingConstantBuffers can bind when it rounds to
        // 32, ending at the maximum itself. A maximum of 100 gives 32, 64, 96 and 100.
        const int count = step < maximum ? step : maximum;
        device->SetConstantBuffers(nullptr, nullptr, 0, count);
        if (draw != nullptr)
            draw(userData);
        if (count >= maximum)
            break;
    }
    // Clears the instance count left by the last step, so that it doesn't affect later draws.
    device->SetConstantBuffers(nullptr, nullptr, 0, 0);
    return true;
}
