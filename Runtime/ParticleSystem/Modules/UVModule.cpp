// The texture-sheet module's render-time work: the sprite frame table with its "_MainTex"
// binding, and the frame positions of the particles, one specialised loop per layout and per
// evaluation class of the two frame curves so that the loop over the particles tests no mode.
#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// ---- the evaluation classes of a frame curve ----------------------------------------------------
enum UVCurveClass
{
    // The values double as positions in kStartFrameMembers and as the cases of SelectMember, which
    // spell them as 0 to 4. Reordering or adding a class means changing those too.
    kUVClassTwoConstants,
    kUVClassConstant,
    kUVClassTwoCurvesPolynomial,
    kUVClassCurvePolynomial,
    kUVClassEvaluated,
    kUVClassCount
};

// Picks the cheapest evaluation the curve allows. The polynomial classes dereference the curve
// pointers without a test, so a missing pointer must end up in the evaluated class.
[[maybe_unused]] UVCurveClass ClassifyFrameCurve(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxCurveTwoConstants)
        return kUVClassTwoConstants;
    if (curve.minMaxState == kMinMaxCurveConstant)
        return kUVClassConstant;
    if (curve.minMaxState == kMinMaxCurveTwoCurves && curve.IsOptimized() && curve.minCurve != nullptr && curve.maxCurve != nullptr)
        return kUVClassTwoCurvesPolynomial;
    if (curve.IsOptimized() && curve.minMaxState == kMinMaxCurveCurve && curve.maxCurve != nullptr)
        return kUVClassCurvePolynomial;
    return kUVClassEvaluated;
}

#if defined(__SSE2__)
// A polynomial form at four times: the second piece past the split, in time local to it.
inline __m128 EvaluatePolynomial4(const OptimizedPolynomialCurve& c, __m128 t)
{
    // Time equal to the split still belongs to the first piece. With a split of 0.4, t = 0.7
    // selects the second piece at local time 0.3, while t = 0.4 stays in the first at 0.4.
    const __m128 split = _mm_set1_ps(c.splitTime);
    const __m128 late = _mm_cmpgt_ps(t, split);
    const __m128 x = _mm_sub_ps(t, _mm_and_ps(late, split));
    // Chooses per lane between the coefficients of the two pieces, so four times on different
    // sides of the split need no branch.
    const auto pick = [late](float a, float b) { return _mm_or_ps(_mm_and_ps(late, _mm_set1_ps(b)), _mm_andnot_ps(late, _mm_set1_ps(a))); };
    // Horner's scheme, with the cubic coefficient first and the constant term last.
    __m128 v = _mm_add_ps(_mm_mul_ps(pick(c.segments[0][0], c.segments[1][0]), x), pick(c.segments[0][1], c.segments[1][1]));
    v = _mm_add_ps(_mm_mul_ps(v, x), pick(c.segments[0][2], c.segments[1][2]));
    return _mm_add_ps(_mm_mul_ps(v, x), pick(c.segments[0][3], c.segments[1][3]));
}

// The factor is not clamped: r = 0 gives a, and r = 1 gives b up to rounding.
inline __m128 Lerp4(__m128 a, __m128 b, __m128 r)
{
    return _mm_add_ps(a, _mm_mul_ps(r, _mm_sub_ps(b, a)));
}

// Declared without a body, so a class lacking a specialisation fails to compile. Each
// specialisation states whether it needs a random value (kRandom) and whether its result is the
// same for all particles (kConstant).
template<int Class>
struct FrameCurve;

// Ignores time but still varies with the random value, so it does not qualify as constant.
template<>
struct FrameCurve<kUVClassTwoConstants>
{
    static constexpr bool kRandom = true;
    static constexpr bool kConstant = false;
    static __m128 Eval(const MinMaxCurve& c, __m128, __m128 r) { return Lerp4(_mm_set1_ps(c.minScalar), _mm_set1_ps(c.scalar), r); }
};
template<>
struct FrameCurve<kUVClassConstant>
{
    static constexpr bool kRandom = false;
    static constexpr bool kConstant = true;
    static __m128 Eval(const MinMaxCurve& c, __m128, __m128) { return _mm_set1_ps(c.scalar); }
};
template<>
struct FrameCurve<kUVClassTwoCurvesPolynomial>
{
    static constexpr bool kRandom = true;
    static constexpr bool kConstant = false;
    // Both curves are evaluated at the same time and blended with the same random value, so a
    // particle keeps its relative place between them.
    static __m128 Eval(const MinMaxCurve& c, __m128 t, __m128 r)
    {
        return Lerp4(EvaluatePolynomial4(c.minCurve->polynomial, t), EvaluatePolynomial4(c.maxCurve->polynomial, t), r);
    }
};
template<>
struct FrameCurve<kUVClassCurvePolynomial>
{
    static constexpr bool kRandom = false;
    static constexpr bool kConstant = false;
    static __m128 Eval(const MinMaxCurve& c, __m128 t, __m128) { return EvaluatePolynomial4(c.maxCurve->polynomial, t); }
};
template<>
struct FrameCurve<kUVClassEvaluated>
{
    // Two curves blend by the random value; one curve ignores it. One lane at a time.
    static constexpr bool kRandom = true;
    static constexpr bool kConstant = false;
    static __m128 Eval(const MinMaxCurve& c, __m128 t, __m128 r)
    {
        // The aligned store and load below require 16-byte alignment.
        alignas(16) float tt[4], rr[4], out[4];
        _mm_store_ps(tt, t);
        _mm_store_ps(rr, r);
        for (int k = 0; k < 4; ++k)
            out[k] = c.Evaluate(tt[k], rr[k]);
        return _mm_load_ps(out);
    }
};

// One step below 1 in single precision, 1 - 2^-24.
constexpr float kLargestBelowOne = 0.99999994f;

// x − floor(x) into [0, 1): sums beyond 2^23 have no fraction, a sum just below an integer that
// rounds up to 1 stays below 1, and NaN gives 0.
inline __m128 FractionalPart4(__m128 v)
{
    const __m128 big = _mm_set1_ps(8388608.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // A comparison with NaN is false, so this mask removes NaN as well as the large values before
    // the conversion to int, which could not represent them.
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(v, absMask), big);
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(v, small)));
    // Truncation rounds towards zero, so negative values need one step down: -1.25 truncates to
    // -1, becomes -2, and leaves a fraction of 0.75.
    const __m128 floored = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
    __m128 f = _mm_and_ps(_mm_sub_ps(v, floored), small);
    f = _mm_max_ps(f, _mm_setzero_ps()); // NaN lanes become 0
    // For an input such as -1e-9 the floor is -1 and the difference rounds to exactly 1, which
    // would otherwise leave the half-open range.
    return _mm_min_ps(f, _mm_set1_ps(kLargestBelowOne));
}

// Adds a per-property offset to four consecutive seeds. The value depends on seed and offset
// alone, so a particle gets the same one at each call while its different properties draw
// separately.
inline __m128 RandomValues4(const uint32_t* seeds, uint32_t offset)
{
    const __m128i s = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds)), _mm_set1_epi32(int32_t(offset)));
    return ParticleRandomBitsToFloat4(ParticleRandomFirstBits4(s));
}

struct FrameSetup
{
    // Borrowed from the caller for the duration of one call.
    const UVModule* module;
    float cycles;
    float rowWidth;     // w, the width of one row in sheet units
    // Already in sheet units, that is row number times rowWidth; unused when each particle picks
    // its own row.
    float fixedRowStart; // b of a fixed row
    float tilesY;
    // At least 1, so the last row number computed from it is never negative.
    int32_t rowCount;
};

// One member of the family: the layout and the two curve classes fixed at compile time.
template<bool Row, bool RandomRow, int FClass, int SClass>
void ComputeFrames(const FrameSetup& setup, const ParticleSystemParticles& p, float* frames)
{
    using F = FrameCurve<FClass>;
    using S = FrameCurve<SClass>;
    const UVModule& m = *setup.module;
    const size_t count = p.GetParticleCount();
    if (count == 0)
        return;
    // Rounded up to whole groups of four: 5 particles write 8 floats, so the output buffer needs
    // room for the rounded count.
    const size_t padded = (count + 3) & ~size_t(3);
    const __m128 zero = _mm_setzero_ps();
    const __m128 cycles = _mm_set1_ps(setup.cycles);
    const __m128 width = _mm_set1_ps(setup.rowWidth);
    // Both constant (and no per-particle row): every particle has the same position.
    if constexpr (F::kConstant && S::kConstant && !(Row && RandomRow))
    {
        // Neither curve looks at its time or random argument here, so zeros will do and the
        // particle arrays are not read.
        __m128 f = FractionalPart4(_mm_add_ps(S::Eval(m.startFrame, zero, zero), _mm_mul_ps(F::Eval(m.frameOverTime, zero, zero), cycles)));
        if constexpr (Row)
        {
            const __m128 b = _mm_set1_ps(setup.fixedRowStart);
            // Maps the fraction into the row. The span is written as (b + width) - b, the same
            // form FrameOfParticle uses, because rounding can make it differ slightly from width.
            f = _mm_add_ps(b, _mm_mul_ps(f, _mm_sub_ps(_mm_add_ps(b, width), b)));
        }
        for (size_t i = 0; i < padded; i += 4)
            _mm_storeu_ps(frames + i, f);
        return;
    }
    const float* age = p.agePercent.data();
    const uint32_t* seed = p.randomSeed.data();
    // Turns a percentage of 0 to 100 into the curve time of 0 to 1.
    const __m128 ageScale = _mm_set1_ps(0.01f);
    const __m128 rows = _mm_set1_ps(setup.tilesY);
    const __m128 lastRow = _mm_set1_ps(float(setup.rowCount - 1));
    const __m128 fixedStart = _mm_set1_ps(setup.fixedRowStart);
    for (size_t i = 0; i < padded; i += 4)
    {
        // The padding lanes past the count read the arrays' padding slots (allocated, values
        // unspecified): the results there are written but never drawn.
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(age + i), ageScale);
        // Drawn just when the class uses it; the condition is a compile-time constant, so other
        // members do no random work.
        const __m128 rF = F::kRandom ? RandomValues4(seed + i, UVModule::kFrameOverTimeOffset) : zero;
        const __m128 rS = S::kRandom ? RandomValues4(seed + i, UVModule::kStartFrameOffset) : zero;
        // The start frame is taken at time zero and so does not change with age. A start of 0.25
        // plus a curve value of 0.5 over 2 cycles gives 1.25, which wraps to 0.25.
        const __m128 x = _mm_add_ps(S::Eval(m.startFrame, zero, rS), _mm_mul_ps(F::Eval(m.frameOverTime, a, rF), cycles));
        __m128 f = FractionalPart4(x);
        if constexpr (Row)
        {
            __m128 b = fixedStart;
            if constexpr (RandomRow)
            {
                // The random value reaches 1.0 at its top: that row is the last one, not one past it.
                const __m128 rR = RandomValues4(seed + i, UVModule::kRandomRowOffset);
                // With 4 rows a random value of 0.6 gives 2.4 and so row 2, which starts at 0.5
                // when a row is 0.25 wide.
                const __m128 row = _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_mul_ps(rows, rR))), lastRow);
                b = _mm_mul_ps(row, width);
            }
            f = _mm_add_ps(b, _mm_mul_ps(f, _mm_sub_ps(_mm_add_ps(b, width), b)));
        }
        _mm_storeu_ps(frames + i, f);
    }
}

using ComputeFramesFunction = void (*)(const FrameSetup&, const ParticleSystemParticles&, float*);

// Indexed by the start-frame class, so the entries must follow the order of UVCurveClass.
template<bool Row, bool RandomRow, int FClass>
constexpr ComputeFramesFunction kStartFrameMembers[kUVClassCount] = {
    &ComputeFrames<Row, RandomRow, FClass, 0>,
    &ComputeFrames<Row, RandomRow, FClass, 1>,
    &ComputeFrames<Row, RandomRow, FClass, 2>,
    &ComputeFrames<Row, RandomRow, FClass, 3>,
    &ComputeFrames<Row, RandomRow, FClass, 4>,
};

// Turns the two run-time classes into one instantiated function, so the choice is made once per
// call and not per particle. Both arguments must be below kUVClassCount; sClass is used as an
// index without a check.
template<bool Row, bool RandomRow>
ComputeFramesFunction SelectMember(int fClass, int sClass)
{
    switch (fClass)
    {
    case 0: return kStartFrameMembers<Row, RandomRow, 0>[sClass];
    case 1: return kStartFrameMembers<Row, RandomRow, 1>[sClass];
    case 2: return kStartFrameMembers<Row, RandomRow, 2>[sClass];
    case 3: return kStartFrameMembers<Row, RandomRow, 3>[sClass];
    default: return kStartFrameMembers<Row, RandomRow, 4>[sClass];
    }
}

#endif // __SSE2__

// The same rule one particle at a time, for targets without the four-lane path.
[[maybe_unused]] float FrameOfParticle(const UVModule& m, float agePercent, uint32_t seed)
{
    const float x = m.startFrame.Evaluate(0.0f, GenerateParticleRandom(seed, UVModule::kStartFrameOffset)) +
        m.frameOverTime.Evaluate(agePercent * 0.01f, GenerateParticleRandom(seed, UVModule::kFrameOverTimeOffset)) * m.cycles;
    // NaN fails the comparison too and gives 0, as in the four-lane version.
    float f = std::fabs(x) < 8388608.0f ? x - std::floor(x) : 0.0f;
    // Holds the result in [0, 1): a difference that rounded up to 1 is pulled back to the largest
    // float below it.
    f = f > 0.0f ? (f < 0.99999994f ? f : 0.99999994f) : 0.0f;
    if (!(m.mode == kUVAnimationTileGrid && m.animationType == kUVAnimationOneRow))
        return f;
    // At least one row, so the upper limit rows - 1 used below cannot become negative.
    const int32_t rows = m.tilesY > 0 ? m.tilesY : 1;
    const float w = float(m.tilesX) * (1.0f / (float(m.tilesX) * float(m.tilesY)));
    int32_t row = m.rowIndex < 0 ? 0 : (m.rowIndex < rows - 1 ? m.rowIndex : rows - 1);
    if (m.randomRow)
    {
        row = int32_t(float(m.tilesY) * GenerateParticleRandom(seed, UVModule::kRandomRowOffset));
        // A random value of exactly 1 would give a row one past the end; it is held to the last
        // one.
        row = row < rows - 1 ? row : rows - 1;
    }
    const float b = float(row) * w;
    return b + f * ((b + w) - b);
}

// A function-local static is constructed on first use, so the start-up initialiser below can call
// this whatever the order of static initialisation between files.
FastPropertyName& MainTexName()
{
    static FastPropertyName name;
    return name;
}

// The name is resolved once at start-up (queued until the registry exists).
struct MainTexNameInit
{
    MainTexNameInit() { MainTexName().Init("_MainTex"); }
} s_MainTexNameInit;
} // namespace

// Writes one position per particle, rounded up to a multiple of four, so frames must have that
// much room. A null buffer is accepted and nothing is done.
void UVModule::UpdateUVs(const ParticleSystemParticles& particles, float* frames) const
{
    if (frames == nullptr)
        return;
#if defined(__SSE2__)
    FrameSetup setup;
    setup.module = this;
    setup.cycles = cycles;
    setup.tilesY = float(tilesY);
    setup.rowCount = tilesY > 0 ? tilesY : 1;
    // The share of the sheet one row takes: 8 by 4 tiles give 8 * (1 / 32) = 0.25.
    setup.rowWidth = float(tilesX) * (1.0f / (float(tilesX) * float(tilesY)));
    // An index outside the sheet is held to the nearest row: with 4 rows, 7 becomes 3 and -2
    // becomes 0.
    const int32_t row = rowIndex < 0 ? 0 : (rowIndex < tilesY - 1 ? rowIndex : tilesY - 1);
    setup.fixedRowStart = float(row) * setup.rowWidth;
    const bool rowLayout = mode == kUVAnimationTileGrid && animationType == kUVAnimationOneRow;
    const int fClass = ClassifyFrameCurve(frameOverTime);
    const int sClass = ClassifyFrameCurve(startFrame);
    // A random row matters in the row layout alone, so the whole-sheet case ignores the flag and
    // needs no instantiation for it.
    ComputeFramesFunction member = !rowLayout ? SelectMember<false, false>(fClass, sClass)
        : randomRow                            ? SelectMember<true, true>(fClass, sClass)
                                               : SelectMember<true, false>(fClass, sClass);
    member(setup, particles, frames);
#else
    // Fills the same rounded-up range as the four-lane path, so both leave the buffer written to
    // the same length.
    const size_t padded = (particles.GetParticleCount() + 3) & ~size_t(3);
    for (size_t i = 0; i < padded && particles.GetParticleCount() > 0; ++i)
        frames[i] = FrameOfParticle(*this, particles.agePercent.data()[i], particles.randomSeed.data()[i]);
#endif
}

// Rebuilds the frame table and binds the texture of the first sprite found. In the other cases it
// falls through to the end, where a binding made by an earlier call is removed.
void UVModule::PrepareRender(Renderer& renderer)
{
    if (enabled && mode == kUVAnimationSpriteList)
    {
        // Sized for the case that each entry is usable; n counts the frames really written, and
        // the table is cut to it afterwards.
        spriteFrameInfos.resize_uninitialized(sprites.size());
        size_t n = 0;
        bool allSame = true;
        const SpriteRenderData* firstRenderData = nullptr;
        const Texture* firstTexture = nullptr;
        // Negative means that no textured sprite has been met yet.
        float reference = -1.0f;
        for (const UVModuleSpriteData& entry : sprites)
        {
            Object* object = PPtr<Object>(entry.sprite).Dereference();
            // Empty and foreign references are skipped without leaving a gap, so later sprites
            // move up in the table. The type test also guards the cast below.
            if (object == nullptr || !object->IsDerivedFrom(&ClassType::Sprite))
                continue;
            const Sprite& sprite = *static_cast<const Sprite*>(object);
            const SpriteRenderData& rd = sprite.GetRenderData();
            if (firstRenderData == nullptr)
                firstRenderData = &rd;
            const Rectf& rect = rd.textureRect;
            const Texture* texture = rd.texture.Dereference();
            if (texture == nullptr)
            {
                // A sprite without a texture gets no frame but counts as a mismatch, so the
                // remaining frames collapse to the first one below.
                allSame = false;
                continue;
            }
            if (reference < 0.0f)
            {
                firstTexture = texture;
                // The first usable sprite sets the width against which all the frames are scaled.
                reference = rect.width;
            }
            else if (texture != firstTexture)
                allSame = false;
            const float w = float(texture->GetDataWidth());
            const float h = float(texture->GetDataHeight());
            SpriteFrameInfo& info = spriteFrameInfos[n++];
            // Texel coordinates become fractions of the texture: x = 64 and width 32 on a texture
            // 256 wide give 0.25 to 0.375.
            info.uvMin[0] = rect.x / w;
            info.uvMin[1] = rect.y / h;
            info.uvMax[0] = (rect.x + rect.width) / w;
            info.uvMax[1] = (rect.y + rect.height) / h;
            // Offset of the pivot from the centre; a centred pivot of 0.5 gives 0.
            info.pivotOffset[0] = 0.5f - sprite.GetPivot().x;
            info.pivotOffset[1] = 0.5f - sprite.GetPivot().y;
            // Both axes are divided by the same width, which keeps each sprite's proportions. If
            // the first sprite is 64 by 32 it gets 1 and 0.5, and a later one of 128 by 128 gets 2
            // and 2.
            info.sizeScale[0] = rect.width / reference;
            info.sizeScale[1] = rect.height / reference;
        }
        if (n > 0)
        {
            spriteFrameInfos.resize_uninitialized(n);
            // Sprites on different textures cannot share one binding: every frame shows the first.
            if (n >= 2 && !allSame)
                for (size_t i = 1; i < n; ++i)
                    spriteFrameInfos[i] = spriteFrameInfos[0];
        }
        else
        {
            // With no usable sprite the table still holds one entry, with an empty UV rectangle
            // and unit scale, so it is not left empty.
            spriteFrameInfos.resize_uninitialized(1);
            spriteFrameInfos[0] = SpriteFrameInfo{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
        }
        if (firstRenderData != nullptr)
        {
            const Texture* texture = firstRenderData->texture.Dereference();
            ShaderPropertySheet& sheet = renderer.GetCustomProperties();
            sheet.SetTextureID(MainTexName(), texture != nullptr ? texture->GetTextureID() : TextureID(), 2, 0);
            // The hash is computed after the texture is set, so that it covers the new binding.
            sheet.ComputeHash();
            // Remembered so that a later call that binds nothing knows there is something to
            // remove.
            mainTexSet = true;
            return;
        }
    }
    // Reached when the module is off, in another mode, or found no sprite. The flag limits the
    // clearing to a binding made here, and resetting it makes the clearing happen once.
    if (mainTexSet)
    {
        renderer.ClearCustomProperties();
        mainTexSet = false;
    }
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const UVModulePropertyBindings::kNames[kRowCount] = {
    "UVModule.enabled",
    "UVModule.frameOverTime.scalar",
    "UVModule.frameOverTime.minScalar",
    "UVModule.startFrame.scalar",
    "UVModule.startFrame.minScalar",
};

// The row number registered here is the index that GetValue and SetValue switch on, so kNames and
// those cases must keep the same order.
void UVModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// Reads the stored fields directly; an unknown index yields 0.
float UVModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const UVModule& m = system.GetModules().uv;
    switch (index)
    {
    case 0: return m.enabled ? 1.0f : 0.0f;
    case 1: return m.frameOverTime.scalar;
    case 2: return m.frameOverTime.minScalar;
    case 3: return m.startFrame.scalar;
    case 4: return m.startFrame.minScalar;
    default: return 0.0f;
    }
}

void UVModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // Checked first, because the curve selection below would treat any other number as a
    // start-frame row.
    if (index < 0 || index >= kRowCount)
        return;
    SyncParticleSystemForSet(system);
    UVModule& m = system.GetModules().uv;
    if (index == 0)
    {
        m.enabled = ParticleBindingBoolValue(value);
        return;
    }
    // Rows 1 and 2 belong to frameOverTime, rows 3 and 4 to startFrame; the odd row of each pair
    // is the scalar and the even one the minimum.
    MinMaxCurve& curve = index <= 2 ? m.frameOverTime : m.startFrame;
    if (index == 1 || index == 3)
    {
        curve.scalar = value;
        // The rebuild follows the assignment because it has to see the new scalar.
        RebuildMinMaxCurve(curve);
    }
    else
        curve.minScalar = value;
    SyncParticleSystemForSet(system);
    // Runs after either kind of change, once the new value is in the curve.
    ValidateFrameCurve(curve);
}
