/*
 * Draws glow sprites for a camera by turning halo records into one triangle strip that geometry
 * jobs fill. RenderHalos refreshes each record's position, drops the ones out of reach, copies the
 * rest into job blocks, schedules the jobs and issues a single draw over the chunk they write.
 * Each job turns a record into a fan of vertices, in camera space for ordinary cameras and in
 * world space for stereo ones, with a colour that fades near the camera. Blocks and job records
 * share one allocation that the device frees through a callback, so the main thread must not touch
 * it after scheduling. The records live in one array, and its order also decides the next handle.
 */
#include "Runtime/Camera/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace HaloManagerDetail
{
// The single instance, null before CreateHaloManager and again after DestroyHaloManager.
HaloManager* g_HaloManager = nullptr;

// One geometry job's halos (copies: the records may change after scheduling).
struct HaloJobBlock
{
    HaloRecord halos[kHalosPerJob];
    Vector3f cameraPosition;
    int count;
    bool stereo;
    bool linear;
};

// Header at the front of the job allocation; both pointers aim further into that same allocation,
// and blocks[i] pairs with records[i].
struct HaloJobData
{
    int blockCount;
    HaloJobBlock* blocks;
    DynamicVBOJobRecord* records;
};

uint8_t HaloDecodeGammaByte(uint8_t value)
{
    return ColorRGBA32::ToByte(GammaToLinearSpace(static_cast<float>(value) / 255.0f));
}

// A length that is tiny, infinite or NaN gives the zero vector and ok = false. Each call
// overwrites ok, so a caller that chains calls sees only the last outcome.
Vector3f HaloNormalized(const Vector3f& v, bool& ok)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    ok = length > 1e-5f && std::isfinite(length);
    return ok ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Applies the upper three rows only, with no divide by w, which suits an affine matrix such as a
// view matrix.
Vector3f HaloMultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// The ring of the fan as (x, y) offsets in units of the size, with its texture coordinates, in
// strip order between the apex repeats.
constexpr float kRing[9][4] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
    {1, 1, 1, 1}, {0, 1, 0.5f, 1}, {-1, 1, 0, 1}, {-1, 0, 0, 0.5f},
};

// Apex, apex, then ring point and apex in turn, and the apex once more: 21 vertices.
template <class Place>
void BuildFan(const Vector3f& apex, ColorRGBA32 color, ScreenSpaceVertex* out, Place place)
{
    // The count is 1 apex, 9 pairs of apex and ring point, and 2 closing apexes: 1 + 18 + 2 = 21,
    // which must stay equal to kHaloVertexCount because the jobs step their output by that
    // constant.
    int n = 0;
    out[n++] = {apex.x, apex.y, apex.z, color, 0.5f, 0.5f};
    for (const auto& ring : kRing)
    {
        // Returning to the apex between ring points makes every second triangle empty, so the nine
        // points yield eight real triangles (ring point, apex, next ring point).
        out[n++] = {apex.x, apex.y, apex.z, color, 0.5f, 0.5f};
        const Vector3f p = place(ring[0], ring[1]);
        out[n++] = {p.x, p.y, p.z, color, ring[2], ring[3]};
    }
    // The doubled apex here and at the start of the next fan make the triangles that span two
    // halos degenerate, so neighbouring halos can share one strip without a visible bridge.
    out[n++] = {apex.x, apex.y, apex.z, color, 0.5f, 0.5f};
    out[n++] = {apex.x, apex.y, apex.z, color, 0.5f, 0.5f};
}

// Runs once for each block and reads only the copies in it, so the manager's array may change
// meanwhile. The index selects both the block to read and the record whose memory to fill.
void HaloGeometryJob(void* userData, unsigned index)
{
    const HaloJobData& data = *static_cast<const HaloJobData*>(userData);
    const HaloJobBlock& block = data.blocks[index];
    ScreenSpaceVertex* out = static_cast<ScreenSpaceVertex*>(data.records[index].vertexWritePointer);
    if (out == nullptr)
        return;
    for (int i = 0; i < block.count; ++i)
    {
        const HaloRecord& halo = block.halos[i];
        // The fade uses the camera-space depth in the stereo case as well, although the fan itself
        // is then built from the world position.
        const ColorRGBA32 color = HaloColorAtDepth(halo.color, halo.viewPosition.z, halo.size, block.linear);
        if (block.stereo)
            BuildHaloWorldFan(halo.position, block.cameraPosition, halo.size, color, out);
        else
            BuildHaloScreenFan(halo.viewPosition, halo.size, color, out);
        out += kHaloVertexCount;
    }
}

// One free is enough because header, blocks and records were carved from a single allocation that
// begins at the header.
void FreeHaloJobData(void* userData)
{
    ONDREL_FREE(kMemTempJobAlloc, userData);
}
} // namespace HaloManagerDetail

using namespace HaloManagerDetail;

ColorRGBA32 HaloColorAtDepth(ColorRGBA32 color, float z, float size, bool linear)
{
    // From twice the size outwards the colour passes unscaled. RenderHalos only lets through z <=
    // -size, so a halo of size 0 takes this path and never reaches the division below.
    if (!(z <= -2.0f * size))
    {
        // 1 at depth −size up to 256 at −2·size.
        const float f = std::floor(z * -255.0f / size - 255.0f + 0.5f) + 1.0f;
        // For size 2 at z = -3 the sum is 382.5 - 255 + 0.5 = 128, plus 1 gives 129, so a channel
        // of 200 becomes 200 * 129 / 256 = 100. The clamp keeps depths nearer than the size at
        // factor 1. Alpha is scaled with the colour.
        const int factor = std::clamp(static_cast<int>(f), 1, 256);
        const auto scale = [factor](uint8_t channel) { return static_cast<uint8_t>(channel * factor / 256); };
        color = ColorRGBA32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
    }
    // Decoding comes after the fade, so the fade works on gamma values in both colour spaces;
    // alpha is not decoded.
    if (linear)
        color = ColorRGBA32(HaloDecodeGammaByte(color.r), HaloDecodeGammaByte(color.g), HaloDecodeGammaByte(color.b), color.a);
    return color;
}

void BuildHaloScreenFan(const Vector3f& c, float s, ColorRGBA32 color, ScreenSpaceVertex* out)
{
    // Camera space looks down negative z, so adding to z lifts the apex towards the viewer: centre
    // z = -10 with size 3 puts it at -9.001 while the ring stays at -10.
    const Vector3f apex(c.x, c.y, c.z + 0.333f * s);
    BuildFan(apex, color, out, [&](float dx, float dy) { return Vector3f(c.x + dx * s, c.y + dy * s, c.z); });
}

void BuildHaloWorldFan(const Vector3f& position, const Vector3f& cameraPosition, float s, ColorRGBA32 color, ScreenSpaceVertex* out)
{
    bool ok = false;
    // Points from the halo to the camera. A halo exactly at the camera gives a zero vector here,
    // which makes both cross products below fail and ends in the fixed axes.
    const Vector3f forward = HaloNormalized(Vector3f(cameraPosition.x - position.x, cameraPosition.y - position.y, cameraPosition.z - position.z), ok);
    Vector3f right = HaloNormalized(Cross(Vector3f(0.0f, 1.0f, 0.0f), forward), ok);
    // World up is parallel to forward when the halo is straight above or below the camera, so the
    // x axis takes its place as the reference.
    if (!ok)
        right = HaloNormalized(Cross(Vector3f(1.0f, 0.0f, 0.0f), forward), ok);
    Vector3f up = Cross(forward, right);
    if (!ok)
    {
        right = Vector3f(1.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
    }
    const Vector3f apex(position.x - 0.333f * s * forward.x, position.y - 0.333f * s * forward.y, position.z - 0.333f * s * forward.z);
    BuildFan(apex, color, out, [&](float dx, float dy) {
        return Vector3f(position.x + (dx * right.x + dy * up.x) * s, position.y + (dx * right.y + dy * up.y) * s,
            position.z + (dx * right.z + dy * up.z) * s);
    });
}

HaloManager::HaloManager() : m_Records(kMemRenderer), m_LastJobVertexCounts(kMemRenderer) {}

HaloManager::~HaloManager()
{
    DestroyBuiltinEffectMaterial(m_MaterialID);
}

// Records are appended, so the last one normally has the highest handle. With handles 1, 2 and 3,
// removing 3 makes the next add return 3 again, so a handle kept after its removal can come to
// name a newer halo.
int32_t HaloManager::AddHalo(int32_t systemIndex)
{
    int32_t handle = m_Records.empty() ? 1 : m_Records.back().handle + 1;
    // After 2^31 adds the next handle would wrap; the lowest handle no record holds is reused
    // then (records are few, so the search is short).
    if (!m_Records.empty() && m_Records.back().handle == std::numeric_limits<int32_t>::max())
    {
        handle = 1;
        while (FindHalo(handle) != nullptr)
            ++handle;
    }
    HaloRecord record;
    record.handle = handle;
    record.systemIndex = systemIndex;
    m_Records.push_back(record);
    return handle;
}

void HaloManager::RemoveHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].handle == handle)
        {
            // Erasing keeps the order of the rest; swapping in the last record instead would upset
            // AddHalo, which derives the next handle from the back of the array.
            m_Records.erase(m_Records.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

// The pointer leads into the record array, so it can go stale as soon as a halo is added or
// removed.
HaloRecord* HaloManager::FindHalo(int32_t handle)
{
    for (HaloRecord& record : m_Records)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

void HaloManager::SetHaloTransform(HaloRecord& record, Transform* transform)
{
    // Storing the id instead of the pointer lets RenderHalos look the transform up at each draw;
    // once it no longer resolves, the halo stays at its last known position.
    record.transform = transform != nullptr ? transform->GetInstanceID() : 0;
}

bool HaloManager::HasHalosToDraw(const CullResults& results) const
{
    return !m_Records.empty() && results.replacementShader == nullptr;
}

Material* HaloManager::GetMaterial()
{
    return GetBuiltinEffectMaterial(GraphicsSettings::kBuiltinLightHalo, m_MaterialID);
}

void HaloManager::RenderHalos(const CullResults& results, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera)
{
    // The statistics are cleared before any early return, so a call that schedules nothing reports
    // no jobs and no draws.
    m_LastJobVertexCounts.clear();
    m_LastDrawCount = 0;
    if (!HasHalosToDraw(results))
        return;
    Material* material = GetMaterial();
    GfxDevice* device = GetGfxDevice();
    MeshVertexFormat* format = GetScreenSpaceVertexFormat();
    if (material == nullptr || device == nullptr || format == nullptr)
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    const uint32_t cullingMask = camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
    const bool stereo = camera != nullptr && camera->GetStereoEnabled();
    const Vector3f cameraPosition = camera != nullptr ? camera->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const bool linear = GetActiveColorSpace() == 1;

    // Visible halos first, to size the one allocation of blocks and job records.
    dynamic_array<int> visible(kMemTempAlloc);
    visible.reserve(m_Records.size());
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        HaloRecord& halo = m_Records[i];
        Object* transformObject = halo.transform != 0 ? Object::IDToPointer(halo.transform) : nullptr;
        // The type is checked because the id is resolved afresh and the cast below needs a
        // Transform.
        if (transformObject != nullptr && transformObject->IsDerivedFrom(&ClassType::Transform))
            halo.position = static_cast<Transform*>(transformObject)->GetPosition();
        halo.viewPosition = HaloMultiplyPoint(worldToCamera, halo.position);
        // Behind the camera or closer than its size (NaN depths too), or on a layer not drawn.
        if (!(halo.viewPosition.z <= -halo.size) || (halo.layerMask & cullingMask) == 0)
            continue;
        visible.push_back(static_cast<int>(i));
    }
    if (visible.empty())
        return;
    // Rounds up: 65 visible halos give (65 + 63) / 64 = 2 blocks, holding 64 and 1 halos, or 1344
    // and 21 vertices.
    const int blockCount = static_cast<int>((visible.size() + kHalosPerJob - 1) / kHalosPerJob);
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16, so a header of 24
    // bytes puts the blocks at offset 32. The records' offset is rounded the same way.
    const size_t blocksOffset = (sizeof(HaloJobData) + 15) & ~size_t(15);
    const size_t recordsOffset = (blocksOffset + sizeof(HaloJobBlock) * size_t(blockCount) + 15) & ~size_t(15);
    void* memory = ONDREL_MALLOC(kMemTempJobAlloc, recordsOffset + sizeof(DynamicVBOJobRecord) * size_t(blockCount));
    HaloJobData* data = new (memory) HaloJobData{blockCount, reinterpret_cast<HaloJobBlock*>(static_cast<uint8_t*>(memory) + blocksOffset),
        reinterpret_cast<DynamicVBOJobRecord*>(static_cast<uint8_t*>(memory) + recordsOffset)};
    for (int b = 0; b < blockCount; ++b)
    {
        // The memory is raw, so each block and record is constructed in place before its fields
        // are set.
        HaloJobBlock& block = *new (&data->blocks[b]) HaloJobBlock();
        block.cameraPosition = cameraPosition;
        block.stereo = stereo;
        block.linear = linear;
        block.count = std::min<int>(kHalosPerJob, static_cast<int>(visible.size()) - b * kHalosPerJob);
        for (int i = 0; i < block.count; ++i)
            block.halos[i] = m_Records[static_cast<size_t>(visible[static_cast<size_t>(b * kHalosPerJob + i)])];
        DynamicVBOJobRecord& record = *new (&data->records[b]) DynamicVBOJobRecord();
        record.vertexCount = static_cast<uint32_t>(block.count * kHaloVertexCount);
        record.vertexStride = sizeof(ScreenSpaceVertex);
        record.indexStride = 2;
        // Noted here because the job memory is no longer the main thread's to read once the jobs
        // are scheduled.
        m_LastJobVertexCounts.push_back(record.vertexCount);
    }
    DynamicVBOChunkHandle chunk;
    // Hands over the allocation together with the function that frees it; from here on only the
    // chunk handle is used.
    device->ScheduleDynamicVBOGeometryJobs(&HaloGeometryJob, &FreeHaloJobData, nullptr, data, data->records, blockCount,
        kPrimitiveTriangleStrip, &chunk);
    // Leaving before the matrices change means there is nothing to restore. The job counts stay
    // filled while the draw count remains 0.
    if (chunk.IsEmpty())
        return;

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    // Ordinary fans are already in camera space, so the view must be identity or it would be
    // applied twice. Stereo fans are in world space and keep the device's view.
    if (!stereo)
        device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetWorldMatrix(MathConstants::Identity4x4());
    Shader* shader = material->GetShader();
    const int channels = material->SetPass(0, passContext, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    // A negative result means the pass could not be set: the draw is skipped, but the matrices
    // below are still restored.
    if (channels >= 0)
    {
        const uint32_t requested = static_cast<uint32_t>(channels);
        device->GetDynamicVBO().DrawChunk(chunk, requested, format->GetAvailableChannels(), format->GetVertexDeclaration(requested, nullptr, false),
            nullptr, 0);
        ++m_LastDrawCount;
    }
    if (!stereo)
        device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

HaloManager* GetHaloManager()
{
    return g_HaloManager;
}

void CreateHaloManager()
{
    // A second call keeps the existing manager and its records.
    if (g_HaloManager == nullptr)
        g_HaloManager = ONDREL_NEW(HaloManager, kMemRenderer)();
}

void DestroyHaloManager()
{
    ONDREL_DELETE(g_HaloManager, kMemRenderer);
    g_HaloManager = nullptr;
}
