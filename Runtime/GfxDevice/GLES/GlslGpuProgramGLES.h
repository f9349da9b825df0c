// A whole GLSL program of the OpenGL ES device (every stage of one shader pass linked into one GL
// program), built from one text whose stages are "#ifdef VERTEX" ... sections. Around the GL
// program it keeps the stage texts when the text can take a run-time instancing array size (so
// that variants of other sizes can be compiled later), the sorted list of those variants, the
// per-variant uniform locations, the cache of uniform values and what binding the program needs
// (tessellation, geometry input topology, clip distances). The text preparation steps are free
// functions so that they can be exercised without GL. Used by the thread that drives the device.
#pragma once

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GLWrapperGLES;
class GfxDeviceGLES;

/// Stage slots of a program and of the device's per-stage arrays (slot 0 is unused).
enum GlslStageGLES : int
{
    kGlslStageVertex = 1,
    kGlslStageFragment = 2,
    kGlslStageGeometry = 3,
    kGlslStageHull = 4,
    kGlslStageDomain = 5,
    kGlslStageSlotCount = 6,
};

/// The cache of a program's value uniforms: per parameter its place in a float store and the
/// serial of its last change. The store starts as quiet NaNs (0x7FC00000).
struct UniformCacheGLES
{
    struct Entry
    {
        int32_t nameId = 0;
        int32_t offset = 0; // in floats
        int32_t serial = 0;
    };
    UniformCacheGLES() : entries(kMemGfxDevice), store(kMemGfxDevice) {}
    /// Records a change of the entry at `serial`.
    void MarkChanged(Entry& entry, int32_t serial)
    {
        entry.serial = serial;
        latestSerial = std::max(latestSerial, serial);
    }
    dynamic_array<Entry> entries;
    dynamic_array<float> store;
    int32_t latestSerial = 0; // the newest serial of any entry: below a variant's, nothing is due
};

/// Sizes the cache and the location array for the parameters and fills them.
void BuildUniformCache(UniformCacheGLES& cache, const GpuValueParameter* parameters, size_t count, dynamic_array<int>& locations);
/// glUniform calls for the entries changed at or after `serial`.
void UploadChangedUniforms(GLWrapperGLES& wrapper, const UniformCacheGLES& cache, int serial, const GpuValueParameter* parameters,
    size_t count, const int* locations);

struct ProgramVariantGLES
{
    ProgramVariantGLES() : locations(kMemGfxDevice) {}
    int instancingArraySize = 0;
    GLuint program = 0;
    int uploadedSerial = 0;
    dynamic_array<int> locations;
    int builtinLocations[kBuiltinMatrixSlotCount] = {-1, -1, -1, -1, -1, -1};
};

// ---- text preparation ----

/// The five stage texts of a program text (slots as GlslStageGLES; slot 0 stays empty): each
/// section longer than 2 characters follows the common text; all are trimmed of blanks. Reads at
/// most `length` bytes and stops at a zero byte.
void SplitGlslStagesGLES(const char* text, size_t length, std::string stages[kGlslStageSlotCount]);
/// The OR of the numbers after every "HLSLcc_ClipDistances_" in the text.
uint32_t ParseClipDistanceMaskGLES(const std::string& text);
/// The fragment text with a default float precision after its preamble (ES levels only, and only
/// when the text states none).
std::string PrepareFragmentTextGLES(const std::string& text, bool esLevel, bool highpFloat);
/// The text without the "#extension" line of "GL_OES_EGL_image_external".
std::string RemoveExternalImageExtensionGLES(const std::string& text);

/// Attribute names the vertex text uses, in binding order, and their channel mask.
struct GlslAttributeBindingsGLES
{
    const char* names[18] = {};
    int count = 0;
    uint32_t channelMask = 0;
    bool tooMany = false;
};
/// Walks the attribute table; stops (tooMany) when a location would reach `maxAttributes`.
GlslAttributeBindingsGLES FindVertexAttributesGLES(const std::string& vertexText, int maxAttributes);

// ---- the program ----

class GlslGpuProgramGLES : public GpuProgram
{
public:
    static constexpr uint32_t kRebindBit = 0x80000000u;

    /// Builds the first variant; on failure the program stays "not supported" without variants.
    GlslGpuProgramGLES(const char* text, size_t length, GpuProgramCreateInfo& info);
    ~GlslGpuProgramGLES() override;

    /// Whether the bound variant changed (a new one may be compiled).
    bool SelectInstancingVariant(int arraySize);
    /// Binds the variant for the size when needed and uploads the changed cached values.
    void ApplyProgram(int serial, int instancingArraySize);
    void SetDebugLabel(const char* name);
    void MarkForRebind() { m_CurrentVariant |= kRebindBit; }

    bool HasVariant() const { return !m_Variants.empty(); }
    size_t GetVariantCount() const { return m_Variants.size(); }
    const ProgramVariantGLES& GetVariant(size_t index) const { return m_Variants[index]; }
    const ProgramVariantGLES* GetCurrentVariant() const
    {
        return m_Variants.empty() ? nullptr : &m_Variants[m_CurrentVariant & ~kRebindBit];
    }
    GLuint GetProgramName() const { return HasVariant() ? GetCurrentVariant()->program : 0; }
    bool HasStage(int stage) const { return stage > 0 && stage < kGlslStageSlotCount && m_StageEnabled[stage] != 0; }
    bool UsesTessellation() const { return HasStage(kGlslStageHull) || HasStage(kGlslStageDomain); }
    int GetGeometryInputTopology() const { return m_GeometryInputTopology; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    int GetPatchVertices() const { return m_PatchVertices; }
    bool KeepsStageSources() const { return m_KeepsSources; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }
    const UniformCacheGLES& GetUniformCache() const { return m_UniformCache; }
    /// The value parameters the cache mirrors (the default block's, kept from the reflection).
    const dynamic_array<GpuValueParameter>& GetCachedParameters() const { return m_CachedParameters; }
    dynamic_array<int>& GetUniformRemap() { return m_UniformRemap; }
    int* GetBuiltinUniformIndices() { return m_BuiltinUniformIndex; }
    dynamic_array<int>& GetSamplerUniformIndices() { return m_SamplerUniformIndices; }
    /// Whether draws with this program were skipped and reported already.
    bool& SkippedDrawReported() { return m_SkippedDrawReported; }

private:
    // Compiles and links the stage texts; 0 on failure. `channelMask` receives the attributes.
    GLuint CompileAndLink(const std::string stages[kGlslStageSlotCount], uint32_t& channelMask) const;
    void BindVariant(const ProgramVariantGLES& variant) const;
    void DeleteVariants();

    dynamic_array<ProgramVariantGLES> m_Variants;
    uint32_t m_CurrentVariant = 0;
    std::string m_StageSource[kGlslStageSlotCount];
    int64_t m_InstancingMarkerPos[kGlslStageSlotCount] = {-1, -1, -1, -1, -1, -1};
    core::string m_Label;
    dynamic_array<int> m_UniformRemap;
    int m_BuiltinUniformIndex[kBuiltinMatrixSlotCount] = {-1, -1, -1, -1, -1, -1};
    dynamic_array<int> m_SamplerUniformIndices;
    uint8_t m_StageEnabled[kGlslStageSlotCount] = {};
    int m_GeometryInputTopology = 0;
    int m_PatchVertices = 0;
    UniformCacheGLES m_UniformCache;
    dynamic_array<GpuValueParameter> m_CachedParameters;
    uint32_t m_ClipDistanceMask = 0;
    bool m_SkippedDrawReported = false;
    bool m_KeepsSources = false;
};

/// Reflects the linked program's uniforms into the block (uniform blocks, loose uniforms, block
/// members, samplers on consecutive units, images, storage blocks, atomic counters), then makes
/// the block ready. With `remap` the program's remap lists are filled.
void ReflectProgramUniforms(GLWrapperGLES& wrapper, GLuint program, GpuProgramParameters& parameters,
    GpuProgramParameters::NameIdSet* nameIds, GlslGpuProgramGLES* remap);

/// Uploads one draw's values from a values stream: the default block into the program's cache,
/// the constant buffers into the device's set (binding them with `bindBuffers`), textures to the
/// device. Records that do not fit the block end their section with an error.
void ApplyGpuProgramParameters(GfxDeviceGLES& device, GlslGpuProgramGLES& program, int serial, const GpuProgramParameters& parameters,
    const uint8_t* values, bool bindBuffers);

/// The engine-wide switch for struct parameters (members of struct arrays in uniform blocks); on
/// by default. Reflection skips struct members while it is off.
void SetGpuStructParametersEnabled(bool enabled);
bool AreGpuStructParametersEnabled();

/// Registers the GLSL program builder with the program-creation dispatch (the device's Init).
void RegisterGlslGpuProgramCreatorGLES();

/// Binds a program with what it needs (tessellation, patch vertices, clip distances).
void BindProgramGLES(GLWrapperGLES& wrapper, GLuint program, bool tessellation, int patchVertices, uint32_t clipMask);
