// ShaderState: the fixed-function render state of a normal pass (blending per render target,
// alpha to coverage, depth, culling, depth offset and clipping, stencil), each value a constant
// or the name of a material property, with the device state objects made from it per material
// state key; and the pass's program slots (one ShaderProgram per stage) with the variant choice
// of a pass application. Values and programs are set while the shader builds (main thread);
// preparing state keys runs on the main thread; GetStateObjectsForDraw and SelectPrograms run
// wherever passes are applied (main thread or render-loop job threads).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/FullMemoryFence.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

class Shader;
class ShaderPass;
class ShaderProgram;
class ShaderPropertySheet;
class SubProgram;
struct SerializedPass;

inline constexpr int kShaderRenderTargetCount = 8;

/// Program stages of a pass (index into the six program slots).
enum ShaderProgramStage : int
{
    kShaderStageNone = 0, // always empty
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
};

/// A value of the render state: the constant `value` when `name` is -1, else the property's value.
struct ShaderStateValue
{
    float value = 0.0f;
    FastPropertyName name;

    ShaderStateValue() = default;
    explicit ShaderStateValue(float constant) : value(constant) {}
    bool IsConstant(float constant) const { return name.index == -1 && value == constant; }
};

/// Comparison, pass, fail and depth-fail of one face.
struct ShaderStencilOpValues
{
    ShaderStateValue comparison{8.0f};
    ShaderStateValue pass;
    ShaderStateValue fail;
    ShaderStateValue depthFail;

    /// The constant comparison 8 ("always") with three constant "keep" operations.
    bool IsDefault() const { return comparison.IsConstant(8.0f) && pass.IsConstant(0.0f) && fail.IsConstant(0.0f) && depthFail.IsConstant(0.0f); }
};

/// The blend values of one render target.
struct ShaderBlendTargetValues
{
    ShaderStateValue srcBlend;
    ShaderStateValue destBlend;
    ShaderStateValue srcBlendAlpha;
    ShaderStateValue destBlendAlpha;
    ShaderStateValue blendOp;
    ShaderStateValue blendOpAlpha;
    ShaderStateValue colMask;
};

/// One render target of the full blend description, after resolving and clamping.
struct ShaderBlendTargetDesc
{
    uint8_t writeMask = 15;
    uint8_t sourceBlend = 1;
    uint8_t destinationBlend = 0;
    uint8_t sourceBlendAlpha = 1;
    uint8_t destinationBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
};

/// The four descriptions a state resolves to. The device's blend description holds one target's
/// colour factors and operation; the full per-target description stays here for the blend
/// support test.
struct ShaderStateDescriptions
{
    ShaderBlendTargetDesc targets[kShaderRenderTargetCount];
    uint8_t separateBlend = 0;
    uint8_t alphaToMask = 0;
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};

/// One cache entry: the device objects made for one material state key (owned by the device).
struct ShaderStateObjects
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The clamp ranges of the numeric codes.
inline constexpr int kShaderBlendFactorMax = 10;
inline constexpr int kShaderBlendOpMax = 35;
inline constexpr int kShaderColorMaskMax = 15;
inline constexpr int kShaderCompareMax = 8;
inline constexpr int kShaderStencilOpMax = 7;
inline constexpr int kShaderCullMax = 2;

/// Bumped whenever some program's variant choices may change (variants added or removed, sets
/// excluded, a stage's program replaced): every pass's remembered last choice is then stale.
void InvalidateShaderProgramChoices();
namespace ShaderProgramDetail
{
extern std::atomic<uint32_t> g_ChoiceGeneration;
}
inline uint32_t GetShaderProgramChoiceGeneration()
{
    return ShaderProgramDetail::g_ChoiceGeneration.load(std::memory_order_acquire);
}

/// What a pass application hands the device for one choice of sub-programs: each stage's GPU
/// program and parameter description (null for a stage without a sub-program), the vertex
/// sub-program's source channel mask (all bits without one) and whether any stage has a GPU
/// program.
struct ShaderStageBinding
{
    GpuProgram* gpuPrograms[kGfxShaderStageCount];
    const GpuProgramParameters* parameters[kGfxShaderStageCount];
    uint32_t vertexChannels;
    bool anyGpuProgram;

    /// Reads the binding of the chosen sub-programs (any may be null).
    void Gather(SubProgram* const programs[kGfxShaderStageCount]);
};

/// The last choice of a pass's SelectPrograms: the requested keyword set, the variant of each
/// stage with its device binding, and the choice generation it was made under. Each choice is a
/// record that never changes once published, except for the generation it holds, which moves on
/// when the same keywords give the same variants and binding again; the current record is named
/// by one pointer, so readers take no lock and hand the device the record's arrays in place.
/// A sub-program's binding changes only when its GPU program is made, which moves the
/// generation, so a remembered binding is the one the variants have now. Records live as long
/// as the pass does (a reader may still hold one); after kMaxRecords different ones nothing new
/// is remembered and choices are made by lookup.
class LastProgramChoice
{
public:
    static constexpr int kStageCount = kGfxShaderStageCount;
    static constexpr size_t kMaxRecords = 256;

    struct Record
    {
        std::atomic<uint32_t> generation{0};
        ShaderKeywordSet keywords;
        SubProgram* programs[kStageCount] = {};
        ShaderStageBinding binding;
    };

    LastProgramChoice() = default;
    ~LastProgramChoice();
    LastProgramChoice(const LastProgramChoice&) = delete;
    LastProgramChoice& operator=(const LastProgramChoice&) = delete;

    /// The remembered choice when it was made for exactly `requested` under `generation`, else
    /// null. The record stays valid while the choice lives.
    const Record* Find(const ShaderKeywordSet& requested, uint32_t generation) const
    {
        const Record* record = m_Current.load(std::memory_order_acquire);
        if (__builtin_expect(record == nullptr || record->generation.load(std::memory_order_relaxed) != generation, 0))
            return nullptr;
        const uint64_t* own = record->keywords.m_Bits;
        const uint64_t* asked = requested.m_Bits;
        if (__builtin_expect(((own[0] ^ asked[0]) | (own[1] ^ asked[1]) | (own[2] ^ asked[2]) | (own[3] ^ asked[3])) != 0, 0))
            return nullptr;
        return record;
    }
    /// Copies the remembered variants into `out` when Find gives a record; false otherwise
    /// (`out` is then untouched).
    bool Read(const ShaderKeywordSet& requested, uint32_t generation, SubProgram* out[kStageCount]) const
    {
        const Record* record = Find(requested, generation);
        if (record == nullptr)
            return false;
        for (int stage = 0; stage < kStageCount; ++stage)
            out[stage] = record->programs[stage];
        return true;
    }
    /// As Read, for the remembered binding; the variants are copied into `out` too when
    /// `wantPrograms` is set or some stage has a GPU program (else `out` is left undefined).
    bool ReadBinding(
        const ShaderKeywordSet& requested, uint32_t generation, SubProgram* out[kStageCount], bool wantPrograms, ShaderStageBinding& binding) const
    {
        const Record* record = Find(requested, generation);
        if (record == nullptr)
            return false;
        binding = record->binding;
        if (wantPrograms || binding.anyGpuProgram)
            for (int stage = 0; stage < kStageCount; ++stage)
                out[stage] = record->programs[stage];
        return true;
    }
    /// Remembers the choice unless another thread is writing one at the same moment.
    void Write(const ShaderKeywordSet& requested, uint32_t generation, SubProgram* const chosen[kStageCount]);

private:
    std::atomic<const Record*> m_Current{nullptr};
    std::atomic<bool> m_Writing{false};
    dynamic_array<Record*> m_Records{kMemShader}; // touched only under m_Writing
};

class ShaderState
{
public:
    static constexpr int kStageCount = kGfxShaderStageCount;

    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    /// Takes the parsed render state (constants kept, property values zeroed), the shadow-caster
    /// depth-offset rule, the stencil reference's property into the pass's used list, and makes
    /// the state objects of key 0 (ShaderBuilder.cpp). Main thread, while the shader builds.
    void InitFromSerialized(const SerializedPass& source, dynamic_array<int32_t>& usedProperties);

    // ---- render state ----
    /// The constant for a constant value, else the property's float from the sheet, the global
    /// sheet, then the built-ins (0 when absent).
    static float ResolveValue(const ShaderStateValue& value, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);
    /// Resolves, truncates toward zero and clamps every value into the four descriptions.
    void BuildDescriptions(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet, ShaderStateDescriptions& out) const;
    /// Asks the device for blend, depth, raster and stencil objects, in that order (no key set).
    ShaderStateObjects CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const;
    /// Makes the cache entry of `key` unless it exists; true when one was made. Main thread.
    bool PrepareForKey(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);
    /// Lists the registered properties the state reads (into this state's list and, when missing
    /// there, the shader-wide list) and sets the per-draw flag for those the shader's defaults do
    /// not declare as floats. Main thread, while the shader builds.
    void CollectStateProperties(const ShaderPropertySheet* defaultProperties, dynamic_array<int32_t>& shaderWideProperties);
    /// The objects a draw uses: made now for a per-draw state (or while nothing is cached), else
    /// the entry of `key`, or the first entry when none has it.
    ShaderStateObjects GetStateObjectsForDraw(uint32_t key, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet) const;
    /// The cached entry a draw with `key` uses (that key's, else the first), or null when the
    /// objects must be made for the draw (a per-draw state, or nothing cached yet).
    const ShaderStateObjects* FindCachedStateObjects(uint32_t key) const
    {
        if (__builtin_expect(m_PerDraw || m_Cache.empty(), 0))
            return nullptr;
        // Most passes are drawn with the key of their first entry.
        const ShaderStateObjects* first = m_Cache.data();
        if (__builtin_expect(first->key == key, 1))
            return first;
        for (size_t i = 1; i < m_Cache.size(); ++i)
            if (first[i].key == key)
                return &first[i];
        return first;
    }
    /// Whether the device can blend as the first entry's description asks (false for a pass whose
    /// program set-up left it unusable).
    bool IsBlendSupported() const;
    /// The full description of the first cache entry (made when the builder prepared key 0).
    const ShaderStateDescriptions* GetFirstDescriptions() const { return m_HasFirstDescriptions ? &m_FirstDescriptions : nullptr; }

    // The values, set by the builder.
    ShaderStateValue m_StencilRef;
    ShaderBlendTargetValues m_Blend[kShaderRenderTargetCount];
    ShaderStateValue m_AlphaToMask;
    bool m_SeparateBlend = false;
    ShaderStateValue m_ZWrite;
    ShaderStateValue m_ZTest;
    ShaderStateValue m_Culling;
    ShaderStateValue m_OffsetUnits;
    ShaderStateValue m_OffsetFactor;
    ShaderStateValue m_ZClip{1.0f};
    ShaderStateValue m_StencilReadMask{255.0f};
    ShaderStateValue m_StencilWriteMask{255.0f};
    ShaderStencilOpValues m_StencilOp;
    ShaderStencilOpValues m_StencilOpFront;
    ShaderStencilOpValues m_StencilOpBack;
    int32_t m_GpuProgramID = -1;

    const dynamic_array<ShaderStateObjects>& GetCachedStates() const { return m_Cache; }
    const dynamic_array<int32_t>& GetStateProperties() const { return m_StateProperties; }
    bool IsPerDraw() const { return m_PerDraw; }

    // ---- program slots (ShaderProgram.cpp) ----
    /// Stores a usable program for the stage (one reference taken); an unusable one only marks
    /// the pass unusable; null is ignored.
    void SetProgram(int stage, ShaderProgram* program);
    ShaderProgram* GetProgram(int stage) const { return stage >= 0 && stage < kStageCount ? m_Programs[stage] : nullptr; }
    bool IsUnusable() const { return m_Unusable.load(std::memory_order_relaxed); }
    /// Gathers the program's excluded keyword sets into the missing variants.
    void MergeMissingVariants(ShaderProgram& program);
    /// Whether some stage still holds a variant of the missing sets.
    bool HasMissingVariantConflict() const;
    /// Removes the missing sets' variants from every stage (when there is a conflict).
    void RemoveMissingVariants();
    /// The variant of each stage for the pass context's keywords; falls back to the error
    /// shader's first pass (and queues `shader`) when nothing usable remains. A choice made
    /// without a retry is remembered: the same keywords again get it back without a lookup until
    /// the choice generation moves. Any thread that applies passes.
    void SelectPrograms(Shader* shader, const ShaderPass& pass, const ShaderPassContext& context, SubProgram* out[kStageCount])
    {
        // Read before anything is chosen: a change made while the choice is made leaves it stale.
        const uint32_t generation = GetShaderProgramChoiceGeneration();
        if (!m_LastChoice.Read(context.keywords, generation, out))
            SelectProgramsUncached(shader, pass, context, generation, out);
    }
    /// SelectPrograms with the device binding of the choice; a remembered choice gives the
    /// binding without reading the sub-programs. `out` is filled as LastProgramChoice::ReadBinding
    /// says (always when the choice is made anew).
    [[gnu::always_inline]] void SelectBinding(Shader* shader, const ShaderPass& pass, const ShaderPassContext& context,
        SubProgram* out[kStageCount], bool wantPrograms, ShaderStageBinding& binding)
    {
        const uint32_t generation = GetShaderProgramChoiceGeneration();
        if (m_LastChoice.ReadBinding(context.keywords, generation, out, wantPrograms, binding))
            return;
        SelectProgramsUncached(shader, pass, context, generation, out);
        binding.Gather(out);
    }
    /// The remembered choice's binding for the keywords under the current generation (valid while
    /// the pass lives), or null when SelectBinding must choose. Any thread that applies passes.
    const ShaderStageBinding* FindRememberedBinding(const ShaderKeywordSet& keywords) const
    {
        const LastProgramChoice::Record* record = m_LastChoice.Find(keywords, GetShaderProgramChoiceGeneration());
        return record != nullptr ? &record->binding : nullptr;
    }
    size_t GetMissingVariantCount() const;

private:
    // The choice when nothing remembered fits: the per-stage lookups, retries and error fallback.
    void SelectProgramsUncached(
        Shader* shader, const ShaderPass& pass, const ShaderPassContext& context, uint32_t generation, SubProgram* out[kStageCount]);
    // Makes the device objects and remembers the first entry's full description.
    ShaderStateObjects MakeEntry(GfxDevice& device, const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet);

    dynamic_array<ShaderStateObjects> m_Cache;
    dynamic_array<int32_t> m_StateProperties;
    bool m_PerDraw = false;
    ShaderStateDescriptions m_FirstDescriptions;
    bool m_HasFirstDescriptions = false;

    ShaderProgram* m_Programs[kStageCount] = {};
    std::atomic<bool> m_Unusable{false};
    LastProgramChoice m_LastChoice;
    dynamic_array<ShaderKeywordSet> m_MissingVariants;
    mutable ReadWriteSpinLock m_MissingLock;
};

/// Whether the device can blend with the description (separate blending, min/max, logic and
/// advanced operations by the caps bits; "multiply" and the other advanced equations only with
/// the same equation for alpha).
bool IsShaderBlendDescriptionSupported(const ShaderStateDescriptions& description);
