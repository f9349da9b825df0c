/*
 * Sorts one renderer's light list into a main light, additional pixel lights, vertex lights and
 * spherical harmonics (SH), and packs the result as a variable-length block at the end of a shared
 * byte buffer. The Setup functions later read such a block, or a single light record, and write
 * built-in shader vectors, matrices, keywords and textures on the device and pass. The builder's
 * walk follows list order, and the importance values of neighbouring entries set the blend weights
 * that the base pass setup applies. Blocks hold pointers into the camera's light array, so that
 * array must stay unchanged from building to setup.
 */
#include "Runtime/Camera/Lighting/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

float LightAttenuationCurve(float x)
{
    // The constants are one float step above 0.64 and -0.36, as the attenuation texture has them.
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x < 0.64000005f)
        return a;
    // The last stretch is multiplied by a line falling from 1 at 0.64 to 0 at 1, so the curve
    // reaches the range without a step. At x = 0.82 the line is at one half: 1 / 21.5 * 0.5 is
    // about 0.023.
    if (x <= 1.0f)
        return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
    return 0.0f;
}

// The same falloff for four lights at once, but without the fade near the range: at a distance
// equal to the range it still gives 1 / 26, about 0.038. The squared ranges are divisors and must
// not be zero.
void LightAttenuationFactor4(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (25.0f / squaredRanges[i] * squaredDistances[i] + 1.0f);
}

// The bias has the same size as the 1000 that the block builder compares importance gaps with,
// where a gap that wide switches blending off.
float GetRenderModeImportanceBias(int renderMode)
{
    return renderMode == kLightRenderModeImportant ? 1000.0f : renderMode == kLightRenderModeNotImportant ? -1000.0f : 0.0f;
}

// Folds the light into the SH as one directional light seen from the renderer's centre. The weight
// scales the colour, so a caller can put just a part of a light here and show the rest another
// way.
void AddLightToSH(const Vector3f& rendererCenter, const Vector3f& rendererExtents, const ActiveLight& light,
    SphericalHarmonicsL2& sh, float weight)
{
    const SharedLightData& d = *light.light;
    ColorRGBAf colour = d.m_FinalColor;
    Vector3f direction;
    if (light.type == kLightDirectional)
        direction = -d.m_LocalToWorld.GetAxisZ();
    else
    {
        const Vector3f toLight = light.position - rendererCenter;
        const float d2 = SqrMagnitude(toLight);
        // A light sitting on the centre has no direction. It passes a zero vector rather than
        // dividing by a zero length.
        direction = d2 > 1e-30f ? toLight / std::sqrt(d2) : Vector3f(0.0f, 0.0f, 0.0f);
        const float b2 = SqrMagnitude(rendererExtents);
        const float r = light.type == kLightArea ? d.m_AreaRange : d.m_Range;
        const float r2 = r * r;
        // The distance is never taken as shorter than the length of the renderer's extents, so a
        // light inside the bounds does not flare up. With range 10, squared extents 4 and squared
        // distance 1, the result is 1 / (0.25 * 4 + 1) = 0.5.
        float atten = 1.0f / (25.0f / r2 * std::max(d2, b2) + 1.0f);
        // A light whose range is smaller than the renderer reaches just a part of it, so it is
        // dimmed further by the ratio of the squares: range 1 against squared extents 4 leaves a
        // quarter.
        if (r2 < b2)
            atten *= r2 / b2;
        colour = ColorRGBAf(colour.r * atten, colour.g * atten, colour.b * atten, colour.a * atten);
    }
    sh.AddDirectionalLight(direction, ColorRGBAf(colour.r * weight, colour.g * weight, colour.b * weight, colour.a * weight));
}

namespace
{
float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// A scratch list of the block builder: inline room for the usual few entries, temporary memory
// beyond them, so that a block costs no allocation in the common case.
template <class T, size_t N>
class ForwardLightsScratch
{
public:
    ForwardLightsScratch() : m_Heap(kMemTempAlloc) {}
    // Room for n entries before the first append, so that no append has to grow the list; false
    // when the memory was refused.
    bool reserve(size_t n) { return n <= N || m_Heap.reserve(n); }
    // Entries live inline until the list outgrows N, then all of them live on the heap, so data()
    // is one contiguous array at any size. A pointer taken from data() before that switch no
    // longer sees the later entries.
    void push_back(const T& value)
    {
        if (m_Size < N)
            m_Inline[m_Size] = value;
        else
        {
            // The first append beyond the inline room copies the inline entries over before adding
            // its own. With N = 32, the 33rd append puts 33 entries on the heap.
            if (m_Size == N)
                for (size_t i = 0; i < N; ++i)
                    m_Heap.push_back(m_Inline[i]);
            m_Heap.push_back(value);
        }
        ++m_Size;
    }
    size_t size() const { return m_Size; }
    const T* data() const { return m_Size <= N ? m_Inline : m_Heap.data(); }
    const T& operator[](size_t i) const { return data()[i]; }
    // Needs a non-empty list, as the index would wrap around at size zero.
    const T& back() const { return data()[m_Size - 1]; }

private:
    T m_Inline[N];
    dynamic_array<T> m_Heap;
    size_t m_Size = 0;
};
} // namespace

float ComputeLightProbeOcclusion(const ActiveLight& light, const ForwardLightsRenderer& renderer, float offset)
{
    // No proxy volume is ever registered, so a renderer asking for one samples its blended
    // probes like the others.
    const int index = light.probeOcclusionLightIndex;
    // Just indices 0 to 3 name a probe channel. A light without one, such as the default of -1,
    // counts as unoccluded, and the offset is not applied to it.
    if (index < 0 || index >= 4)
        return 1.0f;
    return Clamp01(renderer.probeOcclusion[index] + offset);
}

namespace
{
// One block from a list that needs no more filtering. `kDropRest` is the settings' drop flag made
// a constant: the common case of dropping every light beyond the pixel budget then keeps no
// vertex or SH state in its walk, and both forms are this one source.
template <bool kDropRest>
size_t BuildForwardLightsBlockFromList(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count, const ActiveLights& lights,
    const ForwardLightsRenderer& renderer, const ForwardLightsSettings& settings, float occlusionOffset)
{
    const uint8_t flags = settings.flags;
    const bool probeLit = IsLitByLightProbes(flags);
    const bool vertexLit = (flags & kForwardVertexLitMode) != 0;
    const ActiveLight* const all = lights.m_Lights.data();
    // The block is built where it ends up: room for the most lights it can list (every entry and
    // the boundary light duplicated as a vertex light; at most 8 in vertex-lit mode), trimmed to
    // what was used at the end.
    const size_t roomLights = vertexLit ? static_cast<size_t>(std::min(count, 8)) : static_cast<size_t>(count) + 1;
    // A block is the header, then one pointer per light, then one float per light, rounded up to
    // 16 bytes: 100 bytes would become 112.
    const size_t roomBytes = (sizeof(ForwardLightsBlock) + roomLights * (sizeof(const ActiveLight*) + sizeof(float)) + 15) & ~size_t{15};
    // The block is known by its offset and not by its address, because growing the buffer for a
    // later block may move the memory.
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + roomBytes);
    if (buffer.size() != offset + roomBytes)
    {
        // The memory was refused and the buffer is as it was: no block is written into it.
        ErrorString("Could not grow the forward lights buffer: the renderer gets no lights block.");
        return kForwardLightsBlockFailed;
    }
    uint8_t* const at = buffer.data() + offset;
    // The blends and the main light's occlusion are assigned further down on some paths alone, so
    // their starting values come from this construction.
    ForwardLightsBlock* const block = new (at) ForwardLightsBlock;
    // The probe mode is the three bits from bit 2 upwards: flags of 0x14 give 5.
    block->probeMode = (flags >> 2) & 7u;
    // These point into m_Lights, so growing or clearing that array leaves the block's pointers
    // dangling.
    const ActiveLight** const pointers = reinterpret_cast<const ActiveLight**>(at + sizeof(ForwardLightsBlock));
    int additionalCount = 0;
    // At most 4 vertex lights outside vertex-lit mode, and room for the duplicated boundary light
    // before the count is cut back to 4.
    const ActiveLight* vertex[5];
    int vertexCount = 0;
    // Vertex-lit mode takes the first eight entries in list order and picks no main light, pixel
    // lights or SH lights. Eight is also the number of slots SetupVertexLights fills.
    if (vertexLit)
    {
        block->sh.SetZero();
        vertexCount = std::min(count, 8);
        for (int i = 0; i < vertexCount; ++i)
            pointers[i] = &all[list[i].activeLightIndex];
    }
    else
    {
        const ActiveLight* first = lights.m_Lights.empty() ? nullptr : &all[0];
        const ActiveLight* mainLight = nullptr;
        // The camera's main light serves this renderer if its culling mask includes the renderer's
        // layer and it has no cookie. The layer is a shift count and must be below 32. When the
        // test fails, the walk below may still promote another directional light.
        if (lights.m_HasMainLight && first != nullptr && (first->cullingMask & (1u << renderer.layer)) != 0 && !first->hasCookie)
            mainLight = first;
        // Probe-lit renderers start from zero because their probes' SH is added at the end. The
        // others start from the ambient term, and folded lights add to either.
        if (probeLit)
            block->sh.SetZero();
        else
            block->sh = settings.ambientSH;
        constexpr bool dropRest = kDropRest;
        const bool pixelLights = (flags & kForwardNoPixelLights) == 0;
        const int pixelLightCount = settings.pixelLightCount;
        // The list position of each vertex light appended by the loop (before any hand-over).
        int vertexPositions[4] = {-1, -1, -1, -1};
        int boundary = -1;
        // With this flag the list is not read at all: both light counts stay zero, and the main
        // light can come from the camera's alone.
        if ((flags & kForwardOnlyMainLight) == 0)
        {
            // Lights folded into the SH are kept in the block's room from its far end down, and
            // added after the walk in list order: the walk itself then makes no call and keeps
            // its state in registers. The additional lights and those never meet, as together
            // they are at most the list.
            const ActiveLight** const shLights = pointers + roomLights;
            int shCount = 0;
            // The camera's first light, once it is the main light, is not listed again.
            bool skipFirst = mainLight == first && first != nullptr;
            for (int pos = 0; pos < count; ++pos)
            {
                const uint32_t index = list[pos].activeLightIndex;
                if (skipFirst && index == 0)
                    continue;
                const ActiveLight* light = &all[index];
                const int32_t renderMode = light->renderMode;
                // Without a main light so far, the first directional light that has no cookie and
                // is not marked unimportant takes the place. It is not counted against the pixel
                // budget.
                if (mainLight == nullptr && renderMode != kLightRenderModeNotImportant && light->type == kLightDirectional &&
                    !light->hasCookie)
                {
                    mainLight = light;
                    skipFirst = light == first;
                }
                else if (pixelLights && (renderMode == kLightRenderModeImportant ||
                                            (renderMode != kLightRenderModeNotImportant && additionalCount < pixelLightCount)))
                {
                    pointers[additionalCount++] = light;
                    // Remembers where the budget filled up, for the blend after the walk. When an
                    // important light fills it, the boundary stays -1 and no light is blended.
                    if (additionalCount == pixelLightCount && renderMode != kLightRenderModeImportant)
                        boundary = pos;
                }
                else if (!dropRest)
                {
                    // Vertex lights need a position and there are four slots, so directional
                    // lights and whatever comes after the fourth go to the SH.
                    if (light->type == kLightDirectional || vertexCount >= 4)
                        *(shLights - ++shCount) = light;
                    else
                    {
                        vertexPositions[vertexCount] = pos;
                        vertex[vertexCount++] = light;
                    }
                }
            }
            // The far end was filled downwards, so counting i up from 1 visits the lights in the
            // order they were met.
            for (int i = 1; i <= shCount; ++i)
                AddLightToSH(renderer.center, renderer.extents, **(shLights - i), block->sh, 1.0f);
            // The hand-over at the budget.
            const int vertexBefore = vertexCount;
            bool foundFull = false;
            // The blend compares the boundary light with the entries on both sides of it, so it
            // needs a neighbour before and after.
            if (boundary >= 1 && boundary + 1 < count)
            {
                const float diff = list[boundary - 1].importance - list[boundary + 1].importance;
                if (diff < 1000.0f)
                {
                    // Measures where the boundary light stands between its neighbours, so that it
                    // fades instead of popping when the order changes. Importances 5, 3, 1 give 2
                    // / 4.001, about 0.5, and a light level with the next one gives 0. The small
                    // addend keeps equal neighbours from dividing by zero.
                    const float blend = Clamp01((list[boundary].importance - list[boundary + 1].importance) / (diff + 0.001f));
                    block->lastAdditionalBlend = blend;
                    if (!dropRest)
                    {
                        const ActiveLight* last = pointers[additionalCount - 1];
                        // The remaining 1 - blend of the light is shown more cheaply: a
                        // directional light goes into the SH, while another kind becomes the first
                        // vertex light and gets its weight in SetupForwardBaseLights.
                        if (last->type == kLightDirectional)
                            AddLightToSH(renderer.center, renderer.extents, *last, block->sh, 1.0f - blend);
                        else
                        {
                            foundFull = vertexCount >= 4;
                            // Shifting from the back makes room at slot 0 without overwriting an
                            // entry not yet moved. With four lights present this writes vertex[4],
                            // hence the fifth slot, and the count is then capped at 4.
                            for (int i = vertexCount; i > 0; --i)
                                vertex[i] = vertex[i - 1];
                            vertex[0] = last;
                            vertexCount = std::min(vertexCount + 1, 4);
                        }
                    }
                }
            }
            if (vertexCount != 0)
            {
                // The last vertex light's own list position: counting lights skipped as the
                // main light or folded into the SH would point at a neighbour instead.
                const int last = vertexBefore - 1 - (foundFull ? 1 : 0);
                // The positions were recorded before the shift, so the index counts in the old
                // order. Four lights at positions 3, 4, 6 and 7 give 7, or 6 when the hand-over
                // pushed the fourth one out. If the handed-over light is the sole vertex light, k
                // is -1 and there is no blend.
                const int k = last >= 0 ? vertexPositions[last] : -1;
                if (k >= 1 && k + 1 < count)
                {
                    const float diff = list[k - 1].importance - list[k + 1].importance;
                    if (diff < 1000.0f)
                        block->lastVertexBlend = Clamp01((list[k].importance - list[k + 1].importance) / (diff + 0.001f));
                }
            }
            // The vertex lights waited in a local array because their place, right behind the
            // additional lights, is not known until the walk has ended.
            for (int i = 0; i < vertexCount; ++i)
                pointers[additionalCount + i] = vertex[i];
        }
        block->mainLight = mainLight;
        // A renderer lit by probes takes its probes' SH and their occlusion of the main light.
        if (probeLit)
        {
            if (renderer.lightProbeUsage == 1 || renderer.lightProbeUsage == 2)
                block->sh += renderer.probeSH;
            if (mainLight != nullptr)
                block->mainLightOcclusion = ComputeLightProbeOcclusion(*mainLight, renderer, occlusionOffset);
        }
    }
    block->additionalLightCount = additionalCount;
    block->vertexLightCount = vertexCount;

    // Occlusion (1: not computed) after the pointers, the padding zeroed so the next block stays
    // aligned and the bytes are the same whatever the buffer held.
    const size_t lightCount = static_cast<size_t>(additionalCount + vertexCount);
    // The floats start after the pointers in use, not after the room reserved for them. They can
    // overwrite slots that held the folded lights, so this has to come after those were added to
    // the SH.
    float* const occlusion = reinterpret_cast<float*>(pointers + lightCount);
    if (probeLit)
        for (size_t i = 0; i < lightCount; ++i)
            occlusion[i] = ComputeLightProbeOcclusion(*pointers[i], renderer, occlusionOffset);
    else
        for (size_t i = 0; i < lightCount; ++i)
            occlusion[i] = 1.0f;
    // Counts lastVertexBlend as the header's last field: whatever lies behind it is cleared as
    // padding, including a field added there later.
    constexpr size_t kHeaderEnd = offsetof(ForwardLightsBlock, lastVertexBlend) + sizeof(float);
    std::memset(at + kHeaderEnd, 0, sizeof(ForwardLightsBlock) - kHeaderEnd);
    const size_t bytes = sizeof(ForwardLightsBlock) + lightCount * (sizeof(const ActiveLight*) + sizeof(float));
    const size_t padded = (bytes + 15) & ~size_t{15};
    // Pads in steps of one float. Three lights with 8-byte pointers take 36 bytes, so behind a
    // header that is a multiple of 16 bytes, 12 bytes are cleared.
    for (size_t i = bytes; i < padded; i += sizeof(float))
        std::memset(at + i, 0, sizeof(float));
    // Gives back the unused room, so that the next block starts right behind this one.
    buffer.resize_uninitialized(offset + padded);
    return offset;
}

size_t BuildForwardLightsBlockFromList(dynamic_array<uint8_t>& buffer, const LightListEntry* list, int count, const ActiveLights& lights,
    const ForwardLightsRenderer& renderer, const ForwardLightsSettings& settings, float occlusionOffset)
{
    // Turns the run-time flag into the template constant once, outside the walk.
    if ((settings.flags & kForwardDropNonPixelLights) != 0)
        return BuildForwardLightsBlockFromList<true>(buffer, list, count, lights, renderer, settings, occlusionOffset);
    return BuildForwardLightsBlockFromList<false>(buffer, list, count, lights, renderer, settings, occlusionOffset);
}

// The list without its off-screen lights, then the block; apart from the common path so that its
// scratch list weighs on no other call.
[[gnu::noinline]] size_t BuildForwardLightsBlockOnScreen(dynamic_array<uint8_t>& buffer, const LightListEntry* inputList, int count,
    const ActiveLights& lights, const ForwardLightsRenderer& renderer, const ForwardLightsSettings& settings, float occlusionOffset)
{
    const ActiveLight* const all = lights.m_Lights.data();
    ForwardLightsScratch<LightListEntry, 32> onScreen;
    // Reserves for the case that no light is filtered out, since push_back has no way to report
    // refused memory.
    if (!onScreen.reserve(static_cast<size_t>(count)))
    {
        ErrorString("Could not allocate the forward lights block's list of on-screen lights: the renderer gets no lights block.");
        return kForwardLightsBlockFailed;
    }
    // Keeps the list order, so the neighbours compared for blending are the nearest on-screen
    // lights.
    for (int i = 0; i < count; ++i)
        if (!all[inputList[i].activeLightIndex].offScreen)
            onScreen.push_back(inputList[i]);
    return BuildForwardLightsBlockFromList(buffer, onScreen.data(), static_cast<int>(onScreen.size()), lights, renderer, settings,
        occlusionOffset);
}
} // namespace

size_t BuildForwardLightsBlockOutOfLine(dynamic_array<uint8_t>& buffer, const LightListEntry* inputList, int inputCount,
    const ActiveLights& lights, const ForwardLightsRenderer& renderer, bool excludeOffScreen, const ForwardLightsSettings& settings,
    float occlusionOffset)
{
    // A negative count is treated as an empty list, which still yields a block with its SH and
    // perhaps the camera's main light.
    const int count = std::max(inputCount, 0);
    // Vertex-lit mode lists its lights whether on screen or not.
    if (excludeOffScreen && (settings.flags & kForwardVertexLitMode) == 0)
        return BuildForwardLightsBlockOnScreen(buffer, inputList, count, lights, renderer, settings, occlusionOffset);
    return BuildForwardLightsBlockFromList(buffer, inputList, count, lights, renderer, settings, occlusionOffset);
}

namespace
{
// Appends the number to the base name, so "ondrel_LightColor" and 3 write "ondrel_LightColor3".
// Single vectors pass 0, as in "_LightColor0". A name that is not a built-in vector is ignored,
// and names longer than 47 characters would be cut.
void SetVertexLightVector(GfxDevice& device, const char* base, int i, const Vector4f& v)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%s%d", base, i);
    int index = -1;
    if (!FindBuiltinVectorParam(name, index))
        return;
    device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{v.x, v.y, v.z, v.w};
    device.GetBuiltinParamValues().SetChanged(true);
}

// Run before a type keyword is enabled, so that none from an earlier light stays on beside it.
void ClearLightTypeKeywords(ShaderKeywordSet& keywords)
{
    for (int k : {kKeywordSpot, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie})
        keywords.Disable(k);
}

Vector3f MultiplyVector3(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
        m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// Adds the translation column, which suits positions. Directions go through MultiplyVector3, which
// leaves it out.
Vector3f MultiplyPoint3(const Matrix4x4f& m, const Vector3f& v)
{
    return MultiplyVector3(m, v) + Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}
} // namespace

// Writes view-space lights for vertex-lit shaders. All eight colour and position slots are written
// whatever the count, so lights of an earlier renderer do not linger. The keywords may be null, in
// which case just the shader values are set.
void SetupVertexLights(GfxDevice& device, const Matrix4x4f& view, int count, const ShaderLightData* lights, ShaderKeywordSet* keywords)
{
    count = std::min(std::max(count, 0), 8);
    for (int i = 0; i < 8; ++i)
    {
        if (i >= count)
        {
            SetVertexLightVector(device, "ondrel_LightColor", i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            continue;
        }
        const ShaderLightData& l = lights[i];
        SetVertexLightVector(device, "ondrel_LightColor", i, Vector4f(l.color.r, l.color.g, l.color.b, l.color.a));
        const Vector3f p(l.position.x, l.position.y, l.position.z);
        // A directional light's position field is used as a direction: it is rotated, negated and
        // given w = 0, while other lights get a transformed point with w = 1.
        if (l.type == kLightDirectional)
        {
            const Vector3f v = -MultiplyVector3(view, p);
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(v.x, v.y, v.z, 0.0f));
        }
        else
        {
            const Vector3f v = MultiplyPoint3(view, p);
            SetVertexLightVector(device, "ondrel_LightPosition", i, Vector4f(v.x, v.y, v.z, 1.0f));
        }
        const float range2 = l.range * l.range;
        if (l.type == kLightSpot)
        {
            const Vector3f s = -MultiplyVector3(view, Vector3f(l.spotDirection.x, l.spotDirection.y, l.spotDirection.z));
            SetVertexLightVector(device, "ondrel_SpotDirection", i, Vector4f(s.x, s.y, s.z, 0.0f));
            const float radians = l.spotAngle * 3.14159265358979f / 180.0f;
            const float c2 = std::cos(radians * 0.5f);
            const float c4 = std::cos(radians * 0.25f);
            // The spot term holds the cosine of half the cone angle and the inverse of its
            // distance to the cosine of a quarter. For 60 degrees these are 0.866 and 1 / (0.966 -
            // 0.866), about 10. A zero angle makes both cosines 1, and the fallback avoids the
            // division.
            const float y = c4 != c2 ? 1.0f / (c4 - c2) : 1.0f;
            SetVertexLightVector(device, "ondrel_LightAtten", i, Vector4f(c2, y, l.attenuation, range2));
        }
        else
        {
            SetVertexLightVector(device, "ondrel_SpotDirection", i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            // A cosine limit of -1 takes in all directions, so lights other than spots are not cut
            // by a cone.
            SetVertexLightVector(device, "ondrel_LightAtten", i, Vector4f(-1.0f, 1.0f, l.attenuation, range2));
        }
    }
    int index = -1;
    if (FindBuiltinVectorParam("ondrel_VertexLightParams", index))
    {
        device.GetBuiltinParamValues().GetWritableVectorParam(index) = BuiltinShaderVector{static_cast<float>(count), 0.0f, 1.0f, 0.0f};
        device.GetBuiltinParamValues().SetChanged(true);
    }
    if (keywords == nullptr)
        return;
    ClearLightTypeKeywords(*keywords);
    bool anySpot = false, anyLocal = false;
    for (int i = 0; i < count; ++i)
    {
        anySpot |= lights[i].type == kLightSpot;
        anyLocal |= lights[i].type != kLightDirectional;
    }
    // One spot light among the lights is enough for the spot keyword, even beside point lights.
    // With directional lights alone, both stay off.
    if (anySpot)
        keywords->Enable(kKeywordSpot);
    else if (anyLocal)
        keywords->Enable(kKeywordPoint);
}

void SetupVertexLitLights(GfxDevice& device, const ForwardLightsBlock& block, ShaderKeywordSet& keywords)
{
    // The view matrix is read from the device, so it must be set before this call.
    const Matrix4x4f view = device.GetBuiltinParamValues().GetMatrixParam(kShaderMatView);
    ShaderLightData records[8];
    const int count = std::min(std::max(block.vertexLightCount, 0), 8);
    const ActiveLight* const* pointers = block.GetLights() + block.additionalLightCount;
    const float* occlusion = block.GetOcclusion() + block.additionalLightCount;
    for (int i = 0; i < count; ++i)
    {
        // The record is copied because its colour is scaled next, and the shared light data must
        // keep its own.
        records[i] = pointers[i]->light->m_ShaderData;
        const float k = pointers[i]->fade * occlusion[i];
        records[i].color = ColorRGBAf(records[i].color.r * k, records[i].color.g * k, records[i].color.b * k, 1.0f);
    }
    SetupVertexLights(device, view, count, records, &keywords);
}

// Builds the matrix from world space to the light's texture space. Directional lights without a
// cookie and other light types return early and leave the earlier matrix in place.
void ComputeWorldToLightMatrix(GfxDevice& device, const SharedLightData& light)
{
    Matrix4x4f m;
    if (light.m_Type == kLightPoint || light.m_Type == kLightSpot)
    {
        // Dividing by the range turns the lit sphere into a unit sphere: with range 10, a point 5
        // units away ends up at length 0.5. A zero range gives a zero scale instead of infinity.
        const float s = light.m_Range != 0.0f ? 1.0f / light.m_Range : 0.0f;
        m.SetScale(Vector3f(s, s, s));
        if (light.m_Type == kLightSpot)
        {
            // The projection that turns the cone into the cookie's square.
            Matrix4x4f p;
            p.SetIdentity();
            // Makes w grow with depth, so that dividing by it maps the cone's edge to 0.5. With a
            // half angle of 45 degrees the cotangent is 1 and w is 2z, and an edge point with x =
            // z gives 0.5.
            p.Get(3, 2) = light.m_CotanHalfSpotAngle != 0.0f ? 2.0f / light.m_CotanHalfSpotAngle : 0.0f;
            p.Get(3, 3) = 0.0f;
            p *= m;
            m = p;
        }
    }
    else if (light.m_Type == kLightDirectional && light.m_HasCookie)
    {
        const float s = light.m_CookieSize != 0.0f ? 1.0f / light.m_CookieSize : 0.0f;
        // Puts the cookie's centre at 0.5 and drops depth. With a cookie size of 10, x = -5 maps
        // to 0 and x = 5 to 1.
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m.Scale(Vector3f(s, s, 0.0f));
    }
    else
        return;
    m *= light.m_WorldToLocal;
    int index = -1;
    if (FindBuiltinMatrixParam("ondrel_WorldToLight", index))
    {
        device.GetBuiltinParamValues().GetWritableMatrixParam(index) = m;
        device.GetBuiltinParamValues().SetChanged(true);
    }
}

// Spot lights have one keyword with or without a cookie, as BindLightTexture gives them a texture
// either way. An area light leaves all five off.
void SetLightTypeKeyword(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    ClearLightTypeKeywords(keywords);
    switch (light.m_Type)
    {
        case kLightSpot: keywords.Enable(kKeywordSpot); break;
        case kLightDirectional: keywords.Enable(light.m_HasCookie ? kKeywordDirectionalCookie : kKeywordDirectional); break;
        case kLightPoint: keywords.Enable(light.m_HasCookie ? kKeywordPointCookie : kKeywordPoint); break;
        default: break;
    }
}

namespace
{
// The light's cookie or falloff texture. The name is looked up per pass (a read of the name
// registry), so that a registry made anew keeps the right id.
void BindLightTexture(ShaderPassContext& pass, const TextureBindingInfo& binding)
{
    FastTexturePropertyName name;
    name.Init("_LightTexture0");
    // Without a registered name there is no property to bind to, and the pass keeps its textures
    // as they are.
    if (name.name.index < 0)
        return;
    TextureBindingValues values;
    values.texID = TextureID(static_cast<uint32_t>(binding.textureID));
    values.texDim = binding.dimension;
    values.auxValue = binding.dimensionValue0;
    values.multisampled = static_cast<uint8_t>(binding.dimensionValue1 != 0);
    values.texelSize = Vector4f(binding.texelSizeX, binding.texelSizeY, static_cast<float>(binding.width), static_cast<float>(binding.height));
    values.hdrDecode = binding.hdrDecode;
    pass.properties.SetTextureFromBinding(name, &values);
}

void SetLightColorAndCookie(GfxDevice& device, const SharedLightData& light, ShaderPassContext& pass, const TextureBindingInfo& cookie,
    const TextureBindingInfo& defaultSpot, const TextureBindingInfo& defaultPoint, float fade)
{
    const ColorRGBAf& c = light.m_ShaderData.color;
    SetVertexLightVector(device, "_LightColor", 0, Vector4f(c.r * fade, c.g * fade, c.b * fade, c.a * fade));
    // Spot and point lights fall back to a default texture when they have no cookie. A directional
    // light without one binds nothing, so a texture bound earlier stays.
    switch (light.m_Type)
    {
        case kLightSpot: BindLightTexture(pass, light.m_HasCookie ? cookie : defaultSpot); break;
        case kLightDirectional:
            if (light.m_HasCookie)
                BindLightTexture(pass, cookie);
            break;
        case kLightPoint: BindLightTexture(pass, light.m_HasCookie ? cookie : defaultPoint); break;
        default: break;
    }
}

// The w component tells the two cases apart: 0 for a direction towards a directional light, 1 for
// a position.
void SetLightPosition0(GfxDevice& device, const SharedLightData& light)
{
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f d = -light.m_LocalToWorld.GetAxisZ();
        SetVertexLightVector(device, "_WorldSpaceLightPos", 0, Vector4f(d.x, d.y, d.z, 0.0f));
    }
    else
    {
        const Vector3f p = light.m_LocalToWorld.GetPosition();
        SetVertexLightVector(device, "_WorldSpaceLightPos", 0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
}
} // namespace

void SetupForwardBaseLights(GfxDevice& device, const ForwardLightsBlock& block, ShaderPassContext& pass,
    const TextureBindingInfo& defaultSpotTexture, const TextureBindingInfo& defaultPointTexture)
{
    // 1. The four per-vertex lights, in world space.
    const int n = std::min(std::max(block.vertexLightCount, 0), 4);
    if (n > 0)
    {
        const ActiveLight* const* pointers = block.GetLights() + block.additionalLightCount;
        const float* occlusion = block.GetOcclusion() + block.additionalLightCount;
        // Unused slots keep a zero colour, so a block with fewer than four vertex lights still
        // fills whole vectors.
        float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, atten[4] = {1, 1, 1, 1};
        Vector4f colour[4] = {};
        for (int i = 0; i < n; ++i)
        {
            const SharedLightData& d = *pointers[i]->light;
            x[i] = d.m_ShaderData.position.x;
            y[i] = d.m_ShaderData.position.y;
            z[i] = d.m_ShaderData.position.z;
            const float r = d.m_Type == kLightArea ? d.m_AreaRange : d.m_Range;
            // This is the factor on squared distance in the 1 / (1 + k * d2) falloff used above:
            // range 10 gives 0.25. A zero range gives 0 rather than infinity.
            atten[i] = r != 0.0f ? 25.0f / (r * r) : 0.0f;
            float w = 1.0f;
            // The first light takes what the additional blend left over, and the last takes its
            // own blend. The first test wins when they are the same light. Blends of 0.3 and 0.6
            // over four lights give the weights 0.7, 1, 1 and 0.6.
            if (i == 0 && block.lastAdditionalBlend != 1.0f)
                w = 1.0f - block.lastAdditionalBlend;
            else if (i == n - 1)
                w = block.lastVertexBlend;
            const float k = occlusion[i] * w;
            const ColorRGBAf& c = d.m_ShaderData.color;
            colour[i] = Vector4f(c.r * k, c.g * k, c.b * k, c.a * k);
        }
        // Each vector holds one coordinate of all four lights, so a shader can work on the four
        // together.
        SetVertexLightVector(device, "ondrel_4LightPosX", 0, Vector4f(x[0], x[1], x[2], x[3]));
        SetVertexLightVector(device, "ondrel_4LightPosY", 0, Vector4f(y[0], y[1], y[2], y[3]));
        SetVertexLightVector(device, "ondrel_4LightPosZ", 0, Vector4f(z[0], z[1], z[2], z[3]));
        SetVertexLightVector(device, "ondrel_4LightAtten", 0, Vector4f(atten[0], atten[1], atten[2], atten[3]));
        for (int i = 0; i < 4; ++i)
            SetVertexLightVector(device, "ondrel_LightColor", i, colour[i]);
        pass.keywords.Enable(kKeywordVertexLightOn);
    }
    else
        pass.keywords.Disable(kKeywordVertexLightOn);

    // 2. The main light.
    if (block.mainLight != nullptr && block.mainLight->light != nullptr)
    {
        const SharedLightData& d = *block.mainLight->light;
        const Vector3f dir = -d.m_LocalToWorld.GetAxisZ();
        SetVertexLightVector(device, "_WorldSpaceLightPos", 0, Vector4f(dir.x, dir.y, dir.z, 0.0f));
        ComputeWorldToLightMatrix(device, d);
        SetLightTypeKeyword(d, pass.keywords);
        // The main light's probe occlusion goes in as the fade and dims its colour. It is 1 for
        // renderers not lit by probes.
        SetLightColorAndCookie(device, d, pass, block.mainLight->cookieBinding, defaultSpotTexture, defaultPointTexture,
            block.mainLightOcclusion);
    }
    else
    {
        // Clears the values, since a main light from an earlier renderer would otherwise still
        // shine here.
        SetVertexLightVector(device, "_WorldSpaceLightPos", 0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetVertexLightVector(device, "_LightColor", 0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// Sets one light for an additive pass. It writes the same "_LightColor0" and
// "_WorldSpaceLightPos0" as the base pass setup, so it has to run again for each light before that
// light is drawn.
void SetupForwardAddLight(GfxDevice& device, const SharedLightData& light, ShaderPassContext& pass, const TextureBindingInfo& cookie,
    const TextureBindingInfo& defaultSpotTexture, const TextureBindingInfo& defaultPointTexture, float fade)
{
    SetLightPosition0(device, light);
    ComputeWorldToLightMatrix(device, light);
    SetLightTypeKeyword(light, pass.keywords);
    SetLightColorAndCookie(device, light, pass, cookie, defaultSpotTexture, defaultPointTexture, fade);
}

namespace
{
// The rectangle is in fractions of the viewport. For an 800 pixel wide viewport at x = 100, x =
// 0.25 and width 0.5 become 300 and 400, or 200 and 400 without the offset.
RectInt LightRectToPixels(const Rectf& r, const RectInt& viewport, bool addViewportOffset)
{
    const float ox = addViewportOffset ? static_cast<float>(viewport.x) : 0.0f;
    const float oy = addViewportOffset ? static_cast<float>(viewport.y) : 0.0f;
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    return RoundRectToInt(Rectf{r.x * w + ox, r.y * h + oy, r.width * w, r.height * h});
}
} // namespace

void SetLightScissorRect(GfxDevice& device, const Rectf rects[2], bool useCurrentEye, const RectInt& viewport, bool addViewportOffset,
    int targetWidth, int singlePassStereo)
{
    if (singlePassStereo != 0)
    {
        RectInt united{0, 0, 0, 0};
        bool any = false;
        for (int eye = 0; eye < 2; ++eye)
        {
            const RectInt r = LightRectToPixels(rects[eye], viewport, addViewportOffset);
            // An eye that does not see the light is left out, as its empty rectangle would stretch
            // the union towards its corner. If both are empty, the union stays empty.
            if (r.width <= 0 || r.height <= 0)
                continue;
            if (!any)
                united = r;
            else
            {
                const int x0 = std::min(united.x, r.x), y0 = std::min(united.y, r.y);
                const int x1 = std::max(united.x + united.width, r.x + r.width), y1 = std::max(united.y + united.height, r.y + r.height);
                united = RectInt{x0, y0, x1 - x0, y1 - y0};
            }
            any = true;
        }
        RectInt eyes[2] = {united, united};
        // In this mode the right eye's rectangle is moved by half the target width: 1000 pixels
        // for a target of 2000. In other stereo modes both eyes use the same one.
        if (singlePassStereo == 1)
            eyes[1].x += std::max(targetWidth / 2, 1);
        device.SetStereoScissorRects(eyes);
        return;
    }
    // The second rectangle is used just when the caller asks for the current eye and that is the
    // right one. Otherwise the first applies.
    const int eye = useCurrentEye && device.GetStereoActiveEye() == kStereoActiveEyeRight ? 1 : 0;
    device.SetScissorRect(LightRectToPixels(rects[eye], viewport, addViewportOffset));
}

// The rectangle is ignored when the scissor is being switched off.
void ToggleLightScissor(GfxDevice& device, bool enable, const RectInt& rect)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
