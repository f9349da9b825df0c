// Material: the asset that pairs a shader with property values, keywords and a few rendering
// settings, and SharedMaterialData, the reference-counted record of what rendering reads from it
// (property sheet, keyword set, cached shader, state hashes, override tags, disabled passes).
// Render nodes hold references to the record, so a material edited while a frame's nodes exist
// never changes what they draw: every writer unshares the record first (copy on write).
//
// A material keeps its values twice: the saved properties (OndrelPropertySheet, what is stored)
// and the record's runtime sheet, built from the shader's defaults overlaid with the saved values
// (MaterialPropertyBuild.cpp). The stored form is in MaterialTransfer.cpp.
//
// Materials live on the main thread; acquiring a built record through
// AcquireSharedMaterialDataThreaded is safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/SavedPropertyMap.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Shader;
class ShaderPass;
class Texture;
struct ShaderPassContext;
struct GrabSheetMap;
class SubProgram;

// Hide flags of the engine's own materials: hidden, never saved.
inline constexpr uint32_t kBuiltinMaterialHideFlags = 61;

// One saved texture property: scale and offset of its coordinates and the texture.
struct OndrelTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;
};

// The saved properties: three maps keyed by property id (signed order).
struct OndrelPropertySheet
{
    SavedPropertyMap<OndrelTexEnv> m_TexEnvs;
    SavedPropertyMap<float> m_Floats;
    SavedPropertyMap<ColorRGBAf> m_Colors;

    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }
};

class SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
public:
    enum Flags : uint8_t
    {
        kPropertiesBuilt = 1,
        kInstancingEnabled = 2,
        kStateDirty = 4, // the state hashes must be recomputed before the record is drawn
    };
    using TagPair = std::pair<int32_t, int32_t>; // (tag name id, tag value id)

    explicit SharedMaterialData(MemLabelId label);
    // A private copy (reference count 1) for a writer of a shared record.
    SharedMaterialData(MemLabelId label, const SharedMaterialData& source);
    ~SharedMaterialData() override;

    bool IsBuilt() const { return (flags & kPropertiesBuilt) != 0; }
    bool IsStateDirty() const { return (flags & kStateDirty) != 0; }

    int32_t shaderInstanceID = 0; // the shader the properties were built from; 0: none cached
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;    // bit n: shader keyword n
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint8_t flags = 0;
    int32_t materialInstanceID = 0; // the material that built the record
    dynamic_array<int32_t> disabledPasses; // tag ids of light-mode names the material skips
    dynamic_array<TagPair> overrideTags;   // sorted by name id, names unique
};

class Material : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit Material(MemLabelId label);
    // Releases the material's reference to its record.
    ~Material() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Produce, then Reset and AfterLoad as a material made at run time gets them; null when the
    // class cannot be made.
    static Material* ProduceInitialized();

    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Material)

    // Creation. A null shader means the error shader, as an unset shader reference does.
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterial(Shader& shader, uint32_t hideFlags) { return CreateMaterial(&shader, hideFlags); }
    static Material* CreateMaterialCopy(const Material& source, uint32_t hideFlags);
    // The renderer's own copy of `material`: the material itself when the renderer owns it,
    // else a new material named with " (Instance)" and owned by the renderer (a copy of the
    // default material for null). Outside play, with quiet bit 0 clear, the leak is reported.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet);

    // The shader reference and the shader in use (the error shader when there is none).
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    // As SetShader by instance id.
    void SetShaderInstanceID(int32_t shaderID);

    // Properties: the saved kinds (float, colour, texture, texture scale/offset) also change an
    // existing saved entry; the others are runtime only.
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorIndexed(FastPropertyName name, int component, float value);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName name, const float* values, int count);
    void SetVectorArray(FastPropertyName name, const Vector4f* values, int count);
    void SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);
    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name);
    bool HasProperty(FastPropertyName name);

    // Keywords.
    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    bool IsKeywordEnabled(const core::string& name) const;
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const core::string& keywords);

    // Render queue: a negative override means the shader's queue.
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    int32_t GetActualRenderQueue() const;
    // A value id of 0 or less removes the tag.
    void SetOverrideTag(int32_t nameID, int32_t valueID);
    // The renderer this material was instantiated for; 0 for a shared material.
    int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }

    // Rendering. SetPass answers -1 (with an error) for a pass or subshader that does not exist.
    int GetPassCount() const;
    int SetPass(int passIndex, ShaderPassContext& passContext, int subShaderIndex);
    void BuildProperties();
    // Returns the record to "not built" (graphics shutdown).
    void ClearProperties();
    void UpdateStateHashes();
    uint32_t ComputeCRC() const;

    // The record, built and with fresh hashes, with one more reference for the caller to
    // release. Main thread.
    SharedMaterialData* AcquireSharedMaterialData();
    // The record with one more reference when it is built and not state-dirty, else null. Any
    // thread: never builds.
    SharedMaterialData* AcquireSharedMaterialDataThreaded() const;
    // The same record without the reference (for a caller that takes it through a batch).
    SharedMaterialData* GetReadySharedMaterialDataThreaded() const;
    // Makes the record private to this material (a copy when others hold it) before a write.
    void UnshareMaterialData();
    // The material's own record, without a reference; null before the first build.
    const SharedMaterialData* GetSharedMaterialDataPeek() const { return m_SharedMaterialData; }
    /// Counts the changes of the runtime record (each write, rebuild or new record), so that a
    /// caller that wrote values can tell whether anything has touched them since. Main thread.
    uint32_t GetPropertyWriteCount() const { return m_PropertyWriteCount; }

    OndrelPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OndrelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    /// A shader going (its clean-up) or a deferred repair (with null) having switched shaders:
    /// every live material whose record caches `shader` (no shader when null) is made private
    /// and caches the error shader already loaded (none when it is not). With null, materials
    /// whose cached shader now runs as the error shader are also marked for rebuilding, so their
    /// sheets follow the new form. Main thread.
    static void ReplaceDestroyedShader(Shader* shader);

    // The engine's own materials (hidden, never saved), each made once.
    static Material* GetRendererFallbackMaterial();
    static Material* GetStandardMaterial();
    static Material* GetStencilWriteMaterial();
    static Material* GetDefaultOrStandardMaterial();
    // The graphics-initialised callback: makes the renderer fallback material (no shader, so it
    // draws with the error shader) unless it exists.
    static void CreateRendererFallbackMaterial();

    static void InitializeClass();
    static void CleanupClass();

private:
    bool ShouldSuppressPropertyWarnings() const;
    void EnsureBuilt();
    void EnsureRecord();
    // After a setter made the record private and wrote it: the state-dirty bit for a property
    // the render states or the shadow-caster pass read, and the cached shader refreshed.
    void MarkStateDirtyIfStateProperty(FastPropertyName name);
    void MarkStateDirtyIfStatePropertySlow(FastPropertyName name);
    // GetShader for the writers and SetPass: the shader `m_Shader` names is kept with its id while
    // no shader has been destroyed since, so that they need not look the id up again.
    Shader* GetShaderCached();
    Shader* FindShaderCached();
    void UpdateKeywordString();
    void ResetWithShader(Shader* shader);
    void OnShaderChanged();
    void CopySettingsFromOther(const Material& source);
    void AddShaderDefaultsToSavedProperties();
    template<class TransferFunction>
    void TransferTagsAndPasses(TransferFunction& transfer);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRendererID = 0;
    OndrelPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedMaterialData = nullptr;
    Shader* m_CachedShader = nullptr; // GetShaderCached's shader, for m_CachedShaderID
    int32_t m_CachedShaderID = 0;     // 0: none kept
    uint32_t m_CachedShaderDestroyedCount = 0;
    uint32_t m_PropertyWriteCount = 0;
};

// Applies one pass of a record a render loop holds (no build, no hash update); the result of the
// pass application (-1 on failure). `outPrograms` (6 entries) may be null.
int ApplyMaterialPass(SharedMaterialData& data, ShaderPassContext& passContext, Shader* shader, ShaderPass* pass, int passIndex,
    GrabSheetMap* grabSheets, SubProgram** outPrograms);

// The built-in default material (the renderer fallback), made on first use. Main thread.
Material* GetDefaultMaterial();
// The default material when it exists, without making it; any thread.
Material* FindDefaultMaterial();
