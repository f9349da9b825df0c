// ShaderPass: one pass of a subshader. A normal pass carries a render state and one program per
// stage (ShaderState); a grab pass copies what has been rendered so far into a texture later passes
// read; a pass used from another shader by name stays unresolved here until the shader build
// resolves it. ApplyPass makes a pass current on the device before a draw: it chooses and binds the
// GPU programs for the pass context's keywords, hands on the property values and sets the blend,
// depth, raster and stencil state; for a grab pass it performs the grab.
//
// Building a normal pass (the shader build, and tests, which make passes by hand):
//   ShaderPass* pass = ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal);
//   pass->SetName(...); pass->GetTags()[tagId] = valueId; pass->ClassifyLightMode();
//   fill pass->GetState()'s values (ShaderState.h) from the parsed render state;
//   per stage: ShaderProgram* p = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, count, stage);
//     p->AddSubProgram(SubProgram::CreateFromSerialized(record, &pass->GetUsedProperties(), shader))
//     for each parsed variant; the first variant's EnsureGpuProgram(); then
//     pass->GetState().SetProgram(stage, p); p->Release();
//   after all stages: GetState().RemoveMissingVariants(), CollectStateProperties(defaults, list),
//   PrepareForKey(0, shared sheet, shared sheet) (the key the support test reads) and
//   GetUsedProperties().Publish().
// A grab pass needs only its kind, name and grab texture name. Subshaders hold passes by
// reference (SubShader::AddPass takes over one); the last Release frees the pass.
//
// ApplyPass runs on the main thread or on a render loop's job thread with that loop's own pass
// context; the grab functions, the grab state, IsSupported and the (plain) reference count belong
// to the main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/UsedPropertyList.h"

class Camera;
class RenderTexture;
class Shader;
class SubProgram;
struct GrabSheetMap;
struct SerializedPass;
struct RenderStateOverride;
struct RenderSurfaceBase;

/// Light-mode indices (the LIGHTMODE tag's value, compared without regard to case).
enum ShaderPassLightMode : int32_t
{
    kPassLightModeAlways = 0,
    kPassLightModeVertex,
    kPassLightModeVertexLM,
    kPassLightModeVertexLMRGBM,
    kPassLightModeForwardBase,
    kPassLightModeForwardAdd,
    kPassLightModePrePassBase,
    kPassLightModePrePassFinal,
    kPassLightModeShadowCaster,
    kPassLightModeShadowCollector,
    kPassLightModeDeferred,
    kPassLightModeMeta,
    kPassLightModeMotionVectors,
    kPassLightModeNeverExecuted,
    kPassLightModeSRPDefaultUnlit,
};

class ShaderPass
{
public:
    enum Kind : int32_t
    {
        kKindNormal = 0,
        kKindUse = 1, // taken from another shader by name, not resolved
        kKindGrab = 2,
    };
    enum Flags : uint8_t
    {
        kFlagSoftVegetation = 1 << 0,
        kFlagOnlyDirectional = 1 << 1,
    };
    using TagMap = std::map<int32_t, int32_t>;

    /// A pass of the kind with reference count 1. Allocate with ONDREL_NEW(ShaderPass, kMemShader).
    explicit ShaderPass(int kind);
    /// The normal pass of a parsed pass: render state, tags, name and one program per stored
    /// stage (ShaderBuilder.cpp); null for a deferred pass on a device without deferred shading.
    static ShaderPass* CreateNormal(const SerializedPass& source, const Shader& shader);
    /// The grab pass of a parsed pass: name, tags and grab texture name.
    static ShaderPass* CreateGrab(const SerializedPass& source);
    /// Called by Release through the label-aware delete; owners release instead.
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void AddRef() { ++m_RefCount; }
    /// Drops a reference; the last one destroys the pass (its state releases the programs) and
    /// frees it with kMemShader.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    /// Sets the light mode and the flags from the tags.
    void ClassifyLightMode();
    /// Whether the pass can run on the device (printing why a normal pass cannot).
    bool IsSupported(const char* shaderName) const;

    /// Makes the pass current on the main device for a draw; see the header comment. Returns the
    /// vertex sub-program's source channel mask for a normal pass (-1 without a vertex
    /// sub-program), -1 for every other kind. `passIndex` is not used; `grabSheets`, `outPrograms`
    /// (6 entries) and `stateOverride` may be null.
    uint32_t ApplyPass(uint32_t stateKey, const ShaderPropertySheet* perDrawSheet, ShaderPassContext& passContext, Shader* shader,
        int passIndex, GrabSheetMap* grabSheets, SubProgram* outPrograms[ShaderState::kStageCount],
        const RenderStateOverride* stateOverride);

    /// The hash of the values the chosen variants for `keywords` read from `sheet` (materials use
    /// it for the shadow-caster pass).
    uint32_t ComputeVariantValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet) const;

    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    int GetKind() const { return m_Kind; }
    int GetLightMode() const { return m_LightMode; }
    uint8_t GetFlags() const { return m_Flags; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    /// The grab texture name; -1 means the default "_GrabTexture".
    FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
    void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }
    /// Properties the programs and the stencil reference read: filled while the pass is built,
    /// published when it is complete; the sub-programs of the pass publish additions when their
    /// GPU programs are made (UsedPropertyList.h).
    UsedPropertyList& GetUsedProperties() { return m_UsedProperties; }
    const UsedPropertyList& GetUsedProperties() const { return m_UsedProperties; }
    bool HasInstancingVariant() const { return m_HasInstancingVariant; }
    void SetHasInstancingVariant(bool value) { m_HasInstancingVariant = value; }

private:
    ShaderState m_State;
    int32_t m_LightMode = kPassLightModeAlways;
    core::string m_Name;
    int32_t m_Kind;
    int32_t m_RefCount = 1;
    uint8_t m_Flags = 0;
    TagMap m_Tags;
    FastPropertyName m_GrabTextureName;
    UsedPropertyList m_UsedProperties;
    bool m_HasInstancingVariant = false;
};

// ---------------------------------------------------------------------------------------------
// Grabs

/// A grab texture prepared by a render loop before it draws: the sheet holding the texture under
/// its name, its colour surface, the rectangle of the active target to copy, the binding values,
/// and the flags.
struct GrabSheet
{
    enum : uint8_t
    {
        kFlagDefaultName = 1 << 0,
        kFlagGrabbed = 1 << 1,
    };

    explicit GrabSheet(MemLabelId label) : sheet(label) {}

    ShaderPropertySheet sheet;
    RenderSurfaceBase* colorSurface = nullptr;
    RectInt rect{0, 0, 0, 0};
    TextureBindingValues binding;
    uint8_t flags = 0;
};

/// The grab sheets of one render loop, by grab texture name id.
struct GrabSheetMap
{
    explicit GrabSheetMap(MemLabelId label) : label(label) {}
    /// Destroys every sheet with the map's label.
    ~GrabSheetMap();
    GrabSheetMap(const GrabSheetMap&) = delete;
    GrabSheetMap& operator=(const GrabSheetMap&) = delete;

    MemLabelId label;
    std::map<int32_t, GrabSheet*> sheets;
};

/// What a grab needs to know of the camera that renders and of the active target.
struct GrabSource
{
    RectInt cameraRect{0, 0, 0, 0}; // the camera's pixel rectangle rounded to integers
    int32_t cameraFormat = 0;       // render-texture format code of the camera's colour
    bool cameraSRGB = false;
    bool hasTargetTexture = false; // the camera renders into a texture of this size
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    // The active render texture's colour surface; null when the back buffer is active.
    const RenderSurfaceBase* activeSurface = nullptr;
};
/// The source of a camera and the main device's active target.
GrabSource MakeGrabSource(const Camera& camera);

/// Where grab textures come from and go back to; the default is the render-buffer manager's
/// temporary textures. Tests install their own.
class GrabTexturePool
{
public:
    virtual ~GrabTexturePool() = default;
    /// A temporary colour texture without depth buffer (readWrite 1 linear, 2 sRGB), or null.
    virtual RenderTexture* GetTexture(int width, int height, int format, int readWrite) = 0;
    virtual void ReleaseTexture(RenderTexture* texture) = 0;
};
/// Null restores the default pool.
void SetGrabTexturePool(GrabTexturePool* pool);

/// The grab texture of `name`: a fresh copy for the default name (releasing the previous one),
/// else the frame's texture of that name (`reused` set) or a new one. Copies the grab rectangle
/// of the active target when `copyNow` is set. Null when the pool gives none.
RenderTexture* GetGrabTexture(const GrabSource& source, FastPropertyName name, bool defaultName, bool copyNow, bool& reused);
/// Makes the map's sheet for the pass's grab texture; 1 when it exists afterwards, else 0.
int PrepareGrabPass(GrabSheetMap& map, const ShaderPass& pass, const GrabSource& source);
int PrepareGrabPass(GrabSheetMap& map, const ShaderPass& pass, const Camera& camera);
/// Returns the default and every named grab texture to the pool and empties the named list.
void ReleaseGrabTextures();
/// Forgets the grab textures without releasing them (graphics start-up and shutdown).
void ResetGrabTextures();
/// The default grab texture and the named list's length (tests and diagnostics).
RenderTexture* GetDefaultGrabTexture();
size_t GetNamedGrabTextureCount();
/// The grab pass without a prepared map, for a given source (ApplyPass uses the current camera's).
void GrabNow(const ShaderPass& pass, ShaderPassContext& passContext, const GrabSource& source);
