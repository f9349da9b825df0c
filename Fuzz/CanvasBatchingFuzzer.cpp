// Decodes a canvas element list from the bytes and runs it through the batching chain (flatten,
// sort, batch and the geometry job) on the recording device, whose buffers refuse a write past
// their mapped range: rectangles of any float (NaN, infinities, 1e30), lifted or flat, nested
// placeholders, clipping, culling, materials that do not resolve, submesh records that point
// past their mesh, draw counts and totals of any value give a defined result and no write out
// of bounds. Layout: the element count (first byte, at most 64), a vertex and an index total
// adjustment (one signed byte each), then 32 bytes per element (read as zero past the end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
constexpr size_t kElementBytes = 32;

struct BatchingWorld
{
    RecordingGfxDevice* device = nullptr;
    Mesh* mesh = nullptr;
    int32_t materials[2] = {};

    BatchingWorld()
    {
        device = new RecordingGfxDevice();
        SetGfxDevice(device);
        mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        // Two quads in one submesh: 8 vertices, 12 indices.
        const Vector3f positions[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {3, 0, 0}};
        const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        mesh->SetVertices(positions, 8);
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices(indices, 12, true, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();
        for (int32_t& id : materials)
            id = Material::ProduceInitialized()->GetInstanceID();
    }
};

float FloatAt(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static BatchingWorld* s_World = [] {
        InitializeRuntime();
        InitializeEngine();
        return new BatchingWorld();
    }();
    if (size < 3)
        return 0;
    const size_t count = data[0] % 65;
    std::vector<uint8_t> bytes(3 + count * kElementBytes, 0);
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    SharedMeshData* meshData = s_World->mesh->AcquireSharedMeshData();
    std::vector<UI::CanvasElement> elements(count);
    int64_t vertexTotal = int8_t(bytes[1]);
    int64_t indexTotal = int8_t(bytes[2]);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = bytes.data() + 3 + i * kElementBytes;
        UI::CanvasElement& e = elements[i];
        const uint8_t flags = p[16];
        e.placeholder = flags & 1;
        e.clippingEnabled = (flags >> 1) & 1;
        e.cull = (flags >> 2) & 1;
        e.alphaOnlyTexture = (flags >> 3) & 1;
        if ((flags & 16) == 0)
        {
            e.meshData = meshData;
            meshData->AddRef();
        }
        e.drawCount = (flags >> 5) & 7;
        e.subMeshes[0] = meshData->m_SubMeshes[0];
        e.subMeshes[0].firstVertex += int8_t(p[17]);
        e.subMeshes[0].vertexCount += int8_t(p[18]);
        e.subMeshes[0].firstByte += uint32_t(int8_t(p[19])) * 2u;
        e.subMeshes[0].indexCount += int8_t(p[20]);
        for (int k = 0; k < UI::kMaxCanvasElementSubMeshes; ++k)
            e.materials[k] = p[21] % 3 == 2 ? 12345 : s_World->materials[p[21] % 2];
        e.mainTexture = p[22];
        e.color.a = p[23] / 255.0f;
        e.inheritedAlpha = p[24] / 128.0f;
        e.localBounds.min = Vector3f(FloatAt(p), FloatAt(p + 4), 0.0f);
        e.localBounds.max = Vector3f(FloatAt(p + 8), FloatAt(p + 12), float(int8_t(p[25])) * 0.01f);
        e.UpdateCanvasBounds();
        e.clipRect = Vector4f(FloatAt(p), FloatAt(p + 4), FloatAt(p + 8), FloatAt(p + 12));
        e.elementIndex = int32_t(i);
        vertexTotal += e.subMeshes[0].vertexCount;
        indexTotal += e.subMeshes[0].indexCount;
    }
    UI::CanvasUpdateParams params;
    params.notWorldSpace = bytes[1] & 1;
    params.bucketFactor = (bytes[2] & 15) / 15.0f;
    params.minimumBucket = 1 + bytes[2] / 16;
    params.channelFlags = bytes[1] & 31;
    UI::CanvasBatchData batchData;
    const uint32_t vertices = uint32_t(std::max<int64_t>(0, std::min<int64_t>(vertexTotal, 1 << 20)));
    const uint32_t indexes = uint32_t(std::max<int64_t>(0, std::min<int64_t>(indexTotal, 1 << 20)));
    UI::CanvasScheduleGeometryJobs(batchData, int(count), elements.data(), vertices, indexes, params, 1.0f);
    batchData.Release();
    for (UI::CanvasElement& e : elements)
        e.ReleaseMesh();
    meshData->Release();
    s_World->device->ClearCalls();
    return 0;
}
