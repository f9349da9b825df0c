/*
 * Manages the lifetime of a recorded command buffer and answers the texture lookups its execution
 * makes. Copying and clearing keep the counted references to property sheets and material data
 * balanced, and releasing hands pooled textures back and drops what a run resolved. A lookup goes
 * from a type and name to the active target, the built-in table or the active temporary list,
 * which must be set before a temporary can be found. Clear leaves temporaries and material data
 * alone, so the destructor needs both clean-up calls.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

#include <algorithm>

#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

void LogCommandBufferMessageOnce(const core::string& text, bool error)
{
    ReportLogMessageOnce(text, error ? kLogModeError : kLogModeWarning, 0);
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label)
    : ThreadSharedObject(label), m_Stream(label), m_PropertySheets(label), m_DrawRecords(label), m_TextureReferences(label),
      m_MaterialReferences(label), m_RenderTextureReferences(label), m_NativeReferences(label), m_OwnTemporaries(label),
      m_ResolvedTextures(label), m_ResolvedMaterials(label), m_ResolvedMaterialData(label), m_ResolvedShaders(label),
      m_ResolvedRenderTextures(label), m_NodeIndices(label), m_Name(label)
{
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
    ReleaseExecutionResources();
}

// The two lists of counted pointers need one more reference per non-null entry; without it both
// buffers would release the same one. Temporaries are not copied, since both buffers would then
// return the same texture to the pool. The active list and node indices also stay with the
// source's run.
RenderingCommandBuffer* RenderingCommandBuffer::CopyFrom(MemLabelId label, const RenderingCommandBuffer& source)
{
    RenderingCommandBuffer* copy = ONDREL_NEW(RenderingCommandBuffer, label)(label);
    copy->m_Stream = source.m_Stream;
    copy->m_PropertySheets = source.m_PropertySheets;
    for (ShaderPropertySheet* sheet : copy->m_PropertySheets)
        if (sheet != nullptr)
            sheet->AddRef();
    copy->m_DrawRecords = source.m_DrawRecords;
    copy->m_TextureReferences = source.m_TextureReferences;
    copy->m_MaterialReferences = source.m_MaterialReferences;
    copy->m_RenderTextureReferences = source.m_RenderTextureReferences;
    copy->m_NativeReferences = source.m_NativeReferences;
    copy->m_ResolvedTextures = source.m_ResolvedTextures;
    copy->m_ResolvedMaterials = source.m_ResolvedMaterials;
    copy->m_ResolvedMaterialData = source.m_ResolvedMaterialData;
    for (SharedMaterialData* data : copy->m_ResolvedMaterialData)
        if (data != nullptr)
            data->AddRef();
    copy->m_ResolvedShaders = source.m_ResolvedShaders;
    copy->m_ResolvedRenderTextures = source.m_ResolvedRenderTextures;
    copy->m_EmptyAfterClear = source.m_EmptyAfterClear;
    copy->m_Name = source.m_Name;
    return copy;
}

// Sheets are released before their list is emptied, as it holds this buffer's references to them.
// Material data, shaders and node indices from a run stay until ReleaseExecutionResources.
void RenderingCommandBuffer::Clear()
{
    m_Stream.clear();
    m_DrawRecords.clear();
    for (ShaderPropertySheet* sheet : m_PropertySheets)
        if (sheet != nullptr)
            sheet->Release();
    m_PropertySheets.clear();
    m_TextureReferences.clear();
    m_ResolvedTextures.clear();
    m_MaterialReferences.clear();
    m_ResolvedMaterials.clear();
    m_RenderTextureReferences.clear();
    m_ResolvedRenderTextures.clear();
    m_NativeReferences.clear();
    m_EmptyAfterClear = true;
}

void RenderingCommandBuffer::ReleaseResolvedMaterialData()
{
    for (SharedMaterialData* data : m_ResolvedMaterialData)
        if (data != nullptr)
            data->Release();
    // Emptying the list makes a second call harmless, because no entry is left to release twice.
    m_ResolvedMaterialData.clear_and_free();
}

void RenderingCommandBuffer::ReleaseExecutionResources()
{
    if (!m_OwnTemporaries.empty())
    {
        RenderBufferManager& pool = GetRenderBufferManager();
        // Only textures in the buffer's own list go back; those a run kept in a caller's array are
        // not touched here.
        for (const TempRTPair& pair : m_OwnTemporaries)
            if (pair.texture != nullptr)
                pool.ReleaseTempBuffer(pair.texture);
    }
    m_OwnTemporaries.clear_and_free();
    // This may point at a caller's array, so it must not outlive the run. With null,
    // FindTempRTPair logs an error instead of reading a stale list.
    m_ActiveTemporaries = nullptr;
    ReleaseResolvedMaterialData();
    m_NodeIndices.clear_and_free();
    m_ResolvedShaders.clear_and_free();
}

bool RenderingCommandBuffer::IsRegisteredNative(uint64_t value) const
{
    return value == 0 || std::find(m_NativeReferences.begin(), m_NativeReferences.end(), value) != m_NativeReferences.end();
}

// The result points into the active array, so use it before that array is changed.
TempRTPair* RenderingCommandBuffer::FindTempRTPair(int32_t name)
{
    if (m_ActiveTemporaries == nullptr)
    {
        ErrorString(Format("CommandBuffer %s FindTempRTPair %s called while command buffer is not setup for execution (m_ActiveTempRTs is NULL)",
            m_Name.c_str(), FastPropertyName(name).GetName()));
        return nullptr;
    }
    for (TempRTPair& pair : *m_ActiveTemporaries)
        if (pair.name == name)
            return &pair;
    return nullptr;
}

bool RenderingCommandBuffer::ResolveRenderTarget(int32_t type, int32_t name, const char* what, RenderTexture*& inOut)
{
    if (type == 1)
    {
        inOut = RenderTexture::GetActive(0);
        return true;
    }
    if (type < 1 || type >= kCommandBufferBuiltinTextureCount)
    {
        // With neither a table type nor a name, the texture the caller already put in inOut
        // stands, even if it is null.
        if (name == -1)
            return true;
        TempRTPair* pair = FindTempRTPair(name);
        if (pair != nullptr && pair->texture != nullptr)
        {
            inOut = pair->texture;
            return true;
        }
        inOut = nullptr;
        LogCommandBufferMessageOnce(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                        FastPropertyName(name).GetName(), m_Name.c_str(), what),
            false);
        return false;
    }
    // Types 2 to 19 reach this line, which keeps the index within the table of 20.
    inOut = m_BuiltinTextures[type];
    // A null camera target is the back buffer.
    if (inOut != nullptr || type == 2)
        return true;
    LogCommandBufferMessageOnce(
        Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type, m_Name.c_str(), what), false);
    return false;
}

// A non-zero identifier takes precedence over type and name. If its object is gone or is no
// RenderTexture, the result is true with a null texture, so callers must handle null on success.
bool RenderingCommandBuffer::ResolveRenderTargetByInstance(int32_t type, int32_t name, int32_t instance, const char* what, RenderTexture*& out)
{
    out = nullptr;
    if (instance != 0)
    {
        Object* object = Object::IDToPointer(instance);
        out = object != nullptr && object->IsDerivedFrom(&ClassType::RenderTexture) ? static_cast<RenderTexture*>(object) : nullptr;
        return true;
    }
    return ResolveRenderTarget(type, name, what, out);
}
