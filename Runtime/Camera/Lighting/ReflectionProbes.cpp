/*
 * Turns registered reflection probes into rows that cameras copy for blending, and refreshes the
 * probes' cubemaps through a queue of render and convolve steps. Update drives it: every-frame
 * probes are requested, the rows are rebuilt, then queued steps run. A step draws into a texture
 * pair borrowed from a pool, convolves its mips, and finally copies the picture to the probe's
 * texture and returns the pair. The drawing itself is done by replaceable callbacks, and without a
 * suitable one a render is refused. Requests and the probe list hold raw pointers, so a probe must
 * be removed with RemoveProbe before it dies.
 */
#include "Runtime/Camera/Lighting/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureDescriptor.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
// Shared by the whole process. RenderFaces, Convolve and Finish each test the callback they need
// before calling it, so a partly filled set is accepted.
ReflectionProbeRenderer g_ReflectionProbeRenderer;
int g_ReflectionProbeRenderingCount = 0;
constexpr uint32_t kReflectionProbeHideFlags = 61;

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

Vector3f ProbePosition(const ReflectionProbe& probe)
{
    return probe.transform != nullptr ? probe.transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Resolves an instance ID to a pointer at the moment of use. ID 0, an ID that no longer resolves
// and an object of another type all give null, so callers need only one test before they fall
// back.
template <class T>
T* FindLiveObject(int32_t instanceID, const TypeRecord& type)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}

TextureID BlackCubeID()
{
    return GetBuiltinBlackCubeTextureID();
}

// Keeps the probe-rendering counter and the can-schedule flag balanced on every way out.
struct ProbeRenderingScope
{
    ProbeRenderingScope() { ++g_ReflectionProbeRenderingCount; }
    ~ProbeRenderingScope() { --g_ReflectionProbeRenderingCount; }
};

// A scene change is when pooled textures are given back. Only pairs marked free go; a pair held by
// a half-finished time-sliced refresh survives.
void OnActiveSceneChangedForProbes(SceneRecord*, SceneRecord*)
{
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->ReleaseFreePairs();
}
} // namespace

// Hands back the previous set, so a caller can install its own callbacks for a while and put the
// old ones back afterwards.
ReflectionProbeRenderer SetReflectionProbeRenderer(const ReflectionProbeRenderer& renderer)
{
    return std::exchange(g_ReflectionProbeRenderer, renderer);
}

int GetReflectionProbeRenderingCount()
{
    return g_ReflectionProbeRenderingCount;
}

ReflectionProbes::ReflectionProbes()
    : m_Probes(kMemRenderer), m_Pool(kMemRenderer), m_ImmediateRequests(kMemRenderer), m_CullingData(kMemRenderer)
{
    // Fills the default entry at once, so CopyCullingData delivers a usable default even before
    // the first probe is added or Update has run.
    RebuildDefaultBlendInfo();
    EngineCallbackLists::Get().activeSceneChanged.Register(&OnActiveSceneChangedForProbes);
}

ReflectionProbes::~ReflectionProbes()
{
    EngineCallbackLists::Get().activeSceneChanged.Unregister(&OnActiveSceneChangedForProbes);
    // The pairs are about to be deleted, and probes can outlive this object, so their pointers are
    // cleared first.
    for (ReflectionProbe* probe : m_Probes)
        probe->pair = nullptr;
    for (ReflectionProbeRenderTargetPair* pair : m_Pool)
        delete pair;
    m_Pool.clear();
}

void ReflectionProbes::SetDefaultTexture(int32_t textureInstanceID, float intensity)
{
    m_DefaultTexture = textureInstanceID;
    m_DefaultIntensity = intensity;
    UpdateCullingData();
}

// Reports the fallback separately because the returned black cube is a normal texture: the caller
// uses the flag to choose decode values that do not depend on the built-in texture's own settings.
Texture* ReflectionProbes::GetDefaultTextureOrFallback(bool& usedFallback) const
{
    Texture* texture = FindLiveObject<Texture>(m_DefaultTexture, ClassType::Texture);
    usedFallback = texture == nullptr;
    if (texture == nullptr)
        texture = GetBuiltinBlackCubeTexture();
    return texture;
}

// A null texture decodes as usage 0 and not linear. The linear flag needs both an active colour
// space of 1 and a texture whose stored colour space is not 0; the default intensity is scaled in
// here, so the renderer receives it inside the decode values.
Vector4f ReflectionProbes::GetDefaultDecodeValues(const Texture* texture) const
{
    const int usage = texture != nullptr ? texture->GetUsageMode() : 0;
    const bool linear = texture != nullptr && GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValuesScaled(usage, linear, GetActiveColorSpace(), m_DefaultIntensity);
}

void ReflectionProbes::RebuildDefaultBlendInfo()
{
    ClearReflectionProbeBlendInfo(m_DefaultBlendInfo);
    bool fallback = false;
    const Texture* texture = GetDefaultTextureOrFallback(fallback);
    const float inf = std::numeric_limits<float>::infinity();
    ReflectionProbeBlendEntry entry;
    std::memset(static_cast<void*>(&entry), 0, sizeof(entry));
    // Infinite extents mean the default has no boundary, unlike a probe with a finite box.
    entry.extents = Vector3f(inf, inf, inf);
    entry.textureID = static_cast<int32_t>(texture != nullptr ? texture->GetTextureID().m_ID : BlackCubeID().m_ID);
    entry.decodeValues = GetDefaultDecodeValues(fallback ? nullptr : texture);
    // Both slots hold the same entry and the weight is 0, so a blend between them gives the
    // default whatever the weight.
    m_DefaultBlendInfo.probes[0] = entry;
    m_DefaultBlendInfo.probes[1] = entry;
    m_DefaultBlendInfo.weight = 0.0f;
}

bool ReflectionProbes::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Adding a probe twice keeps one list entry, but still rebuilds the rows, so the call also picks
// up changed probe settings.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!IsRegistered(probe))
        m_Probes.push_back(&probe);
    UpdateCullingData();
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
    // Queued steps keep a raw probe pointer, so both queues must be purged here; otherwise
    // ProcessRequests would later run a step on a probe that may be gone.
    auto forProbe = [&probe](const Request& r) { return r.probe == &probe; };
    m_ImmediateRequests.erase(std::remove_if(m_ImmediateRequests.begin(), m_ImmediateRequests.end(), forProbe), m_ImmediateRequests.end());
    m_TimeSlicedRequests.erase(std::remove_if(m_TimeSlicedRequests.begin(), m_TimeSlicedRequests.end(), forProbe), m_TimeSlicedRequests.end());
    if (probe.pair != nullptr)
    {
        // A refresh cut short still holds its pair. Marking it free returns it to the pool, where
        // AcquirePair can reuse it or ReleaseFreePairs can destroy it.
        probe.pair->free = true;
        probe.pair = nullptr;
    }
    // FillRow rejects -1, so a removed probe cannot overwrite a row that now belongs to another
    // probe.
    probe.cullingIndex = -1;
    UpdateCullingData();
}

// Picks the texture by mode, and null means there is none yet, which FillRow turns into the black
// cube. In realtime mode a live target texture wins over the probe's own one, and the own one
// counts only once Finish has set hasRealtimeTexture.
Texture* ReflectionProbes::GetProbeTexture(const ReflectionProbe& probe) const
{
    switch (probe.mode)
    {
    case kReflectionProbeCustom:
        return FindLiveObject<Texture>(probe.customBakedTexture, ClassType::Texture);
    case kReflectionProbeRealtime:
        if (Texture* target = FindLiveObject<Texture>(probe.targetTexture, ClassType::Texture))
            return target;
        return probe.hasRealtimeTexture ? reinterpret_cast<Texture*>(probe.realtimeTexture) : nullptr;
    case kReflectionProbeBaked:
        return FindLiveObject<Texture>(probe.bakedTexture, ClassType::Texture);
    default:
        ErrorString(Format("Unknown probe mode: %d", probe.mode));
        return nullptr;
    }
}

void ReflectionProbes::FillRow(const ReflectionProbe& probe, int row)
{
    // Guards against -1 from a removed probe and against an index beyond the current rows.
    if (row < 0 || static_cast<size_t>(row) >= m_CullingData.probes.size())
        return;
    const Vector3f position = ProbePosition(probe);
    // A negative box size is taken as its absolute value, and the AABB wants half sizes: a boxSize
    // of (10, -4, 6) gives extents (5, 2, 3). The offset is added in world axes, without the
    // probe's rotation or scale.
    const Vector3f size(std::fabs(probe.boxSize.x), std::fabs(probe.boxSize.y), std::fabs(probe.boxSize.z));
    m_CullingData.bounds[row] = AABB(position + probe.boxOffset, size * 0.5f);
    ReflectionProbeData& data = m_CullingData.probes[row];
    // Zeroes the padding bytes too, so no stale memory is left in a row.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    const Texture* texture = GetProbeTexture(probe);
    data.textureID = static_cast<int32_t>(texture != nullptr ? texture->GetTextureID().m_ID : BlackCubeID().m_ID);
    const int usage = texture != nullptr ? texture->GetUsageMode() : 0;
    const bool linear = texture != nullptr && GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    data.decodeValues = GetTextureDecodeValuesScaled(usage, linear, GetActiveColorSpace(), probe.intensity);
    data.boxOffset = probe.boxOffset;
    data.blendDistance = probe.blendDistance;
    if (probe.transform != nullptr)
        data.localToWorld = probe.transform->GetLocalToWorldMatrix();
    else
        data.localToWorld.SetIdentity();
    data.importance = probe.importance;
    // Stays 0 when the probe has no texture, although textureID then names the black cube, so the
    // two fields can tell a missing texture from a real one.
    data.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    data.boxProjection = probe.boxProjection ? 1 : 0;
    data.probeInstanceID = probe.instanceID;
    data.constantOne = 1;
    data.sceneCullingMask = probe.sceneCullingMask;
}

// Rebuilds all rows from scratch. Bounds and rows grow in step, so one index serves both arrays.
// Only type 0 probes get a row: with types 0, 1, 0 in the list, the first probe has row 0 and the
// third row 1. Indices therefore shift when probes come or go, and must not be kept across a
// rebuild.
void ReflectionProbes::UpdateCullingData()
{
    m_CullingData.bounds.clear();
    m_CullingData.probes.clear();
    m_CullingData.bounds.reserve(m_Probes.size());
    m_CullingData.probes.reserve(m_Probes.size());
    RebuildDefaultBlendInfo();
    m_CullingData.defaultInfo = m_DefaultBlendInfo;
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->type != 0)
        {
            probe->cullingIndex = 0;
            continue;
        }
        probe->cullingIndex = static_cast<int32_t>(m_CullingData.probes.size());
        // The empty row must exist before FillRow runs, because FillRow ignores an index past the
        // end.
        m_CullingData.bounds.push_back(AABB());
        m_CullingData.probes.push_back(ReflectionProbeData());
        FillRow(*probe, probe->cullingIndex);
    }
}

// Replaces the destination's whole content, so a camera works on its own copy while rows here are
// rebuilt or blacked out for a probe render.
void ReflectionProbes::CopyCullingData(ReflectionProbesCullingData& destination) const
{
    destination.bounds.assign(m_CullingData.bounds.begin(), m_CullingData.bounds.end());
    destination.probes.assign(m_CullingData.probes.begin(), m_CullingData.probes.end());
    destination.defaultInfo = m_DefaultBlendInfo;
}

// Returns the frame number as the render ID, so probes requested in the same frame share one.
// While a refresh is pending, an unforced call changes nothing and returns the ID of that earlier
// request.
int32_t ReflectionProbes::RequestRender(ReflectionProbe& probe, int timeSlicingMode, int32_t targetTexture, bool force)
{
    if (!IsRegistered(probe))
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe.instanceID);
    if (probe.renderPending && !force)
        return probe.renderID;
    probe.renderPending = false;
    // A forced request may arrive in the middle of a refresh. The old pair goes back to the pool,
    // and the next RenderFaces acquires one that fits the new target texture.
    if (probe.pair != nullptr)
    {
        probe.pair->free = true;
        probe.pair = nullptr;
    }
    probe.targetTexture = targetTexture;
    probe.refreshInProgress = true;
    if (timeSlicingMode == kReflectionProbeNoTimeSlicing)
        ScheduleStep(probe, kReflectionProbeAllFaces, kReflectionStepEverything);
    else
    {
        // Individual faces queue six one-face steps with masks 1, 2, 4, 8, 16 and 32, then two
        // convolve steps. ProcessRequests runs one sliced step per call, so that refresh takes at
        // least eight calls, against three when all faces are drawn in one step.
        if (timeSlicingMode == kReflectionProbeIndividualFaces)
            for (int face = 0; face < 6; ++face)
                ScheduleStep(probe, 1 << face, kReflectionStepRenderFaces);
        else
            ScheduleStep(probe, kReflectionProbeAllFaces, kReflectionStepRenderFaces);
        // The queue is first in, first out, so convolving is queued after the faces it reads. The
        // last step also calls Finish, which publishes the result and clears the pending state.
        ScheduleStep(probe, kReflectionProbeAllFaces, kReflectionStepConvolveFirstMip);
        ScheduleStep(probe, kReflectionProbeAllFaces, kReflectionStepConvolveRestAndFinish);
        probe.renderPending = true;
    }
    probe.renderID = CurrentFrame();
    return probe.renderID;
}

void ReflectionProbes::ScheduleStep(ReflectionProbe& probe, int faceMask, int step)
{
    if (!IsRegistered(probe))
        return;
    // Scheduling is closed while ProcessRequests runs its steps. A probe render that asks for
    // another probe render ends here with a warning instead of recursing.
    if (!m_CanSchedule)
    {
        WarningString(Format("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.",
            probe.name.c_str()));
        return;
    }
    if (step == kReflectionStepEverything)
    {
        // An immediate refresh already queued for this probe covers the new one, so a duplicate is
        // dropped. Time-sliced steps are not checked this way, since one refresh legitimately
        // queues several.
        for (const Request& r : m_ImmediateRequests)
            if (r.probe == &probe && r.step == kReflectionStepEverything)
                return;
        m_ImmediateRequests.push_back(Request{&probe, faceMask, step});
        probe.renderPending = true;
        return;
    }
    m_TimeSlicedRequests.push_back(Request{&probe, faceMask, step});
}

// Requests are not forced, so a time-sliced refresh still under way is left to finish instead of
// being restarted each frame. Target 0 sends the result to the probe's own texture.
void ReflectionProbes::ScheduleEveryFrameProbes()
{
    for (ReflectionProbe* probe : m_Probes)
        if (probe->mode == kReflectionProbeRealtime && probe->refreshMode == 1)
            RequestRender(*probe, probe->timeSlicingMode, 0, false);
}

// Runs all immediate requests but at most one time-sliced step, which spreads sliced work over
// successive calls. The result is true only when that sliced step was the last of its refresh;
// immediate refreshes do not affect it.
bool ReflectionProbes::ProcessRequests()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    const int32_t flag = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (m_RealtimeFlagCache != flag)
        m_RealtimeFlagCache = flag;
    // With realtime probes switched off the queues are left as they are, so the waiting steps
    // resume when the setting is turned on again.
    if (flag == 0)
        return false;

    m_CanSchedule = false;
    // Probes that wait for global illumination stay until its data is complete; this build has
    // no realtime global illumination, so there is nothing to wait for.
    const bool giComplete = true;
    for (size_t i = 0; i < m_ImmediateRequests.size();)
    {
        // Copied, not referenced, because the entry is erased before it is executed. After the
        // erase the next request sits at the same index, so i moves only past requests that are
        // kept.
        const Request request = m_ImmediateRequests[i];
        if (request.probe->refreshMode == 0 && !giComplete)
        {
            ++i;
            continue;
        }
        m_ImmediateRequests.erase(m_ImmediateRequests.begin() + i);
        ExecuteStep(request);
    }
    bool finished = false;
    if (!m_TimeSlicedRequests.empty())
    {
        const Request request = m_TimeSlicedRequests.front();
        m_TimeSlicedRequests.pop_front();
        ExecuteStep(request);
        finished = request.step == kReflectionStepConvolveRestAndFinish;
    }
    m_CanSchedule = true;
    return finished;
}

// The order matters: requests made by every-frame probes can start in this same call, and the rows
// are rebuilt before any step runs, so probe renders and Finish work with current indices.
void ReflectionProbes::Update()
{
    ScheduleEveryFrameProbes();
    UpdateCullingData();
    ProcessRequests();
}

void ReflectionProbes::ExecuteStep(const Request& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.step)
    {
    case kReflectionStepRenderFaces:
        RenderFaces(probe, request.faceMask);
        break;
    case kReflectionStepConvolveFirstMip:
        Convolve(probe, request.faceMask, 1, 1);
        break;
    case kReflectionStepConvolveRestAndFinish:
        Convolve(probe, kReflectionProbeAllFaces, 2, -1);
        Finish(probe);
        break;
    default:
    {
        const RenderSettings* settings = GetRenderSettings();
        // At least one pass runs, even with no settings or a count of 0. With 2 bounces the probe
        // is drawn, convolved and finished twice; Finish puts the first picture in a type 0
        // probe's row, so the second pass can reflect it. Finish also drops the pair, and the next
        // RenderFaces acquires one again, normally the same.
        const int bounces = std::max(1, settings != nullptr ? settings->m_ReflectionBounces : 1);
        for (int b = 0; b < bounces; ++b)
        {
            // A render that cannot happen still ends the refresh, so the probe is not left
            // pending (a pending probe refuses every later request).
            if (!RenderFaces(probe, kReflectionProbeAllFaces))
            {
                Finish(probe);
                break;
            }
            Convolve(probe, kReflectionProbeAllFaces, 1, 1);
            Convolve(probe, kReflectionProbeAllFaces, 2, -1);
            Finish(probe);
        }
        break;
    }
    }
}

// A live target texture's width overrides the probe's resolution. Either one is then clamped to
// the allowed range, with a warning that names the probe.
int ReflectionProbes::GetTextureSize(const ReflectionProbe& probe)
{
    int size = probe.resolution;
    if (RenderTexture* target = FindLiveObject<RenderTexture>(probe.targetTexture, ClassType::RenderTexture))
        size = target->GetDataWidth();
    if (size < kReflectionProbeMinResolution)
    {
        WarningString(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
            kReflectionProbeMinResolution, probe.name.c_str()));
        size = kReflectionProbeMinResolution;
    }
    else if (size > kReflectionProbeMaxResolution)
    {
        WarningString(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
            kReflectionProbeMaxResolution, probe.name.c_str()));
        size = kReflectionProbeMaxResolution;
    }
    return size;
}

// Used for both pool textures and a probe's own texture, so both share format and size rules. HDR
// needs the probe's wish and device support. sRGB conversion is on only for a non-HDR texture in
// colour space 1.
RenderTexture* ReflectionProbes::CreateProbeTexture(const ReflectionProbe& probe, bool mips)
{
    const int size = GetTextureSize(probe);
    const bool hdr = probe.hdr && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR];
    RenderTexture* texture = RenderTexture::CreateFromCode(kReflectionProbeHideFlags);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(probe.name.c_str());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetDimension(probe.type == 1 ? kTexDim2D : kTexDimCUBE);
    texture->SetColorFormat(hdr ? kRTFormatDefaultHDR : kRTFormatDefault);
    texture->SetDepthFormat(0);
    texture->SetSRGBReadWrite(!hdr && GetActiveColorSpace() == 1);
    texture->SetMipMap(mips);
    // Mip levels are filled by Convolve; automatic generation would overwrite them with plain
    // downsampled ones.
    texture->SetAutoGenerateMips(false);
    texture->Create();
    return texture;
}

// Finds a free pair whose textures suit this probe, or makes a new one. The key hashes what
// decides the textures: device, type, size, HDR and colour space, so a change in any of them leads
// to a different pair.
ReflectionProbeRenderTargetPair* ReflectionProbes::AcquirePair(ReflectionProbe& probe)
{
    const bool hdr = probe.hdr && GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDefaultHDR];
    const int32_t colorSpace = GetActiveColorSpace();
    RenderTexture* target = FindLiveObject<RenderTexture>(probe.targetTexture, ClassType::RenderTexture);
    struct
    {
        uint64_t device;
        int32_t type, size;
        uint8_t hdr;
        int32_t colorSpace;
        uint8_t linearNotHDR;
    } keySource;
    // The whole struct is hashed, including the gaps after the two one-byte fields. Without the
    // clear, those bytes would be random and equal settings would give different keys.
    std::memset(&keySource, 0, sizeof(keySource));
    GfxDevice* device = GetGfxDevice();
    keySource.device = device != nullptr ? device->GetRenderCacheKey() : 0;
    keySource.type = probe.type;
    keySource.size = target != nullptr ? target->GetDataWidth() : probe.resolution;
    keySource.hdr = hdr ? 1 : 0;
    keySource.colorSpace = colorSpace;
    keySource.linearNotHDR = colorSpace == 1 && !hdr ? 1 : 0;
    uint64_t key[2] = {0, 0};
    SpookyHash128(&keySource, sizeof(keySource), &key[0], &key[1]);
    for (ReflectionProbeRenderTargetPair* pair : m_Pool)
        if (pair->free && pair->key[0] == key[0] && pair->key[1] == key[1])
        {
            // Claimed at once, so no other probe can draw into it while this refresh is spread
            // over several calls.
            pair->free = false;
            return pair;
        }
    ReflectionProbeRenderTargetPair* pair = new ReflectionProbeRenderTargetPair();
    pair->key[0] = key[0];
    pair->key[1] = key[1];
    const bool mips = GetGraphicsCaps().hasRenderTextureMipMaps;
    pair->textureA = CreateProbeTexture(probe, mips);
    pair->textureB = CreateProbeTexture(probe, mips);
    pair->ownsTextures = true;
    m_Pool.push_back(pair);
    return pair;
}

// Destroys the textures before deleting the pair that points to them. After an erase the next pair
// moves into index i, so i advances only over pairs still in use.
void ReflectionProbes::ReleaseFreePairs()
{
    for (size_t i = 0; i < m_Pool.size();)
    {
        ReflectionProbeRenderTargetPair* pair = m_Pool[i];
        if (!pair->free)
        {
            ++i;
            continue;
        }
        if (pair->ownsTextures)
        {
            if (pair->textureA != nullptr)
                DestroyObjectHighLevel(pair->textureA, true);
            if (pair->textureB != nullptr)
                DestroyObjectHighLevel(pair->textureB, true);
        }
        delete pair;
        m_Pool.erase(m_Pool.begin() + i);
    }
}

// Makes the camera on first need and remembers it by instance ID, so if it is destroyed the lookup
// fails and a new one is made. It stays disabled because it must draw only when RenderFaces asks.
Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = FindLiveObject<Camera>(m_Camera, ClassType::Camera))
        return camera;
    GameObject* go = CreateGameObjectWithComponentsAndFlags("Reflection Probes Camera", kReflectionProbeHideFlags, true, "Camera", nullptr);
    Camera* camera = go != nullptr ? static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera)) : nullptr;
    if (camera == nullptr)
        return nullptr;
    camera->SetHideFlags(kReflectionProbeHideFlags);
    camera->SetEnabled(false);
    camera->SetCameraType(kReflectionProbeCameraType);
    m_Camera = camera->GetInstanceID();
    return camera;
}

// Draws the masked faces, or a type 1 card, into textureA. False means no callback was run; those
// checks come before the rows and shadow distance are changed, so an early return has nothing to
// restore.
bool ReflectionProbes::RenderFaces(ReflectionProbe& probe, int faceMask)
{
    // Only the first step of a refresh acquires a pair. Later face steps reuse it, so all six
    // faces gather in one texture until Finish releases it.
    if (probe.pair == nullptr)
        probe.pair = AcquirePair(probe);
    Camera* camera = GetProbeCamera();
    RenderTexture* target = probe.pair != nullptr ? probe.pair->textureA : nullptr;
    if (camera == nullptr || target == nullptr)
        return false;
    const bool renderer = probe.type == 0 ? g_ReflectionProbeRenderer.renderCubeFaces != nullptr
                                          : probe.type == 1 && g_ReflectionProbeRenderer.renderCard != nullptr;
    if (!renderer)
        return false;

    RenderSettings* settings = GetRenderSettings();
    // With a single bounce, reflections must not appear inside reflections, so every type 0 row,
    // including this probe's own, shows the black cube during the render.
    const bool hideOthers = settings == nullptr || settings->m_ReflectionBounces == 1;
    if (hideOthers)
        for (ReflectionProbe* other : m_Probes)
            if (other->type == 0 && other->cullingIndex >= 0 && static_cast<size_t>(other->cullingIndex) < m_CullingData.probes.size())
            {
                m_CullingData.probes[other->cullingIndex].textureID = static_cast<int32_t>(BlackCubeID().m_ID);
                m_CullingData.probes[other->cullingIndex].decodeValues = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
            }

    QualitySettings* quality = GetQualitySettingsIfExists();
    // Shadow distance is a global quality setting, so the probe's value is borrowed for this
    // render and the saved one is put back below.
    const float savedShadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistance(probe.shadowDistance);
    {
        // The inner block ends the count as soon as the drawing is done, before the rows are
        // rebuilt.
        ProbeRenderingScope rendering;
        // Colour survives 8-bit channels and is made opaque.
        ColorRGBA32 background(probe.backgroundColor);
        background.a = 255;
        camera->SetClearFlags(static_cast<uint32_t>(probe.clearFlags));
        camera->SetBackgroundColor(background.ToColorRGBAf());
        camera->SetCullingMask(probe.cullingMask);
        camera->SetNear(probe.nearClip);
        camera->SetFar(probe.farClip);
        Transform* cameraTransform = camera->GetGameObject() != nullptr ? camera->GetGameObject()->QueryTransform() : nullptr;
        if (probe.type == 0)
        {
            camera->SetHDR(IsHDRRenderTextureFormat(target->GetColorFormat()));
            camera->SetOrthographic(false);
            camera->SetAspect(1.0f);
            if (cameraTransform != nullptr)
            {
                cameraTransform->SetPosition(ProbePosition(probe));
                // The cube is drawn from an unrotated camera, so the probe's own rotation is not
                // applied to it.
                cameraTransform->SetRotation(Quaternionf::Identity());
            }
            g_ReflectionProbeRenderer.renderCubeFaces(*camera, *target, faceMask);
        }
        else
        {
            const Vector3f scale = probe.transform != nullptr ? probe.transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
            // The 0.01 floor keeps the orthographic size above zero and the aspect division valid.
            // A scale of x 4 and y 2 gives size 2 and aspect 2; a y of 0 gives size 0.01.
            const float size = std::max(scale.y, 0.01f);
            if (cameraTransform != nullptr)
            {
                const Vector3f axis = probe.transform != nullptr ? probe.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                                                 : Vector3f(0.0f, 0.0f, 1.0f);
                cameraTransform->SetPosition(ProbePosition(probe) + axis * probe.nearClip);
                Quaternionf look;
                LookRotationToQuaternion(Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), look);
                cameraTransform->SetRotation(look);
            }
            camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(size);
            camera->SetAspect(std::max(scale.x, 0.01f) / size);
            g_ReflectionProbeRenderer.renderCard(*camera, *target);
        }
    }
    if (quality != nullptr)
        quality->SetShadowDistance(savedShadowDistance);
    // Rebuilding from the probes brings back the textures and decode values blacked out above.
    if (hideOthers)
        UpdateCullingData();
    return true;
}

// Filters a range of mips of textureA, with textureB as the second texture. It quietly does
// nothing without a pair, a callback or more than one mip, so the refresh goes on and Finish
// copies the picture unfiltered.
void ReflectionProbes::Convolve(ReflectionProbe& probe, int faceMask, int firstMip, int lastMip)
{
    ReflectionProbeRenderTargetPair* pair = probe.pair;
    if (pair == nullptr || pair->textureA == nullptr || pair->textureB == nullptr || g_ReflectionProbeRenderer.convolve == nullptr)
        return;
    if (pair->textureA->CountMipmaps() <= 1)
        return;
    g_ReflectionProbeRenderer.convolve(*pair->textureA, *pair->textureB, faceMask, firstMip, lastMip);
}

// Ends a refresh, whether or not there is a picture: it copies textureA out if possible, clears
// the flags that hold back new requests, updates the probe's row and releases the pair.
void ReflectionProbes::Finish(ReflectionProbe& probe)
{
    ReflectionProbeRenderTargetPair* pair = probe.pair;
    const bool drawn = pair != nullptr && pair->textureA != nullptr && g_ReflectionProbeRenderer.copy != nullptr;
    if (drawn)
    {
        if (Texture* target = FindLiveObject<Texture>(probe.targetTexture, ClassType::Texture))
        {
            g_ReflectionProbeRenderer.copy(*pair->textureA, *target);
            // Once the result lives in the target texture, the probe's own copy is redundant and
            // is destroyed. The pointer is cleared so that a later refresh without a target
            // creates a new one.
            if (probe.realtimeTexture != nullptr)
                DestroyObjectHighLevel(probe.realtimeTexture, true);
            probe.realtimeTexture = nullptr;
        }
        else
        {
            if (probe.realtimeTexture == nullptr)
                probe.realtimeTexture = CreateProbeTexture(probe, GetGraphicsCaps().hasRenderTextureMipMaps);
            if (probe.realtimeTexture != nullptr)
                g_ReflectionProbeRenderer.copy(*pair->textureA, *reinterpret_cast<Texture*>(probe.realtimeTexture));
        }
    }
    // Without a drawn picture the refresh ends, but the probe keeps the texture it had.
    probe.hasRealtimeTexture = probe.hasRealtimeTexture || (drawn && (probe.realtimeTexture != nullptr || probe.targetTexture != 0));
    probe.refreshInProgress = false;
    probe.renderPending = false;
    probe.lastRenderFrame = CurrentFrame();
    // Writes the new texture ID into the row now, so cameras that copy the data before the next
    // rebuild already see it.
    FillRow(probe, probe.cullingIndex);
    // The pair's textures stay alive in the pool, ready for the next refresh with the same key.
    // The probe must let go of it here, since another probe may claim it next.
    if (pair != nullptr)
        pair->free = true;
    probe.pair = nullptr;
}
