/*
 * Records rendering commands by appending them, in call order, to the byte stream of m_Buffer, and
 * runs none of them. An entry is a 4-byte kind, a fixed payload struct for that kind and, for a
 * few kinds, trailing array data. The recording methods clamp or reject some arguments, enter the
 * objects they use in side tables of m_Buffer, and store the resulting indices in the payload.
 * Some payloads carry an instance ID, an integer handle or a raw native pointer word instead of an
 * index. Stream and tables therefore belong together: an index in the stream means something only
 * beside the tables it was recorded with.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Rounds up with a bit mask, so the alignment must be a power of two. For 13 and 8 it computes 20
// & ~7 = 16; a value already aligned is unchanged.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Null becomes 0, which is how the tables and payloads here express "no object".
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Saturates instead of wrapping: 40000 is stored as 32767, where a plain cast would give -25536.
int16_t ClampToShort(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}
} // namespace

// Writes one entry. With 13 bytes in the stream, the kind goes to offset 16 and the payload to 20,
// or to 24 when the kind is eight-aligned. Code that walks the stream has to repeat exactly this
// rounding, since neither the padding nor the entry's size is stored.
template <class Payload>
void CommandBufferRecorder::Append(int32_t kind, const Payload& payload, const void* extra, size_t extraBytes)
{
    dynamic_array<uint8_t>& stream = m_Buffer.m_Stream;
    // The previous entry may end on any byte, because value parameters carry arbitrary byte
    // counts, so alignment is restored at the start of the next entry rather than at the tail of
    // the last.
    const size_t at = AlignUp(stream.size(), 4);
    const size_t payloadAt = IsCommandBufferCommandEightAligned(kind) ? AlignUp(at + 4, 8) : at + 4;
    // Growing may move the storage, so positions are kept as offsets and data() is read again
    // afterwards. The zero fill gives the padding bytes a defined value.
    stream.resize_initialized(payloadAt + sizeof(Payload) + extraBytes, 0);
    std::memcpy(stream.data() + at, &kind, sizeof(kind));
    std::memcpy(stream.data() + payloadAt, &payload, sizeof(Payload));
    // memcpy must not be given a null pointer even for zero bytes, and extra may be null when
    // there is no trailing data.
    if (extraBytes != 0)
        std::memcpy(stream.data() + payloadAt + sizeof(Payload), extra, extraBytes);
}

// Same layout as Append for a payload whose type isn't known here, or that is absent. A kind
// outside the known range is still written, with four-byte alignment; the range test comes first
// so that the alignment query only sees known kinds.
void CommandBufferRecorder::AppendRaw(int32_t kind, const void* payload, size_t bytes)
{
    dynamic_array<uint8_t>& stream = m_Buffer.m_Stream;
    const size_t at = AlignUp(stream.size(), 4);
    const bool eight = kind >= 0 && kind < kCommandBufferCommandKindCount && IsCommandBufferCommandEightAligned(kind);
    const size_t payloadAt = eight ? AlignUp(at + 4, 8) : at + 4;
    stream.resize_initialized(payloadAt + bytes, 0);
    std::memcpy(stream.data() + at, &kind, sizeof(kind));
    if (bytes != 0)
        std::memcpy(stream.data() + payloadAt, payload, bytes);
}

// Adds an entry on every call without looking for duplicates, so a material used by two draws has
// two indices. Null also gets a valid index, to an entry holding 0. The table keeps the instance
// ID and takes no reference on the material.
uint32_t CommandBufferRecorder::RegisterMaterial(Material* material)
{
    m_Buffer.m_MaterialReferences.push_back(InstanceIDOf(material));
    return static_cast<uint32_t>(m_Buffer.m_MaterialReferences.size() - 1);
}

// Unlike materials, a missing sheet adds no entry and is written as -1. The table stores the
// pointer itself, so a reference is taken for each entry, even for a sheet already listed, and
// each has to be released once when the entry goes away. The sheet's contents aren't copied here.
int32_t CommandBufferRecorder::RegisterSheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return -1;
    sheet->AddRef();
    m_Buffer.m_PropertySheets.push_back(sheet);
    return static_cast<int32_t>(m_Buffer.m_PropertySheets.size() - 1);
}

// Describes a draw outside the stream. The callers set either renderer or mesh to an instance ID
// and the other to 0; material is an index into the material table, not an ID. Flags are 1 for the
// instanced mesh draws and 0 for the others.
uint32_t CommandBufferRecorder::RegisterDrawRecord(int32_t renderer, int32_t mesh, uint32_t material, uint8_t flags)
{
    CommandBufferDrawRecord record;
    record.renderer = renderer;
    record.mesh = mesh;
    record.material = material;
    record.flags = flags;
    m_Buffer.m_DrawRecords.push_back(record);
    return static_cast<uint32_t>(m_Buffer.m_DrawRecords.size() - 1);
}

int32_t CommandBufferRecorder::RegisterTexture(Texture* texture)
{
    m_Buffer.m_TextureReferences.push_back(InstanceIDOf(texture));
    return static_cast<int32_t>(m_Buffer.m_TextureReferences.size() - 1);
}

// A texture that isn't a render texture is stored as 0, just like null. The entry is added either
// way, so the returned index is valid and can't be used to tell whether the texture was accepted.
int32_t CommandBufferRecorder::RegisterRenderTexture(Texture* texture)
{
    const bool isRenderTexture = texture != nullptr && texture->IsDerivedFrom(&ClassType::RenderTexture);
    m_Buffer.m_RenderTextureReferences.push_back(isRenderTexture ? texture->GetInstanceID() : 0);
    return static_cast<int32_t>(m_Buffer.m_RenderTextureReferences.size() - 1);
}

// Returns the pointer value itself, not an index. The list is a set of the words this buffer has
// recorded: a repeated pointer is added once, and null is never added but still returned as 0.
// Only the address is kept, so no ownership is taken.
uint64_t CommandBufferRecorder::RegisterNative(const void* value)
{
    const uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
    if (word != 0 && !m_Buffer.IsRegisteredNative(word))
        m_Buffer.m_NativeReferences.push_back(word);
    return word;
}

// Accepts any kind of texture, where RenderTextureTarget reduces everything but render textures to
// 0. The two also index different tables, so a reference must be resolved in the table its command
// used.
CommandTarget CommandBufferRecorder::TextureTarget(const CommandBufferTargetID& id)
{
    return CommandTarget{RegisterTexture(id.texture), id.type, id.name};
}

CommandTarget CommandBufferRecorder::RenderTextureTarget(const CommandBufferTargetID& id)
{
    return CommandTarget{RegisterRenderTexture(id.texture), id.type, id.name};
}

// The null check comes before any registration, so a rejected call leaves stream and tables as
// they were. A negative sub-mesh becomes 0, while a negative pass is kept: -1 stays -1.
void CommandBufferRecorder::DrawRenderer(Renderer* renderer, Material* material, int subMesh, int pass)
{
    if (renderer == nullptr || material == nullptr)
    {
        ErrorString("CommandBuffer: DrawRenderer needs a renderer and a material");
        return;
    }
    // The index is needed both in the payload and in the draw record. Registering once keeps them
    // on the same entry; a second call would add another.
    const uint32_t index = RegisterMaterial(material);
    const int32_t rendererID = renderer->GetInstanceID();
    Append(kCmdDrawRenderer, CommandPayload::DrawRenderer{index, ClampToShort(std::max(subMesh, 0)), ClampToShort(pass),
                                 RegisterDrawRecord(rendererID, 0, index, 0)});
}

// Follows DrawRenderer, but the mesh is named only by the draw record, whose renderer field is 0.
// The payload reaches it through the record's index.
void CommandBufferRecorder::DrawMesh(Mesh* mesh, const Matrix4x4f& matrix, Material* material, int subMesh, int pass, ShaderPropertySheet* properties)
{
    if (mesh == nullptr || material == nullptr)
    {
        ErrorString("CommandBuffer: DrawMesh needs a mesh and a material");
        return;
    }
    const uint32_t index = RegisterMaterial(material);
    Append(kCmdDrawMesh, CommandPayload::DrawMesh{CommandPayload::Pack(matrix), index, ClampToShort(std::max(subMesh, 0)), ClampToShort(pass), RegisterSheet(properties),
                             RegisterDrawRecord(0, mesh->GetInstanceID(), index, 0)});
}

// A null material isn't rejected here, as it is for mesh draws; it is recorded as an index to an
// entry of 0. Negative counts become 0 and the entry is still written. The pass is stored as a
// full int, without the short clamp.
void CommandBufferRecorder::DrawProcedural(const Matrix4x4f& matrix, Material* material, int pass, int topology, int vertexCount,
    int instanceCount, ShaderPropertySheet* properties)
{
    Append(kCmdDrawProcedural, CommandPayload::DrawProcedural{CommandPayload::Pack(matrix), RegisterMaterial(material), pass, topology, std::max(vertexCount, 0),
                                   std::max(instanceCount, 0), RegisterSheet(properties)});
}

// The payload has no vertex or instance count; it names an argument buffer by integer handle plus
// an offset, both stored unchanged.
void CommandBufferRecorder::DrawProceduralIndirect(const Matrix4x4f& matrix, Material* material, int pass, int topology, uint32_t arguments,
    uint32_t argumentsOffset, ShaderPropertySheet* properties)
{
    Append(kCmdDrawProceduralIndirect,
        CommandPayload::DrawProceduralIndirect{CommandPayload::Pack(matrix), RegisterMaterial(material), pass, topology, arguments, argumentsOffset, RegisterSheet(properties)});
}

void CommandBufferRecorder::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material, int pass, ShaderPropertySheet* properties)
{
    if (mesh == nullptr || material == nullptr)
    {
        ErrorString("CommandBuffer: DrawMeshInstanced needs a mesh and a material");
        return;
    }
    const uint32_t index = RegisterMaterial(material);
    // Flag 1 marks the draw record as instanced; the rest of the record matches what DrawMesh
    // writes.
    Append(kCmdDrawMeshInstanced, CommandPayload::DrawMeshInstanced{index, ClampToShort(std::max(subMesh, 0)), ClampToShort(pass),
                                      RegisterSheet(properties), RegisterDrawRecord(0, mesh->GetInstanceID(), index, 1)});
}

void CommandBufferRecorder::DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material, int pass, uint32_t arguments,
    uint32_t argumentsOffset, ShaderPropertySheet* properties)
{
    if (mesh == nullptr || material == nullptr)
    {
        ErrorString("CommandBuffer: DrawMeshInstancedIndirect needs a mesh and a material");
        return;
    }
    const uint32_t index = RegisterMaterial(material);
    Append(kCmdDrawMeshInstancedIndirect,
        CommandPayload::DrawMeshInstancedIndirect{index, ClampToShort(std::max(subMesh, 0)), ClampToShort(pass), arguments, argumentsOffset,
            RegisterSheet(properties), RegisterDrawRecord(0, mesh->GetInstanceID(), index, 1)});
}

// The size is in bytes and precedes the data, so a reader knows where the entry ends. Null data or
// a negative size gives 0, which keeps Append from reading the pointer; the entry is still
// recorded.
void CommandBufferRecorder::SetComputeValueParam(int32_t computeShader, int32_t name, const void* data, int byteCount)
{
    const int32_t count = data != nullptr ? std::max(byteCount, 0) : 0;
    Append(kCmdSetComputeValueParam, CommandPayload::SetComputeValueParam{computeShader, name, count}, data, static_cast<size_t>(count));
}

void CommandBufferRecorder::SetComputeTextureParam(int32_t computeShader, int kernel, int32_t name, const CommandBufferTargetID& texture)
{
    // The texture's instance ID goes straight into the payload, so this command adds nothing to
    // the texture table.
    Append(kCmdSetComputeTextureParam,
        CommandPayload::SetComputeTextureParam{computeShader, kernel, name, InstanceIDOf(texture.texture), texture.type, texture.name});
}

void CommandBufferRecorder::SetComputeBufferParam(int32_t computeShader, int kernel, int32_t name, uint32_t buffer)
{
    Append(kCmdSetComputeBufferParam, CommandPayload::SetComputeBufferParam{computeShader, kernel, name, buffer});
}

void CommandBufferRecorder::DispatchCompute(int32_t computeShader, int kernel, int x, int y, int z, uint32_t arguments, uint32_t argumentsOffset)
{
    Append(kCmdDispatchCompute, CommandPayload::DispatchCompute{computeShader, kernel, x, y, z, arguments, argumentsOffset});
}

// Both buffers are stored as pointer words. Passing the same buffer twice adds it to the native
// list once.
void CommandBufferRecorder::CopyCounterValue(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset)
{
    Append(kCmdCopyCounterValue, CommandPayload::CopyCounterValue{RegisterNative(source), RegisterNative(destination), destinationOffset, 0});
}

void CommandBufferRecorder::SetRenderTarget(const CommandBufferTargetID& target, int mip, int face, int slice)
{
    Append(kCmdSetRenderTarget, CommandPayload::SetRenderTarget{RenderTextureTarget(target), mip, face, slice});
}

// Fills all eight colour slots of the fixed-size payload. With a count of 2, slots 0 and 1 are
// registered and slots 2 to 7 hold {-1, 0, -1}, adding no table entries. If colors is null, the
// slots below count become builtin target 0.
void CommandBufferRecorder::SetRenderTargetMultiple(int count, const CommandBufferTargetID* colors, const CommandBufferTargetID& depth, int mip,
    int face, int slice)
{
    CommandPayload::SetRenderTargetMultiple payload{};
    payload.count = count;
    for (int i = 0; i < 8; ++i)
    {
        // The index is compared with count before colors is read, so the caller's array needs only
        // count elements.
        const CommandBufferTargetID id = colors != nullptr && i < count ? colors[i] : CommandBufferTargetID::Builtin(0);
        const CommandTarget target = i < count ? RenderTextureTarget(id) : CommandTarget{-1, 0, -1};
        payload.colorReferences[i] = target.reference;
        payload.colorTypes[i] = target.type;
        payload.colorNames[i] = target.name;
    }
    payload.depth = RenderTextureTarget(depth);
    payload.mip = mip;
    payload.face = face;
    payload.slice = slice;
    Append(kCmdSetRenderTargetMultiple, payload);
}

void CommandBufferRecorder::SetRandomWriteTarget(int slot, const CommandBufferTargetID& target)
{
    Append(kCmdSetRandomWriteTarget, CommandPayload::SetRandomWriteTarget{slot, RenderTextureTarget(target)});
}

void CommandBufferRecorder::SetRandomWriteTargetBuffer(int slot, GfxBuffer* buffer, bool keepCounter)
{
    CommandPayload::SetRandomWriteTargetBuffer payload{};
    payload.slot = slot;
    payload.keepCounter = keepCounter ? 1 : 0;
    payload.buffer = RegisterNative(buffer);
    Append(kCmdSetRandomWriteTargetBuffer, payload);
}

void CommandBufferRecorder::ClearRandomWriteTargets()
{
    // This command consists of its kind alone, so there is no payload struct to hand to Append.
    AppendRaw(kCmdClearRandomWriteTargets, nullptr, 0);
}

void CommandBufferRecorder::SetViewport(const Rectf& rect)
{
    Append(kCmdSetViewport, CommandPayload::SetViewport{rect.x, rect.y, rect.width, rect.height});
}

// Both ends go through TextureTarget, so ordinary textures keep their IDs as source and as
// destination.
void CommandBufferRecorder::CopyTexture(const CommandBufferTargetID& source, int sourceElement, int sourceMip, const RectInt& sourceRect,
    const CommandBufferTargetID& destination, int destinationElement, int destinationMip, int destinationX, int destinationY, int mode)
{
    CommandPayload::CopyTexture payload{};
    payload.source = TextureTarget(source);
    payload.sourceElement = sourceElement;
    payload.sourceMip = sourceMip;
    payload.sourceX = sourceRect.x;
    payload.sourceY = sourceRect.y;
    payload.sourceWidth = sourceRect.width;
    payload.sourceHeight = sourceRect.height;
    payload.destination = TextureTarget(destination);
    payload.destinationElement = destinationElement;
    payload.destinationMip = destinationMip;
    payload.destinationX = destinationX;
    payload.destinationY = destinationY;
    payload.mode = mode;
    Append(kCmdCopyTexture, payload);
}

void CommandBufferRecorder::Blit(const CommandBufferTargetID& source, const CommandBufferTargetID& destination, Material* material, int pass,
    const Vector2f& scale, const Vector2f& offset)
{
    CommandPayload::BlitTexture payload{};
    payload.source = TextureTarget(source);
    // Only the source may be an ordinary texture; a destination that isn't a render texture is
    // recorded with ID 0.
    payload.destination = RenderTextureTarget(destination);
    // With no material the payload still holds a valid index, and the entry behind it is 0.
    // Absence has to be tested on the entry, not on the index.
    payload.material = RegisterMaterial(material);
    payload.pass = pass;
    payload.scale[0] = scale.x;
    payload.scale[1] = scale.y;
    payload.offset[0] = offset.x;
    payload.offset[1] = offset.y;
    Append(kCmdBlitTexture, payload);
}

void CommandBufferRecorder::ClearRenderTarget(int flags, const ColorRGBAf& color, float depth, int stencil)
{
    Append(kCmdClearRenderTarget, CommandPayload::ClearRenderTarget{{color.r, color.g, color.b, color.a}, flags, depth, stencil});
}

void CommandBufferRecorder::GetTemporaryRT(int32_t name, const RenderTextureDescriptor& desc, int filterMode, bool stereoUsage)
{
    // The descriptor is copied into the payload, so the caller may change or discard its own
    // afterwards.
    Append(kCmdGetTemporaryRT, CommandPayload::GetTemporaryRT{name, desc, filterMode, stereoUsage ? 1 : 0});
}

void CommandBufferRecorder::ReleaseTemporaryRT(int32_t name)
{
    Append(kCmdReleaseTemporaryRT, CommandPayload::ReleaseTemporaryRT{name});
}

void CommandBufferRecorder::SetGlobalFloat(int32_t name, float value)
{
    Append(kCmdSetGlobalFloat, CommandPayload::SetGlobalFloat{name, value});
}

void CommandBufferRecorder::SetGlobalVector(int32_t name, const Vector4f& value)
{
    Append(kCmdSetGlobalVector, CommandPayload::SetGlobalVector{name, {value.x, value.y, value.z, value.w}});
}

void CommandBufferRecorder::SetGlobalMatrix(int32_t name, const Matrix4x4f& value)
{
    Append(kCmdSetGlobalMatrix, CommandPayload::SetGlobalMatrix{name, CommandPayload::Pack(value)});
}

// The type is replaced only when a texture is given with type 0 and name -1. A null texture with
// type 0 keeps type 0, and so does a texture whose name is anything but -1.
void CommandBufferRecorder::SetGlobalTexture(int32_t name, const CommandBufferTargetID& texture)
{
    // Type -1 uses the texture reference itself.
    const int32_t type = texture.texture != nullptr && texture.type == 0 && texture.name == -1 ? -1 : texture.type;
    Append(kCmdSetGlobalTexture, CommandPayload::SetGlobalTexture{name, RegisterTexture(texture.texture), type, texture.name});
}

void CommandBufferRecorder::SetGlobalBuffer(int32_t name, uint32_t buffer)
{
    Append(kCmdSetGlobalBuffer, CommandPayload::SetGlobalBuffer{name, buffer});
}

// The stored count is in elements, not bytes: three floats record 3 followed by 12 bytes. Null
// values or a negative count record an entry with no elements.
void CommandBufferRecorder::SetGlobalFloatArray(int32_t name, const float* values, int count)
{
    const int32_t n = values != nullptr ? std::max(count, 0) : 0;
    Append(kCmdSetGlobalFloatArray, CommandPayload::SetGlobalArray{name, n}, values, sizeof(float) * static_cast<size_t>(n));
}

void CommandBufferRecorder::SetGlobalVectorArray(int32_t name, const Vector4f* values, int count)
{
    const int32_t n = values != nullptr ? std::max(count, 0) : 0;
    // Each vector is copied as 16 bytes, its four floats, so this relies on Vector4f having no
    // padding. Three vectors take 48 bytes.
    Append(kCmdSetGlobalVectorArray, CommandPayload::SetGlobalArray{name, n}, values, 16 * static_cast<size_t>(n));
}

void CommandBufferRecorder::SetGlobalMatrixArray(int32_t name, const Matrix4x4f* values, int count)
{
    const int32_t n = values != nullptr ? std::max(count, 0) : 0;
    // Matrices are copied straight from memory at 64 bytes each, without the Pack step
    // SetGlobalMatrix uses, so the data keeps the in-memory element order of Matrix4x4f.
    Append(kCmdSetGlobalMatrixArray, CommandPayload::SetGlobalArray{name, n}, values, 64 * static_cast<size_t>(n));
}

void CommandBufferRecorder::SetShaderKeyword(int keyword, bool enable)
{
    Append(kCmdSetShaderKeyword, CommandPayload::SetShaderKeyword{keyword, static_cast<uint8_t>(enable ? 1 : 0), {0, 0, 0}});
}

// Either matrix may be null. Identity then fills its place so the payload is fully defined, and
// the flag of 0 is what distinguishes that filler from an identity matrix the caller really
// passed.
void CommandBufferRecorder::SetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view)
{
    CommandPayload::SetViewProjectionMatrices payload{};
    Matrix4x4f identity;
    identity.SetIdentity();
    payload.projection = CommandPayload::Pack(projection != nullptr ? *projection : identity);
    payload.view = CommandPayload::Pack(view != nullptr ? *view : identity);
    payload.setProjection = projection != nullptr ? 1 : 0;
    payload.setView = view != nullptr ? 1 : 0;
    Append(kCmdSetViewProjectionMatrices, payload);
}

void CommandBufferRecorder::SetGlobalDepthBias(float bias, float slopeBias)
{
    Append(kCmdSetGlobalDepthBias, CommandPayload::SetGlobalDepthBias{bias, slopeBias});
}

void CommandBufferRecorder::SetShadowSamplingMode(const CommandBufferTargetID& shadowMap, int mode)
{
    Append(kCmdSetShadowSamplingMode, CommandPayload::SetShadowSamplingMode{RenderTextureTarget(shadowMap), mode});
}

// The callback is recorded as an address in the native list, which requires a platform where a
// function pointer fits in a data pointer. Nothing here keeps the code behind it loaded.
void CommandBufferRecorder::IssuePluginEvent(GfxPluginEventFunc callback, uint32_t eventId)
{
    Append(kCmdIssuePluginEvent, CommandPayload::IssuePluginEvent{RegisterNative(reinterpret_cast<const void*>(callback)), eventId, 0});
}

void CommandBufferRecorder::CreateGPUFence(void* fence, uint32_t stage)
{
    Append(kCmdCreateGPUFence, CommandPayload::GPUFence{RegisterNative(fence), stage, 0});
}

// Uses the same payload struct as CreateGPUFence, so only the kind tells them apart. A fence
// created and waited on in one buffer is listed once.
void CommandBufferRecorder::WaitOnGPUFence(void* fence, uint32_t stage)
{
    Append(kCmdWaitOnGPUFence, CommandPayload::GPUFence{RegisterNative(fence), stage, 0});
}

void CommandBufferRecorder::GenerateMips(RenderTexture* texture)
{
    Append(kCmdGenerateMips, CommandPayload::GenerateMips{InstanceIDOf(texture)});
}

// The data pointer is registered like the callback, but what it points to isn't copied; null data
// is recorded as 0.
void CommandBufferRecorder::IssuePluginEventAndData(GfxPluginEventFunc callback, uint32_t eventId, void* data)
{
    Append(kCmdIssuePluginEventAndData,
        CommandPayload::IssuePluginEventAndData{RegisterNative(reinterpret_cast<const void*>(callback)), eventId, 0, RegisterNative(data)});
}

void CommandBufferRecorder::IssuePluginCustomBlit(GfxPluginEventFunc callback, uint32_t command, const CommandBufferTargetID& source,
    const CommandBufferTargetID& destination, uint32_t argument, uint32_t flags)
{
    CommandPayload::IssuePluginCustomBlit payload{};
    payload.callback = RegisterNative(reinterpret_cast<const void*>(callback));
    payload.command = command;
    // Plugin targets hold the instance ID directly and skip the render texture test, so a
    // destination of any texture type keeps its ID, unlike in Blit.
    payload.source = CommandPayload::PluginTarget{source.type, source.name, InstanceIDOf(source.texture)};
    payload.destination = CommandPayload::PluginTarget{destination.type, destination.name, InstanceIDOf(destination.texture)};
    payload.argument = argument;
    payload.flags = flags;
    Append(kCmdIssuePluginCustomBlit, payload);
}

// The two values are stored unchanged, in argument order, in a two-element array. A null callback
// is recorded as 0 and isn't listed.
void CommandBufferRecorder::IssuePluginCustomTextureUpdate(GfxPluginEventFunc callback, uint32_t first, uint32_t second)
{
    Append(kCmdIssuePluginCustomTextureUpdate,
        CommandPayload::IssuePluginCustomTextureUpdate{RegisterNative(reinterpret_cast<const void*>(callback)), {first, second}});
}
