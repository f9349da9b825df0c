// RenderingCommandBuffer: a recorded list of rendering commands that the engine replays at fixed
// events of a camera's or a light's rendering. The commands live in one byte stream; payloads
// name objects by index into the buffer's reference lists (instance identifiers, resolved once
// per execution), so a recording keeps no object pointer that could dangle. Execution walks the
// stream without trusting it: every id, size and index is checked. Counted; recording, execution
// and clean-up run on the main thread, references may be dropped anywhere.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;

inline constexpr int kCommandBufferBuiltinTextureCount = 20;
// The graphics queue; any other value runs as an asynchronous compute queue.
inline constexpr int kCommandBufferGraphicsQueue = 3;

// A temporary render texture a buffer obtained, by property name.
struct TempRTPair
{
    int32_t name;
    RenderTexture* texture;
};

// A renderer or mesh draw: its node is made at the start of each execution.
struct CommandBufferDrawRecord
{
    int32_t renderer = 0; // Renderer instance identifier, 0: none
    int32_t mesh = 0;     // Mesh instance identifier, 0: none
    uint32_t material = 0; // index into the material references
    uint8_t flags = 0;     // bit 0: instanced draw
};

class RenderingCommandBuffer : public ThreadSharedObject<RenderingCommandBuffer>
{
public:
    explicit RenderingCommandBuffer(MemLabelId label);
    ~RenderingCommandBuffer() override;
    // A new buffer (count 1) with the stream, every list and the name of `source`; the built-in
    // table starts empty.
    static RenderingCommandBuffer* CopyFrom(MemLabelId label, const RenderingCommandBuffer& source);

    // Back to the recorded-nothing state (sets the empty-after-clear flag).
    void Clear();
    // Gives the textures this buffer's runs obtained back to the pool and drops what the runs
    // resolved.
    void ReleaseExecutionResources();
    // Replays the stream (see CommandBufferExecution.cpp). `temporaries` (null: the buffer's own)
    // is where temporary render textures are kept and found by name; `targetOverride` (null:
    // none) stands for the camera target (built-in type 2).
    void Execute(ShaderPassContext& passContext, RenderNodeQueue& queue, bool noRestore, dynamic_array<TempRTPair>* temporaries, int queueType,
        RenderTexture* targetOverride);

    // The first pair of the active temporary array with the name; null when none (and an error
    // outside an execution).
    TempRTPair* FindTempRTPair(int32_t name);
    // A render-target field's texture: type 1 the active target, 2..19 the built-in table, else
    // the referenced texture or the temporary of that name. False (with a warning, once) when the
    // caller must skip the command.
    bool ResolveRenderTarget(int32_t type, int32_t name, const char* what, RenderTexture*& inOut);
    // The same with an object named by render-texture instance identifier (0: none).
    bool ResolveRenderTargetByInstance(int32_t type, int32_t name, int32_t renderTextureInstance, const char* what, RenderTexture*& out);

    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    size_t GetStreamSize() const { return m_Stream.size(); }
    bool IsEmptyAfterClear() const { return m_EmptyAfterClear; }

    // ---- what the recorder fills (and tests read) ----
    dynamic_array<uint8_t> m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets; // one reference each
    dynamic_array<CommandBufferDrawRecord> m_DrawRecords;
    dynamic_array<int32_t> m_TextureReferences;
    dynamic_array<int32_t> m_MaterialReferences;
    dynamic_array<int32_t> m_RenderTextureReferences;
    // Native values the recording named (compute buffers, plug-in callbacks, fences, data): a
    // 64-bit value in the stream is used only when it is one of these.
    dynamic_array<uint64_t> m_NativeReferences;
    dynamic_array<TempRTPair> m_OwnTemporaries;

    // ---- what an execution resolved ----
    dynamic_array<Texture*> m_ResolvedTextures;
    dynamic_array<Material*> m_ResolvedMaterials;
    dynamic_array<SharedMaterialData*> m_ResolvedMaterialData; // one reference each
    dynamic_array<Shader*> m_ResolvedShaders;
    dynamic_array<RenderTexture*> m_ResolvedRenderTextures;
    dynamic_array<int32_t> m_NodeIndices;
    RenderTexture* m_BuiltinTextures[kCommandBufferBuiltinTextureCount] = {};
    dynamic_array<TempRTPair>* m_ActiveTemporaries = nullptr;

    // Whether a 64-bit stream value is one the recording registered (0 always is: "none").
    bool IsRegisteredNative(uint64_t value) const;

private:
    void ReleaseResolvedMaterialData();
    core::string m_Name;
    bool m_EmptyAfterClear = false;
};

// Error and warning texts of execution; each is logged once per distinct text.
void LogCommandBufferMessageOnce(const core::string& text, bool error);
