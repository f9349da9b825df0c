// Executes arbitrary command streams on the recording device against small reference lists: two
// materials and one that no longer exists, a mesh, two render textures and a destroyed one, draw
// records for a mesh, an instanced mesh and a missing renderer, and one property sheet. Unknown
// ids, commands running past the stream, indices past their lists, counts of any value and
// built-in identifiers past the device's tables give a defined result: no read outside the
// stream or a list. Layout: the first byte picks the queue (odd: asynchronous compute) and the
// no-restore flag (bit 1); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
struct StreamWorld
{
    RecordingGfxDevice* device = nullptr;
    int32_t materials[2] = {};
    int32_t mesh = 0;
    RenderTexture* textures[2] = {};
    ShaderPropertySheet* sheet = nullptr;

    StreamWorld()
    {
        device = new RecordingGfxDevice();
        SetGfxDevice(device);
        GetGraphicsCaps().maxRenderTextureSize = 256;
        GetGraphicsCaps().maxTextureSize = 256;
        for (int32_t& id : materials)
            id = Material::ProduceInitialized()->GetInstanceID();
        Mesh* m = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f positions[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m->SetVertices(positions, 4);
        m->SetSubMeshCount(1, false);
        m->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0);
        mesh = m->GetInstanceID();
        textures[0] = GetRenderBufferManager().GetTempBuffer(16, 16, 2, 0, 0, 1, 1);
        textures[1] = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 3, 0, 1, 1);
        sheet = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    }
};

void FillReferences(RenderingCommandBuffer& buffer, StreamWorld& world)
{
    buffer.m_MaterialReferences.push_back(world.materials[0]);
    buffer.m_MaterialReferences.push_back(world.materials[1]);
    buffer.m_MaterialReferences.push_back(987654); // destroyed since recording
    for (RenderTexture* texture : world.textures)
    {
        const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
        buffer.m_TextureReferences.push_back(id);
        buffer.m_RenderTextureReferences.push_back(id);
    }
    buffer.m_TextureReferences.push_back(987655);
    buffer.m_RenderTextureReferences.push_back(987655);
    CommandBufferDrawRecord record;
    record.mesh = world.mesh;
    buffer.m_DrawRecords.push_back(record);
    record.flags = 1;
    buffer.m_DrawRecords.push_back(record);
    record = CommandBufferDrawRecord();
    record.renderer = 987656;
    buffer.m_DrawRecords.push_back(record);
    world.sheet->AddRef();
    buffer.m_PropertySheets.push_back(world.sheet);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static StreamWorld* s_World = [] {
        InitializeRuntime();
        InitializeEngine();
        return new StreamWorld();
    }();
    if (size < 1)
        return 0;
    RenderingCommandBuffer* buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    buffer->SetName("fuzz");
    buffer->m_Stream.assign(data + 1, data + size);
    FillReferences(*buffer, *s_World);
    ShaderPassContext context(kMemTempAlloc);
    RenderNodeQueue queue(kMemTempAlloc);
    const int queueType = (data[0] & 1) != 0 ? 1 : kCommandBufferGraphicsQueue;
    buffer->Execute(context, queue, (data[0] & 2) != 0, nullptr, queueType, nullptr);
    buffer->ReleaseExecutionResources();
    buffer->Release();
    RenderTexture::SetActive(nullptr);
    s_World->device->ClearCalls();
    return 0;
}
