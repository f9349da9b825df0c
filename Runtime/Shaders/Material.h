// Material: the asset that pairs a shader with property values, and SharedMaterialData, the
// reference-counted record of what rendering reads from it (property sheet, keyword set, the
// shader it was built from). Render nodes hold references to the record, so a material edited
// while a frame's nodes exist never changes what they draw: a writer unshares the record first.
// This is the part render-node flattening needs; the stored form, property building from the
// shader and the pass API complete it. Materials live on the main thread; acquiring a built
// record through AcquireSharedMaterialDataThreaded is safe from any thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Shader;

// Hide flags of the engine's own materials: hidden, never saved.
inline constexpr uint32_t kBuiltinMaterialHideFlags = 61;

class SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
public:
    enum Flags : uint8_t
    {
        kPropertiesBuilt = 1,
        kInstancingEnabled = 2,
        kStateDirty = 4, // the state hashes must be recomputed before the record is drawn
    };

    explicit SharedMaterialData(MemLabelId label);
    // A private copy (reference count 1) for a writer of a shared record.
    SharedMaterialData(MemLabelId label, const SharedMaterialData& source);
    ~SharedMaterialData() override;

    bool IsBuilt() const { return (flags & kPropertiesBuilt) != 0; }
    bool IsStateDirty() const { return (flags & kStateDirty) != 0; }

    int32_t shaderInstanceID = 0; // the shader the properties were built from; 0: the error shader
    ShaderPropertySheet properties;
    uint64_t keywords[4] = {};    // bit n: shader keyword n
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    int32_t materialInstanceID = 0; // the material that built the record
};

class Material : public NamedObject
{
public:
    explicit Material(MemLabelId label);
    // Releases the material's reference to its record.
    ~Material() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    int32_t GetShaderInstanceID() const { return m_Shader; }
    // Clears the render queue override and marks the record for rebuilding.
    void SetShaderInstanceID(int32_t shaderID);
    // Negative: the shader's queue.
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    // The renderer this material was instantiated for; 0 for a shared material.
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }

    // Builds the record (made first when the material has none). Main thread.
    void BuildProperties();
    // The record, built, with one more reference for the caller to release. Main thread.
    SharedMaterialData* AcquireSharedMaterialData();
    // The record with one more reference when it is built and not state-dirty, else null. Any
    // thread: never builds.
    SharedMaterialData* AcquireSharedMaterialDataThreaded() const;
    // Makes the record private to this material (a copy when others hold it) before a write.
    void UnshareMaterialData();
    // The material's own record, without a reference; null before the first build.
    const SharedMaterialData* GetSharedMaterialDataPeek() const { return m_SharedMaterialData; }

    // The renderer's own copy of `material`: the material itself when the renderer owns it,
    // else a new material named with " (Instance)" and owned by the renderer (a copy of the
    // default material for null). Main thread.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet);
    // A new material for the shader, named after it, with the hide flags. Main thread.
    static Material* CreateMaterial(Shader& shader, uint32_t hideFlags);

    /// A shader going (its clean-up) or a deferred repair (with null) having switched shaders:
    /// every live material whose record caches `shader` (no shader when null) is made private
    /// and caches the error shader already loaded (none when it is not). Main thread.
    static void ReplaceDestroyedShader(Shader* shader);

    static void InitializeClass();
    static void CleanupClass();

private:
    int32_t m_Shader = 0;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    SharedMaterialData* m_SharedMaterialData = nullptr;
};

// The built-in default material (hidden, never saved), made on first use. Main thread.
Material* GetDefaultMaterial();
// The default material when it exists, without making it; any thread.
Material* FindDefaultMaterial();
