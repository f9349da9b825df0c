// Replaying a command buffer: the built-in texture table, the references resolved once per run,
// the nodes of renderer draws, the walk over the stream and the state saved before it and
// restored after it. The walker trusts nothing in the stream: a command id must be known, its
// payload must lie inside the stream, and every index must name an entry of its list (else it
// resolves to null). Main thread.
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferCommands.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Shared by all command buffers. While it is null, ApplyPass uses ApplyMaterialPassForBatcher.
DrawPassApplyFunc g_CommandPassApply = nullptr;

constexpr int kShadowMapFormat = 3;
// Sizes the surface and texture arrays both in the multiple-target command and in the state that
// Execute saves, so the two stay interchangeable for SetActiveMRT.
constexpr int kMaxRenderTargets = 8;

// Rounds up to the next multiple; the mask only works when alignment is a power of two. Align(9,
// 4) is 12 & ~3 = 12, Align(13, 8) is 20 & ~7 = 16, and a value already aligned is unchanged.
size_t Align(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

template <class T>
T* ObjectOfType(int32_t instanceID, const TypeRecord& type)
{
    // Id 0, an id with no object and an object of another class all end as null, so callers need a
    // single test. The class check must come before the static_cast, which verifies nothing
    // itself.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}

template <class T>
T EntryOrNull(const dynamic_array<T>& list, int64_t index)
{
    // The index is 64 bits wide so that signed and unsigned stream fields both arrive unchanged:
    // an int32_t -1 stays negative, and a uint32_t 0xFFFFFFFF becomes 4294967295, which is past
    // the end of the list. Both give the empty value.
    return index >= 0 && static_cast<uint64_t>(index) < list.size() ? list[static_cast<size_t>(index)] : T();
}

// What one run shares between the commands.
struct Run
{
    // Execute fills this struct by position, so a field added or moved here needs the same change
    // in that initializer. The references are valid only during that one call.
    RenderingCommandBuffer& buffer;
    ShaderPassContext& context;
    RenderNodeQueue& queue;
    GfxDevice& device;
    bool targetChanged = false;
    RenderTexture* shadowMap = nullptr; // the last shadow map a command changed
    int shadowMapFilter = 0;
    std::vector<Mesh*> meshes; // per draw record, the mesh of mesh draws
    const char* name() const { return buffer.GetName().c_str(); }
};

void LogOnce(const core::string& text)
{
    LogCommandBufferMessageOnce(text, true);
}

// Either all three pointers are set or none is: MaterialAt returns an empty value when one is
// missing. Callers therefore test only `material` before using `data` and `shader`.
struct CommandMaterial
{
    Material* material = nullptr;
    SharedMaterialData* data = nullptr;
    Shader* shader = nullptr;
};

CommandMaterial MaterialAt(const Run& run, uint32_t index)
{
    CommandMaterial m;
    const RenderingCommandBuffer& b = run.buffer;
    m.material = EntryOrNull(b.m_ResolvedMaterials, index);
    m.data = EntryOrNull(b.m_ResolvedMaterialData, index);
    m.shader = EntryOrNull(b.m_ResolvedShaders, index);
    if (m.material == nullptr || m.data == nullptr || m.shader == nullptr)
        return CommandMaterial{};
    return m;
}

RenderTexture* RenderTextureAt(const Run& run, int32_t index)
{
    return EntryOrNull(run.buffer.m_ResolvedRenderTextures, index);
}

Texture* TextureAt(const Run& run, int32_t index)
{
    return EntryOrNull(run.buffer.m_ResolvedTextures, index);
}

ShaderPropertySheet* SheetAt(const Run& run, int32_t index)
{
    return EntryOrNull(run.buffer.m_PropertySheets, index);
}

int32_t NodeAt(const Run& run, uint32_t record)
{
    // -1 covers both a record number past the list and a record for which Execute found nothing to
    // draw; the draw commands skip on any negative value.
    return record < run.buffer.m_NodeIndices.size() ? run.buffer.m_NodeIndices[record] : -1;
}

// The material's keywords join the pass context's for one command.
struct KeywordScope
{
    ShaderPassContext& context;
    ShaderKeywordSet saved;
    KeywordScope(ShaderPassContext& c, const SharedMaterialData* data) : context(c), saved(c.keywords)
    {
        // The material's bits are added to the context's and take none away. The destructor puts
        // back the whole saved set, so keywords switched on later inside the scope, such as the
        // instancing one, are undone as well.
        if (data != nullptr)
            for (int w = 0; w < 4; ++w)
                context.keywords.m_Bits[w] |= data->keywords.m_Bits[w];
    }
    ~KeywordScope() { context.keywords = saved; }
};

// The passes of the material's active subshader a command draws: all for -1, else the one named;
// an index outside the subshader is an error (once) and draws nothing.
bool SelectPasses(const Run& run, const CommandMaterial& m, int pass, int kind, int& first, int& end)
{
    const RuntimeShader* form = m.shader->GetRuntimeShaderConst();
    const SubShader* subShader = form != nullptr ? form->GetActiveSubShader() : nullptr;
    const int count = subShader != nullptr ? subShader->GetPassCount() : 0;
    // Handled before the range check, so a shader without an active subshader gives the empty
    // range 0 to 0 and draws nothing without an error. Naming pass 0 of that same shader is
    // reported. With three passes, -1 gives 0 to 3 and pass 1 gives 1 to 2, the end being
    // exclusive.
    if (pass == -1)
    {
        first = 0;
        end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogOnce(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, GetCommandBufferCommandName(kind)));
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

ShaderPass* PassOf(const CommandMaterial& m, int index)
{
    const RuntimeShader* form = m.shader->GetRuntimeShaderConst();
    const SubShader* subShader = form != nullptr ? form->GetActiveSubShader() : nullptr;
    return subShader != nullptr ? subShader->GetPass(index) : nullptr;
}

// Returns -1 when the pass does not exist, the same value that callers take from the apply
// function as "do not draw". Any other result belongs to the applied pass and is handed on to the
// renderer's draw callback or to DrawBlitQuad.
int ApplyPass(Run& run, const CommandMaterial& m, int passIndex)
{
    ShaderPass* pass = PassOf(m, passIndex);
    if (pass == nullptr)
        return -1;
    DrawPassInfo info;
    const DrawPassApplyFunc apply = g_CommandPassApply != nullptr ? g_CommandPassApply : &ApplyMaterialPassForBatcher;
    return apply(m.data, run.context, m.shader, pass, passIndex, nullptr, info);
}

// A render-target field's texture with the buffer's resolution rule.
bool Resolve(Run& run, const CommandTarget& target, const char* what, RenderTexture*& out)
{
    // The texture found by reference is only the starting value; ResolveRenderTarget then decides
    // by type and name and may replace it. On false the caller must drop its command. On true the
    // texture may still be null, which the target commands take as the back buffer.
    out = RenderTextureAt(run, target.reference);
    return run.buffer.ResolveRenderTarget(target.type, target.name, what, out);
}

// A stream float as a pixel coordinate: NaN is 0 and the range is that of an int.
int ToPixel(float value)
{
    // NaN is the one value that is not equal to itself. It has to be caught before the clamp,
    // which would let it through to the cast.
    if (!(value == value))
        return 0;
    // Converting a float outside the range of int is undefined, hence the clamp. 2147483520 is the
    // largest float below 2^31; writing 2147483647 instead would round up to 2^31 and overflow in
    // the cast.
    return static_cast<int>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

bool IsBuiltinName(int32_t name)
{
    return (static_cast<uint32_t>(name) & kBuiltinPropertyKindMask) != 0;
}

// A name the global sheet may take: built-in identifiers belong to the device's tables.
bool SheetName(const Run& run, int32_t name, int kind)
{
    // Returns true for ordinary names. For a built-in one it logs and returns false, and the
    // caller then leaves the sheet untouched.
    if (!IsBuiltinName(name))
        return true;
    LogOnce(Format("CommandBuffer: built-in property identifier 0x%08x cannot be set by %s in %s", static_cast<uint32_t>(name),
        GetCommandBufferCommandName(kind), run.name()));
    return false;
}

void SetActiveTarget(Run& run, RenderTexture* texture, int mip, int face, int slice)
{
    RenderTexture::SetActive(texture, mip, face, slice, 0);
    // Execute puts the previous targets back only when this flag is set, so every command that
    // changes the active target must set it.
    run.targetChanged = true;
}

void DrawWithMesh(Run& run, const CommandMaterial& m, Mesh* mesh, int subMesh, const Matrix4x4f& matrix, ShaderPropertySheet* sheet, int pass,
    int kind)
{
    int first = 0, end = 0;
    if (!SelectPasses(run, m, pass, kind, first, end))
        return;
    for (int p = first; p < end; ++p)
    {
        // A pass that could not be applied is skipped, and the remaining passes are still tried.
        if (ApplyPass(run, m, p) == -1)
            continue;
        // The sheet is applied after the pass and again for each one, so the draw's own values go
        // on top of what applying that pass has just set.
        if (sheet != nullptr)
            run.device.ApplySharedShaderProperties(*sheet);
        DrawUtil::DrawMeshRaw(*mesh, subMesh, matrix);
    }
}
} // namespace

DrawPassApplyFunc SetCommandBufferPassApplyFunction(DrawPassApplyFunc apply)
{
    // Returns the previous function so that a caller can put it back later. Passing null selects
    // the default again.
    return std::exchange(g_CommandPassApply, apply);
}

int CommandBufferRendererSubMesh(const StaticBatchInfo& batch, int subMesh)
{
    // A negative sub-mesh would reach another renderer's batched sub-meshes.
    int index = std::max(subMesh, 0);
    const int count = static_cast<int>(batch.subMeshCount);
    // The upper clamp only applies to renderers with batch information. With firstSubMesh 4 and
    // subMeshCount 2, sub-mesh 5 becomes 1 and gives 4 + 1 = 5, while -1 becomes 0 and gives 4.
    // With a count of 0 the index is kept and only the first sub-mesh is added.
    if (count != 0 && index >= count)
        index = count - 1;
    return index + static_cast<int>(batch.firstSubMesh);
}

namespace
{
// Runs one command whose payload the walk in Execute has already found to lie inside the stream. A
// command that cannot be carried out returns without stopping the walk, so the commands after it
// still run.
void ExecuteCommand(Run& run, int kind, const uint8_t* payload, size_t payloadBytes)
{
    namespace P = CommandPayload;
    GfxDevice& device = run.device;
    RenderingCommandBuffer& b = run.buffer;
    ShaderPropertySheet& globals = run.context.properties;
    // Copies the bytes instead of casting the pointer, as the stream is raw memory with no objects
    // of these types in it. It reads sizeof(out) bytes whatever payloadBytes says, so
    // GetCommandBufferPayloadSize must report at least the size of the struct read for each kind.
    const auto read = [&](auto& out) { std::memcpy(&out, payload, sizeof(out)); };
    switch (kind)
    {
    case kCmdDrawRenderer:
    {
        P::DrawRenderer p;
        read(p);
        const CommandMaterial m = MaterialAt(run, p.material);
        const int32_t node = NodeAt(run, p.drawRecord);
        // The node was added before the walk began. The bound against the queue's size is checked
        // here as well, because the index came from AddAsRenderNode and not from this function.
        if (node < 0 || m.material == nullptr || static_cast<size_t>(node) >= run.queue.size())
            return;
        const RenderNode& n = run.queue.GetNode(static_cast<size_t>(node));
        device.SetWorldMatrixAndType(n.worldMatrix, n.transformType);
        const int subMesh = CommandBufferRendererSubMesh(n.staticBatchInfo, p.subMesh);
        int first = 0, end = 0;
        if (!SelectPasses(run, m, p.pass, kind, first, end))
            return;
        // Must outlive the loop: the keywords have to be in the context while each pass is
        // applied, and they leave it when the case returns.
        const KeywordScope keywords(run.context, m.data);
        for (int pass = first; pass < end; ++pass)
        {
            const int result = ApplyPass(run, m, pass);
            // The callback gets the result by address together with the node's index, and looks
            // the node up in the queue itself.
            if (result != -1 && n.drawCallback != nullptr)
                n.drawCallback(run.queue, static_cast<uint32_t>(node), &result, subMesh);
        }
        return;
    }
    case kCmdDrawMesh:
    case kCmdDrawMeshInstanced:
    {
        // The two kinds have different payload structs, so their common fields are copied into
        // locals and the rest of the case is shared. Only the plain draw carries a matrix.
        Matrix4x4f matrix;
        uint32_t material, record;
        int16_t subMesh, pass;
        int32_t sheet;
        if (kind == kCmdDrawMesh)
        {
            P::DrawMesh p;
            read(p);
            matrix = P::Unpack(p.matrix);
            material = p.material;
            record = p.drawRecord;
            subMesh = p.subMesh;
            pass = p.pass;
            sheet = p.sheet;
        }
        else
        {
            P::DrawMeshInstanced p;
            read(p);
            matrix.SetIdentity();
            material = p.material;
            record = p.drawRecord;
            subMesh = p.subMesh;
            pass = p.pass;
            sheet = p.sheet;
        }
        const CommandMaterial m = MaterialAt(run, material);
        Mesh* mesh = record < run.meshes.size() ? run.meshes[record] : nullptr;
        // A negative node marks a record that Execute refused, for instance an instanced draw
        // whose material has no instancing variants. That was logged there, so the draw is dropped
        // here without another message.
        if (NodeAt(run, record) < 0 || m.material == nullptr || mesh == nullptr)
            return;
        const KeywordScope keywords(run.context, m.data);
        // Has to follow the KeywordScope above, whose saved set must not contain this keyword;
        // otherwise it would stay on for later commands.
        if (kind == kCmdDrawMeshInstanced)
            run.context.keywords.Enable(kKeywordInstancingOn);
        DrawWithMesh(run, m, mesh, std::max<int>(subMesh, 0), matrix, SheetAt(run, sheet), pass, kind);
        return;
    }
    case kCmdDrawProcedural:
    case kCmdDrawProceduralIndirect:
    case kCmdDrawMeshInstancedIndirect:
    {
        // Procedural and indirect draws need the device's procedural and indirect draw paths,
        // which this system's devices do not offer: the pass is checked and nothing is drawn.
        int32_t pass = -1;
        uint32_t material = 0;
        if (kind == kCmdDrawProcedural)
        {
            P::DrawProcedural p;
            read(p);
            pass = p.pass;
            material = p.material;
        }
        else if (kind == kCmdDrawProceduralIndirect)
        {
            P::DrawProceduralIndirect p;
            read(p);
            pass = p.pass;
            material = p.material;
        }
        else
        {
            P::DrawMeshInstancedIndirect p;
            read(p);
            pass = p.pass;
            material = p.material;
        }
        const CommandMaterial m = MaterialAt(run, material);
        int first = 0, end = 0;
        // Called only for the error it logs on a bad pass index; the range it yields is not used.
        if (m.material != nullptr)
            SelectPasses(run, m, pass, kind, first, end);
        return;
    }
    case kCmdSetComputeValueParam:
    case kCmdSetComputeTextureParam:
    case kCmdSetComputeBufferParam:
    case kCmdDispatchCompute:
    case kCmdCopyCounterValue:
        // Compute shaders and compute buffers are not objects a buffer can name here.
        return;
    case kCmdSetRenderTarget:
    {
        P::SetRenderTarget p;
        read(p);
        RenderTexture* texture = nullptr;
        if (Resolve(run, p.target, "SetRenderTarget", texture))
            SetActiveTarget(run, texture, p.mip, p.face, p.slice);
        return;
    }
    case kCmdSetRenderTargetMultiple:
    {
        P::SetRenderTargetMultiple p;
        read(p);
        // Keeps the count within both the device and the fixed arrays: maxMRTs of 4 gives 4, 0
        // gives 1, and 16 gives 8.
        const int limit = std::min(kMaxRenderTargets, std::max(GetGraphicsCaps().maxMRTs, 1));
        if (p.count < 1 || p.count > limit)
        {
            LogOnce(Format("CommandBuffer: invalid render target count %d in %s", p.count, run.name()));
            return;
        }
        RenderSurfaceBase* colors[kMaxRenderTargets] = {};
        RenderTexture* textures[kMaxRenderTargets] = {};
        for (int i = 0; i < p.count; ++i)
        {
            RenderTexture* texture = RenderTextureAt(run, p.colorReferences[i]);
            // One colour buffer that does not resolve abandons the whole command before
            // SetActiveMRT, so the targets active until now stay as they were.
            if (!b.ResolveRenderTarget(p.colorTypes[i], p.colorNames[i], "SetRenderTarget color buffer", texture))
                return;
            // The texture must exist on the device before its surface is read. CreateIfNeeded's
            // result replaces the pointer, and a null entry is paired with the back buffer's
            // surface.
            texture = texture != nullptr ? RenderTexture::CreateIfNeeded(texture) : nullptr;
            textures[i] = texture;
            colors[i] = texture != nullptr ? texture->m_ColorSurface : device.GetBackBufferColorSurface();
        }
        RenderTexture* depthTexture = nullptr;
        if (!Resolve(run, p.depth, "SetRenderTarget depth buffer", depthTexture))
            return;
        depthTexture = depthTexture != nullptr ? RenderTexture::CreateIfNeeded(depthTexture) : nullptr;
        RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->m_DepthSurface : device.GetBackBufferDepthSurface();
        RenderTexture::SetActiveMRT(p.count, colors, depth, textures, p.mip, p.face, p.slice, 0);
        run.targetChanged = true;
        return;
    }
    case kCmdSetRandomWriteTarget:
    {
        P::SetRandomWriteTarget p;
        read(p);
        RenderTexture* texture = nullptr;
        if (!Resolve(run, p.target, "SetRWTexture target", texture))
            return;
        // Stays at its default value when the target is null, lacks random write or cannot be
        // created. The slot is still set with that default, so it does not keep an earlier
        // texture.
        TextureID id;
        if (texture != nullptr)
        {
            if ((texture->GetCreationFlags() & kRTDescRandomWrite) == 0)
                LogOnce(Format("CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                    texture->GetName()));
            else if (RenderTexture::CreateIfNeeded(texture) != nullptr)
                id = texture->GetTextureID();
        }
        device.SetRandomWriteTargetTexture(p.slot, id);
        return;
    }
    case kCmdSetRandomWriteTargetBuffer:
    {
        P::SetRandomWriteTargetBuffer p;
        read(p);
        // The stream holds the pointer as a plain integer. It is turned back into a pointer only
        // if this command buffer has it registered; otherwise the slot is set to null.
        GfxBuffer* buffer = b.IsRegisteredNative(p.buffer) ? reinterpret_cast<GfxBuffer*>(static_cast<uintptr_t>(p.buffer)) : nullptr;
        device.SetRandomWriteTargetBuffer(p.slot, buffer);
        return;
    }
    case kCmdClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        return;
    case kCmdSetViewport:
    {
        P::SetViewport p;
        read(p);
        device.SetViewport(RectInt{ToPixel(p.x), ToPixel(p.y), ToPixel(p.width), ToPixel(p.height)});
        return;
    }
    case kCmdCopyTexture:
    {
        P::CopyTexture p;
        read(p);
        RenderTexture* sourceRT = nullptr;
        RenderTexture* destinationRT = nullptr;
        // An ordinary texture found by reference wins. Only when there is none are the type and
        // name resolved as a render target, and a side that is still null afterwards makes the
        // command do nothing.
        Texture* source = TextureAt(run, p.source.reference);
        Texture* destination = TextureAt(run, p.destination.reference);
        if (source == nullptr)
        {
            if (!b.ResolveRenderTarget(p.source.type, p.source.name, "Copy source", sourceRT))
                return;
            source = sourceRT;
        }
        if (destination == nullptr)
        {
            if (!b.ResolveRenderTarget(p.destination.type, p.destination.name, "Copy destination", destinationRT))
                return;
            destination = destinationRT;
        }
        if (source == nullptr || destination == nullptr)
            return;
        // The mode sets how much is copied: 1 the whole texture, 2 one element at mip 0, 3 one
        // element at a chosen mip on each side, 4 a rectangle of one.
        switch (p.mode)
        {
        case 1: device.CopyTexture(source->GetTextureID(), destination->GetTextureID()); break;
        case 2:
            device.CopyTextureElement(source->GetTextureID(), p.sourceElement, 0, destination->GetTextureID(), p.destinationElement, 0);
            break;
        case 3:
            device.CopyTextureElement(source->GetTextureID(), p.sourceElement, p.sourceMip, destination->GetTextureID(), p.destinationElement,
                p.destinationMip);
            break;
        case 4:
            device.CopyTextureRegion(source->GetTextureID(), p.sourceElement, p.sourceMip, RectInt{p.sourceX, p.sourceY, p.sourceWidth, p.sourceHeight},
                destination->GetTextureID(), p.destinationElement, p.destinationMip, p.destinationX, p.destinationY);
            break;
        default: break; // 0 and above 4 copy nothing
        }
        return;
    }
    case kCmdBlitTexture:
    {
        P::BlitTexture p;
        read(p);
        const CommandMaterial m = MaterialAt(run, p.material);
        Texture* source = TextureAt(run, p.source.reference);
        // The active target as a source is read when the command runs, after the material check.
        if (source == nullptr && p.source.type != 1)
        {
            RenderTexture* resolved = nullptr;
            if (!b.ResolveRenderTarget(p.source.type, p.source.name, "Blit source", resolved))
                return;
            source = resolved;
        }
        RenderTexture* destination = RenderTextureAt(run, p.destination.reference);
        if (!b.ResolveRenderTarget(p.destination.type, p.destination.name, "Blit destination", destination))
            return;
        // Must be read before SetActiveTarget below, after which the active texture would be the
        // destination itself.
        if (source == nullptr && p.source.type == 1)
            source = RenderTexture::GetActive(0);
        if (source == nullptr)
            return;
        SetActiveTarget(run, destination, 0, -1, 0);
        // The destination has already become the active target, also when the sizes differ and
        // nothing is copied. Later commands therefore draw into it either way.
        if (m.material == nullptr)
        {
            // A plain copy between two textures of one size; a copy into the back buffer needs
            // a material here.
            if (destination != nullptr && source->GetDataWidth() == destination->GetDataWidth() &&
                source->GetDataHeight() == destination->GetDataHeight())
                device.CopyTexture(source->GetTextureID(), destination->GetTextureID());
            return;
        }
        int first = 0, end = 0;
        const int pass = p.pass;
        if (!SelectPasses(run, m, pass, kind, first, end))
            return;
        // Static, so the property name is looked up only at the first blit that has a material.
        static const FastTexturePropertyName kMainTex(FastPropertyName(GetPropertyNameId("_MainTex")));
        // Written into the pass context's sheet and not put back afterwards, so _MainTex still
        // names this source for the commands that follow.
        globals.SetTexture(kMainTex, source);
        const KeywordScope keywords(run.context, m.data);
        // Saved after the last early return, so each path that changes these matrices also reaches
        // the lines that restore them. The world matrix is not saved here: the draw commands set
        // their own, and Execute restores it at the end unless told not to.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedProjection = device.GetProjectionMatrix();
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f ortho;
        // Maps 0 to 1 on both axes onto the full target; with identity view and world matrices, a
        // quad over the unit square covers all of it.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        for (int i = first; i < end; ++i)
        {
            const int result = ApplyPass(run, m, i);
            // The offset is passed as the rectangle's origin and the scale as its size, so offset
            // (0, 0) with scale (1, 1) is the unit rectangle. Nothing is drawn if the pass was not
            // applied or the quad could not be filled.
            if (result != -1 && GraphicsHelper::FillBlitQuad(device, false, Rectf{p.offset[0], p.offset[1], p.scale[0], p.scale[1]}))
                GraphicsHelper::DrawBlitQuad(device, static_cast<uint32_t>(result));
        }
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        return;
    }
    case kCmdClearRenderTarget:
    {
        P::ClearRenderTarget p;
        read(p);
        // Only the low three flag bits reach Clear; flags of 9 are passed as 1.
        GraphicsHelper::Clear(static_cast<uint32_t>(p.flags) & 7u, ColorRGBAf(p.color[0], p.color[1], p.color[2], p.color[3]), p.depth, p.stencil,
            run.context);
        return;
    }
    case kCmdGetTemporaryRT:
    {
        P::GetTemporaryRT p;
        read(p);
        // Both checks come before a texture is taken from the manager: without a list to record it
        // in, ReleaseTemporaryRT could not find it again.
        if (!SheetName(run, p.name, kind) || b.m_ActiveTemporaries == nullptr)
            return;
        // Changes only the local copy of the payload. The stream stays as recorded, so every
        // replay decides again from the device's current stereo mode.
        if (p.stereoUsage != 0)
            p.desc.vrUsage = device.GetSinglePassStereo() != 0 ? 2 : 0;
        RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(p.desc);
        if (texture == nullptr)
            return;
        texture->SetFilterMode(p.filter);
        // The pair lets ReleaseTemporaryRT find the texture by name, while the property set next
        // lets shaders read it under that same name.
        b.m_ActiveTemporaries->push_back(TempRTPair{p.name, texture});
        globals.SetTexture(FastTexturePropertyName(FastPropertyName(p.name)), texture);
        return;
    }
    case kCmdReleaseTemporaryRT:
    {
        P::ReleaseTemporaryRT p;
        read(p);
        TempRTPair* pair = b.FindTempRTPair(p.name);
        if (pair == nullptr)
            return;
        GetRenderBufferManager().ReleaseTempBuffer(pair->texture);
        *pair = b.m_ActiveTemporaries->back();
        // The last pair has just been moved into the freed slot, so removal does not shift the
        // list, but its order changes. If the released pair was the last one, it is assigned to
        // itself and then dropped.
        b.m_ActiveTemporaries->pop_back();
        return;
    }
    case kCmdSetGlobalFloat:
    {
        P::SetGlobalFloat p;
        read(p);
        if (SheetName(run, p.name, kind))
            globals.SetFloat(FastPropertyName(p.name), p.value, 0);
        return;
    }
    case kCmdSetGlobalVector:
    {
        P::SetGlobalVector p;
        read(p);
        const uint32_t bits = static_cast<uint32_t>(p.name) & kBuiltinPropertyKindMask;
        const uint32_t index = static_cast<uint32_t>(p.name) & kBuiltinPropertyIndexMask;
        // Built-in vectors go straight into the device's table and not into the sheet. An
        // identifier of another built-in kind, such as a matrix, fails this test and is then
        // refused by SheetName below.
        if (bits == kBuiltinVectorPropertyBits)
        {
            if (index >= static_cast<uint32_t>(kBuiltinVectorParamCount))
            {
                LogOnce(Format("CommandBuffer: built-in vector %u is past the device's table in %s", index, run.name()));
                return;
            }
            device.GetBuiltinParamValues().GetWritableVectorParam(static_cast<int>(index)) = BuiltinShaderVector{p.value[0], p.value[1], p.value[2], p.value[3]};
            // Marks the table as changed, since the value was written through a reference.
            device.GetBuiltinParamValues().SetChanged(true);
            return;
        }
        if (SheetName(run, p.name, kind))
            globals.SetVector(FastPropertyName(p.name), Vector4f(p.value[0], p.value[1], p.value[2], p.value[3]), 0);
        return;
    }
    case kCmdSetGlobalMatrix:
    {
        P::SetGlobalMatrix p;
        read(p);
        const uint32_t bits = static_cast<uint32_t>(p.name) & kBuiltinPropertyKindMask;
        const uint32_t index = static_cast<uint32_t>(p.name) & kBuiltinPropertyIndexMask;
        if (bits == kBuiltinMatrixPropertyBits)
        {
            // The index comes from the stream, so it is compared with the table's size before a
            // writable reference is taken.
            if (index >= static_cast<uint32_t>(kBuiltinMatrixParamCount))
            {
                LogOnce(Format("CommandBuffer: built-in matrix %u is past the device's table in %s", index, run.name()));
                return;
            }
            device.GetBuiltinParamValues().GetWritableMatrixParam(static_cast<int>(index)) = P::Unpack(p.value);
            device.GetBuiltinParamValues().SetChanged(true);
            return;
        }
        if (SheetName(run, p.name, kind))
            globals.SetMatrix(FastPropertyName(p.name), P::Unpack(p.value), 0);
        return;
    }
    case kCmdSetGlobalTexture:
    {
        P::SetGlobalTexture p;
        read(p);
        if (!SheetName(run, p.name, kind))
            return;
        Texture* texture = nullptr;
        // Type -1 means an ordinary texture given by reference, which may be null and is then set
        // as null. Other types go through render target resolution, where a failure leaves the
        // property unchanged.
        if (p.type == -1)
            texture = TextureAt(run, p.texture);
        else
        {
            RenderTexture* resolved = nullptr;
            if (!b.ResolveRenderTarget(p.type, p.targetName, "SetGlobalTexture", resolved))
                return;
            texture = resolved;
        }
        globals.SetTexture(FastTexturePropertyName(FastPropertyName(p.name)), texture);
        return;
    }
    case kCmdSetGlobalBuffer:
    {
        P::SetGlobalBuffer p;
        read(p);
        if (SheetName(run, p.name, kind))
            globals.SetBuffer(FastPropertyName(p.name), p.buffer, 0);
        return;
    }
    case kCmdSetGlobalFloatArray:
    case kCmdSetGlobalVectorArray:
    case kCmdSetGlobalMatrixArray:
    {
        P::SetGlobalArray p;
        read(p);
        if (!SheetName(run, p.name, kind))
            return;
        const int type = kind == kCmdSetGlobalFloatArray ? kShaderPropFloat : kind == kCmdSetGlobalVectorArray ? kShaderPropVector : kShaderPropMatrix;
        // A count of 0 leaves any earlier array in place; a negative one never gets here, because
        // the walk stops on it. The values start right after the fixed struct, and the walk has
        // already checked that count times 4, 16 or 64 bytes lie inside the stream.
        if (p.count > 0)
            globals.SetArrayProperty(FastPropertyName(p.name), type, payload + sizeof(p), p.count);
        (void)payloadBytes;
        return;
    }
    case kCmdSetShaderKeyword:
    {
        P::SetShaderKeyword p;
        read(p);
        if (p.keyword < 0 || p.keyword > 255)
        {
            LogOnce(Format("CommandBuffer: shader keyword index %d is outside 0 to 255 in %s", p.keyword, run.name()));
            return;
        }
        // This changes the context's set directly, without a KeywordScope, and Execute does not
        // save that set, so the keyword keeps its new state after the run.
        if (p.enable != 0)
            run.context.keywords.Enable(p.keyword);
        else
            run.context.keywords.Disable(p.keyword);
        return;
    }
    case kCmdSetViewProjectionMatrices:
    {
        P::SetViewProjectionMatrices p;
        read(p);
        // The projection is set first and the view second. When no view follows, the combined
        // matrix is brought up to date explicitly.
        if (p.setProjection != 0)
        {
            device.SetProjectionMatrix(P::Unpack(p.projection));
            if (p.setView != 0)
                device.SetViewMatrix(P::Unpack(p.view));
            else
                device.UpdateViewProjectionMatrix();
        }
        else if (p.setView != 0)
            device.SetViewMatrix(P::Unpack(p.view));
        // The clip planes depend on the camera matrices, so they are set again after any change
        // above.
        SetCameraWorldClipPlanes(device);
        return;
    }
    case kCmdSetGlobalDepthBias:
    {
        P::SetGlobalDepthBias p;
        read(p);
        device.SetGlobalDepthBias(p.bias, p.slopeBias);
        return;
    }
    case kCmdSetShadowSamplingMode:
    {
        P::SetShadowSamplingMode p;
        read(p);
        RenderTexture* texture = nullptr;
        // The back buffer, which resolves to null, and textures of another colour format are left
        // alone.
        if (!Resolve(run, p.target, "Shadowmap", texture) || texture == nullptr || texture->GetColorFormat() != kShadowMapFormat)
            return;
        run.shadowMap = texture;
        // Has to be read before the filter is changed below; Execute sets this value on the
        // texture after the walk.
        run.shadowMapFilter = texture->GetSettings().m_FilterMode;
        texture->SetShadowSamplingMode(p.mode);
        if (p.mode == 1)
            texture->SetFilterMode(0);
        return;
    }
    case kCmdIssuePluginEvent:
    {
        P::IssuePluginEvent p;
        read(p);
        // The callback is a native address stored as a number, so it is called only if this buffer
        // has it registered. Otherwise the event is skipped without a message.
        if (p.callback != 0 && b.IsRegisteredNative(p.callback))
            device.IssuePluginEvent(reinterpret_cast<GfxPluginEventFunc>(static_cast<uintptr_t>(p.callback)), static_cast<int>(p.eventId));
        return;
    }
    case kCmdReserved35:
    case kCmdReserved36:
    case kCmdCreateGPUFence:
    case kCmdWaitOnGPUFence:
        // The engine's devices have no GPU fences.
        return;
    case kCmdGenerateMips:
    {
        P::GenerateMips p;
        read(p);
        // This payload holds an instance id and not an index into a resolved list, so the object
        // is looked up when the command runs.
        if (RenderTexture* texture = ObjectOfType<RenderTexture>(p.renderTexture, ClassType::RenderTexture))
            texture->GenerateMips();
        return;
    }
    case kCmdIssuePluginEventAndData:
    {
        P::IssuePluginEventAndData p;
        read(p);
        // The data pointer must be registered as well as the callback; if either is not, the event
        // is skipped.
        if (p.callback != 0 && b.IsRegisteredNative(p.callback) && b.IsRegisteredNative(p.data))
            device.IssuePluginEventAndData(reinterpret_cast<GfxPluginEventFunc>(static_cast<uintptr_t>(p.callback)), static_cast<int>(p.eventId),
                static_cast<intptr_t>(p.data), 0);
        return;
    }
    case kCmdIssuePluginCustomBlit:
    case kCmdIssuePluginCustomTextureUpdate:
        // The plug-in blit and texture-update records have no device path in this system.
        return;
    default:
        return;
    }
}
} // namespace

void RenderingCommandBuffer::Execute(ShaderPassContext& passContext, RenderNodeQueue& queue, bool noRestore, dynamic_array<TempRTPair>* temporaries,
    int queueType, RenderTexture* targetOverride)
{
    // Leaves before any member, device state or pass context is touched, so an empty buffer costs
    // nothing and changes nothing.
    if (m_Stream.empty())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // GetTemporaryRT and ReleaseTemporaryRT work on this list. A caller that passes its own can
    // share temporaries between several buffers; without one they belong to this buffer.
    m_ActiveTemporaries = temporaries != nullptr ? temporaries : &m_OwnTemporaries;

    // The camera's built-in textures.
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // Without a current camera all entries become null, so no texture from an earlier run's camera
    // stays in the table.
    for (int i = 0; i < kCommandBufferBuiltinTextureCount; ++i)
        m_BuiltinTextures[i] = camera != nullptr ? GetBuiltinRenderTextureByType(*camera, i) : nullptr;
    // Comes after the loop so that the override wins over the camera's entry.
    if (targetOverride != nullptr)
        m_BuiltinTextures[2] = targetOverride;

    // References, once per run.
    m_ResolvedTextures.resize_uninitialized(m_TextureReferences.size());
    // The resolved lists keep the length and order of the reference lists, so an index stored in
    // the stream fits both. Every slot is written here, null included, which is why the resize may
    // leave them uninitialized.
    for (size_t i = 0; i < m_TextureReferences.size(); ++i)
        m_ResolvedTextures[i] = ObjectOfType<Texture>(m_TextureReferences[i], ClassType::Texture);
    m_ResolvedRenderTextures.resize_uninitialized(m_RenderTextureReferences.size());
    for (size_t i = 0; i < m_RenderTextureReferences.size(); ++i)
        m_ResolvedRenderTextures[i] = ObjectOfType<RenderTexture>(m_RenderTextureReferences[i], ClassType::RenderTexture);
    // Gives back the data acquired by a previous run before the list is filled again. Execute does
    // not release this run's data when it finishes.
    ReleaseResolvedMaterialData();
    m_ResolvedMaterials.resize_uninitialized(m_MaterialReferences.size());
    m_ResolvedMaterialData.resize_initialized(m_MaterialReferences.size(), nullptr);
    m_ResolvedShaders.resize_initialized(m_MaterialReferences.size(), nullptr);
    for (size_t i = 0; i < m_MaterialReferences.size(); ++i)
    {
        Material* material = ObjectOfType<Material>(m_MaterialReferences[i], ClassType::Material);
        m_ResolvedMaterials[i] = material;
        if (material == nullptr)
            continue;
        m_ResolvedMaterialData[i] = material->AcquireSharedMaterialData();
        Shader* shader = material->GetShader();
        // A material without a shader draws with the error shader, so the missing one shows on
        // screen.
        m_ResolvedShaders[i] = shader != nullptr ? shader : Shader::GetErrorShader();
    }

    Run run{*this, passContext, queue, *device, false, nullptr, 0, {}};
    // The nodes of the draw records, after the queue's own.
    run.meshes.assign(m_DrawRecords.size(), nullptr);
    m_NodeIndices.resize_initialized(m_DrawRecords.size(), -1);
    // Done for all records before the walk, because the draw commands look up nodes and meshes by
    // record number. Even the records of commands that the walk never reaches get their nodes
    // here.
    for (size_t k = 0; k < m_DrawRecords.size(); ++k)
    {
        const CommandBufferDrawRecord& record = m_DrawRecords[k];
        // Written for each record, so an index from an earlier run cannot survive when one of the
        // checks below skips it.
        m_NodeIndices[k] = -1;
        Material* material = EntryOrNull(m_ResolvedMaterials, record.material);
        if (material == nullptr)
            continue;
        // The renderer is tried first: a record that names both a renderer and a mesh is treated
        // as a renderer draw.
        if (Renderer* renderer = ObjectOfType<Renderer>(record.renderer, ClassType::Renderer))
        {
            renderer->UpdateTransformInfo();
            renderer->InvokeBeforeRenderCallbacks();
            RenderNode* node = queue.AddNode();
            if (node == nullptr)
                continue;
            RenderNodeContext context;
            context.renderer = renderer;
            // Valid only after AddNode: with 10 nodes already in the queue, the new one has index
            // 11 - 1 = 10.
            context.nodeIndex = static_cast<uint32_t>(queue.size() - 1);
            m_NodeIndices[k] = renderer->AddAsRenderNode(queue, context);
        }
        else if (Mesh* mesh = ObjectOfType<Mesh>(record.mesh, ClassType::Mesh))
        {
            if ((record.flags & 1u) != 0 && !material->GetEnableInstancingVariants())
            {
                ReportLogMessageOnce(Format("CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                                         material->GetName()),
                    kLogModeError, material->GetInstanceID());
                // Leaves the record at -1, so the matching draw command does nothing when the walk
                // reaches it.
                continue;
            }
            run.meshes[k] = mesh;
            // Mesh draws have no node in the queue. They only test that this value is not negative
            // and take the mesh from run.meshes.
            m_NodeIndices[k] = static_cast<int32_t>(k);
        }
    }

    // Saved state.
    float depthBias = 0.0f, slopeBias = 0.0f;
    device->GetGlobalDepthBias(depthBias, slopeBias);
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    const Matrix4x4f projection = device->GetProjectionMatrix();
    RenderSurfaceBase* colors[kMaxRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    // The count bounds the loop below and the restore at the end, so it is held within the arrays.
    const int colorCount = std::clamp(device->GetActiveRenderColorSurfaces(colors, &depth), 0, kMaxRenderTargets);
    RenderTexture* targets[kMaxRenderTargets] = {};
    // SetActiveMRT takes textures along with surfaces, so the texture that owns each surface is
    // found now, before a command can change the targets.
    for (int i = 0; i < colorCount; ++i)
        targets[i] = RenderTexture::FindBySurface(colors[i]);
    const uint8_t applyStencil = passContext.applyStencilState;
    passContext.applyStencilState = 1;

    // The walk.
    const size_t length = m_Stream.size();
    size_t offset = 0;
    // One past the last valid kind, so a message about the very first command shows a previous
    // command that cannot be real.
    int previous = kCommandBufferCommandKindCount;
    while (true)
    {
        offset = Align(offset, 4);
        // Fewer than four bytes left cannot hold a command id; this is the normal end of the walk
        // and logs nothing.
        if (offset + 4 > length)
            break;
        int32_t kind;
        std::memcpy(&kind, m_Stream.data() + offset, sizeof(kind));
        // The size of an unknown command is not known either, so the next one cannot be found and
        // the walk has to stop.
        if (kind < 0 || kind >= kCommandBufferCommandKindCount)
        {
            LogOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind, previous, m_Name.c_str()));
            break;
        }
        // Alignment counts from the start of the stream. An eight-aligned command at offset 12 has
        // its payload at 16, directly after the id; at offset 16 the payload moves from 20 to 24,
        // leaving four bytes of padding.
        const size_t payloadAt = IsCommandBufferCommandEightAligned(kind) ? Align(offset + 4, 8) : offset + 4;
        uint64_t payloadBytes = GetCommandBufferPayloadSize(kind);
        // The variable kinds' values follow their fixed part; their count is read only once the
        // fixed part lies inside the stream, and a negative count is an overrun.
        const uint64_t unit = kind == kCmdSetComputeValueParam ? 1 : kind == kCmdSetGlobalFloatArray ? 4 : kind == kCmdSetGlobalVectorArray ? 16 :
                              kind == kCmdSetGlobalMatrixArray ? 64 : 0;
        // Testing payloadAt first keeps the unsigned subtraction from wrapping round to a huge
        // value.
        if (unit != 0 && payloadAt <= length && payloadBytes <= length - payloadAt)
        {
            int32_t count = 0;
            std::memcpy(&count, m_Stream.data() + payloadAt + payloadBytes - 4, sizeof(count));
            // The count is the last field of the fixed part. A float array with count 3 adds 3 * 4
            // = 12 bytes, and the 64-bit product cannot overflow for any int32_t count. A negative
            // count becomes length + 1, which the next check is bound to reject.
            payloadBytes = count < 0 ? static_cast<uint64_t>(length) + 1 : payloadBytes + static_cast<uint64_t>(count) * unit;
        }
        if (payloadAt > length || payloadBytes > length - payloadAt)
        {
            LogOnce(Format("RenderingCommandBuffer: command %d at offset %u runs past the end of the stream (previous command: %d) in %s", kind,
                static_cast<unsigned>(offset), previous, m_Name.c_str()));
            break;
        }
        // Only a message: the command still runs.
        if (queueType != kCommandBufferGraphicsQueue && !IsCommandBufferCommandComputeSuitable(kind))
            LogOnce(Format("Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed in async compute: (previous command: %d)",
                m_Name.c_str(), kind, previous));
        ExecuteCommand(run, kind, m_Stream.data() + payloadAt, static_cast<size_t>(payloadBytes));
        previous = kind;
        // Moves on by at least the four bytes of the id, so the loop ends even for commands
        // without a payload.
        offset = payloadAt + static_cast<size_t>(payloadBytes);
    }

    // With noRestore the caller keeps whatever the commands left on the device, and
    // applyStencilState stays at 1 in its pass context.
    if (!noRestore)
    {
        if (run.shadowMap != nullptr)
        {
            run.shadowMap->SetShadowSamplingMode(0);
            run.shadowMap->SetFilterMode(run.shadowMapFilter);
        }
        // Skipped when no command changed the target. At least one colour entry is passed, so if
        // none was active the first, null entry of the arrays is used.
        if (run.targetChanged)
            RenderTexture::SetActiveMRT(std::max(colorCount, 1), colors, depth, targets, 0, -1, 0, 0);
        passContext.applyStencilState = applyStencil;
        device->SetGlobalDepthBias(depthBias, slopeBias);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(view);
        device->SetWorldMatrix(world);
        // Follows the matrices so that the clip planes match the restored camera and not the last
        // one a command set.
        SetCameraWorldClipPlanes(*device);
    }
}
