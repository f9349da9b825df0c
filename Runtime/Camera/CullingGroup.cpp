/*
 * Tests bounding spheres against a camera's planes and against distances from a reference point,
 * and reports the spheres whose result changed. Each sphere has one state byte: bit 7 for visible,
 * the low seven bits for its distance band. Registered groups sit in one global list; for a
 * camera, evaluation snapshots them all, lays their spheres end to end as one index range, splits
 * it over jobs and waits. Dispatch then compares states with the previous ones for the groups
 * targeting that camera and hands the differences to the installed sender. Evaluation has to come
 * first, since dispatch only compares what it left behind.
 */
#include "Runtime/Camera/CullingGroup.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using CullingGroupList = dynamic_array<CullingGroup*>;
// Holds plain pointers and owns none of the groups, so a group has to leave the list before its
// memory goes away. Null until the first registration and again after clean-up.
CullingGroupList* g_CullingGroups = nullptr;
CullingGroupEventSender g_CullingGroupEventSender = nullptr;
// Declared ahead because the static initialiser below takes its address.
void UpdateCullingGroupsForCamera(Camera& camera, const Plane* planes, int planeCount);
// Camera culling evaluates the groups once this library is linked.
const bool kCullingGroupUpdateInstalled = (SetCullingGroupCameraUpdate(&UpdateCullingGroupsForCamera), true);

// The largest band equals the number of thresholds, so 127 is the most that fits in the seven bits
// under the visible bit (0x7F).
constexpr int kCullingGroupMaxBands = 127;

CullingGroupList& CullingGroupListOrCreate()
{
    if (g_CullingGroups == nullptr)
        g_CullingGroups = ONDREL_NEW(CullingGroupList, kMemCulling)(kMemDynamicArray);
    return *g_CullingGroups;
}
} // namespace

// Does not join the global list; a group is evaluated only after CullingGroupRegister adds it.
CullingGroup::CullingGroup()
    : m_States(kMemCulling), m_PreviousStates(kMemCulling), m_ReferencePoint(0.0f, 0.0f, 0.0f), m_BandThresholds(kMemCulling)
{
}

CullingGroup::~CullingGroup()
{
    // Also runs after an explicit destroy; by then m_ListIndex is -1, so the unregistering step
    // returns at once.
    CullingGroupDestroy(this);
}

void CullingGroup::SetSphereCount(int count)
{
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    // Entries added to both arrays get 0 (band 0, not visible), so a new sphere compares as
    // unchanged until an evaluation gives it another state.
    m_States.resize_initialized(size, 0);
    m_PreviousStates.resize_initialized(size, 0);
    m_SphereCount = static_cast<int>(size);
}

// Keeps the caller's pointer without copying: the array must stay alive and in place while it is
// set. `arrayLength` counts spheres, not floats; each takes four floats, centre x, y, z and
// radius.
void CullingGroup::SetSpheres(const float* spheres, int arrayLength)
{
    m_Spheres = arrayLength > 0 ? spheres : nullptr;
    m_SphereArrayLength = m_Spheres != nullptr ? arrayLength : 0;
}

int CullingGroup::GetEvaluatedSphereCount() const
{
    // The count and the array are set separately and may disagree; the smaller one keeps
    // evaluation inside both the states and the sphere array.
    return std::min(m_SphereCount, m_SphereArrayLength);
}

Vector3f CullingGroup::GetReferencePosition() const
{
    // The transform is kept as an instance ID and looked up on each call, so when the lookup gives
    // nothing, or an object of another type, the fixed point is used instead of a stale pointer.
    if (m_ReferenceTransform != 0)
    {
        Object* object = Object::IDToPointer(m_ReferenceTransform);
        if (object != nullptr && object->IsDerivedFrom(&ClassType::Transform))
            return static_cast<Transform*>(object)->GetPosition();
    }
    return m_ReferencePoint;
}

void CullingGroup::SetBandThresholds(const float* thresholds, int count)
{
    // Null thresholds count as none and those past the limit are dropped. The values are compared
    // with squared distances, so a band ending 10 units away needs 100.
    const int n = thresholds != nullptr ? std::clamp(count, 0, kCullingGroupMaxBands) : 0;
    m_BandThresholds.assign(thresholds, thresholds + n);
}

// Adds or removes a group in constant time through the index it stores; -1 means not registered.
// Adding twice or removing twice does nothing.
void CullingGroupRegister(CullingGroup* group, bool add)
{
    if (group == nullptr)
        return;
    if (add)
    {
        if (group->m_ListIndex != -1)
            return;
        CullingGroupList& list = CullingGroupListOrCreate();
        group->m_ListIndex = static_cast<int>(list.size());
        list.push_back(group);
        return;
    }
    if (group->m_ListIndex == -1 || g_CullingGroups == nullptr)
        return;
    CullingGroupList& list = *g_CullingGroups;
    // The last group fills the gap, so list order is not kept: removing A from A, B, C gives C, B,
    // with C's index becoming 0.
    const size_t index = static_cast<size_t>(group->m_ListIndex);
    CullingGroup* last = list.back();
    list[index] = last;
    last->m_ListIndex = static_cast<int>(index);
    list.pop_back();
    // Must follow the index update above: when the group is itself the last one, that update has
    // just written its old index back.
    group->m_ListIndex = -1;
}

// Empties the group without freeing the object itself. It leaves the list first, so no later
// evaluation picks up the arrays released here.
void CullingGroupDestroy(CullingGroup* group)
{
    if (group == nullptr)
        return;
    CullingGroupRegister(group, false);
    group->m_ManagedObject.Release();
    group->m_StateChangedCallback.Release();
    group->m_States.clear_and_free();
    group->m_PreviousStates.clear_and_free();
    group->m_SphereCount = 0;
    group->m_Spheres = nullptr;
    group->m_SphereArrayLength = 0;
    group->m_BandThresholds.clear_and_free();
}

size_t GetRegisteredCullingGroupCount()
{
    return g_CullingGroups != nullptr ? g_CullingGroups->size() : 0;
}

CullingGroup* GetRegisteredCullingGroup(size_t index)
{
    return g_CullingGroups != nullptr && index < g_CullingGroups->size() ? (*g_CullingGroups)[index] : nullptr;
}

void CleanupCullingGroups()
{
    if (g_CullingGroups == nullptr)
        return;
    // Groups can outlive the list. With the index back at -1 their destruction skips it, and they
    // can be registered again into a new one.
    for (CullingGroup* group : *g_CullingGroups)
        group->m_ListIndex = -1;
    ONDREL_DELETE(g_CullingGroups, kMemCulling);
    g_CullingGroups = nullptr;
}

// ---- evaluation ----

namespace
{
// What the jobs need of one group, copied out beforehand so that they read no CullingGroup or
// Transform. `states` points into the group's own array, where the jobs write.
struct CullingGroupJobGroup
{
    int mode;
    const float* spheres;
    uint8_t* states;
    // A running sum: groups of 10, 0 and 5 spheres start at 0, 10 and 10.
    int first; // index of the group's first sphere among all evaluated spheres
    int count;
    Vector3f reference;
    const float* thresholds;
    int bandCount;
    bool keepVisibleBeyondLastBand;
};

// Shared by all jobs of one evaluation and only read by them; it lives on the stack of
// EvaluateCullingGroups, which waits for them.
struct CullingGroupJobData
{
    dynamic_array<CullingGroupJobGroup> groups{kMemTempJobAlloc};
    Plane planes[kMaxCullingGroupPlanes];
    int planeCount = 0;
    int total = 0;
    int perJob = 0;
};

// The planes of a job in locals: states are bytes, and a byte store may alias anything the
// compiler would otherwise have to read again after each one.
struct CullingGroupPlaneSet
{
    float nx[kMaxCullingGroupPlanes], ny[kMaxCullingGroupPlanes], nz[kMaxCullingGroupPlanes], d[kMaxCullingGroupPlanes];
#if defined(__SSE2__)
    // Each plane's values repeated in four lanes, made once a job.
    struct Lanes
    {
        __m128 nx, ny, nz, d;
    } lanes[kMaxCullingGroupPlanes];
#endif
    int count;
};

// Whether one sphere is inside every plane (outside when centre . n + d < -radius for some plane).
// The same operations in the same order as the four-wide form below, so both agree to the bit.
bool CullingGroupSphereInside(const CullingGroupPlaneSet& planes, const float* s)
{
    // Normals point inwards and the test is strict, so a sphere just touching a plane from outside
    // still counts as inside. For the plane x >= 0, a centre at x = -2 is inside with radius 3 (-2
    // < -3 is false) and outside with radius 1. Without planes every sphere is inside.
    bool outside = false;
    for (int p = 0; p < planes.count; ++p)
        outside |= ((s[0] * planes.nx[p] + s[1] * planes.ny[p]) + s[2] * planes.nz[p]) + planes.d[p] < -s[3];
    return !outside;
}

// The number of thresholds |centre - reference|^2 - radius^2 exceeds.
uint8_t CullingGroupSphereBand(const float* s, const Vector3f& reference, const float* thresholds, int bandCount)
{
    const float dx = s[0] - reference.x, dy = s[1] - reference.y, dz = s[2] - reference.z;
    // A centre 10 away with radius 2 gives 100 - 4 = 96; with thresholds 25 and 100 only the first
    // is exceeded, so the band is 1. Counting the exceeded thresholds means their order does not
    // matter.
    const float value = ((dx * dx + dy * dy) + dz * dz) - s[3] * s[3];
    int band = 0;
    for (int t = 0; t < bandCount; ++t)
        band += value > thresholds[t] ? 1 : 0;
    return static_cast<uint8_t>(band);
}

#if defined(__SSE2__)
// Four spheres (16 floats) turned into lanes: x, y, z and radius of each.
struct CullingGroupSphereLanes
{
    __m128 x, y, z, r;
};

CullingGroupSphereLanes LoadCullingGroupSpheres(const float* s)
{
    // Unaligned loads, since the sphere array comes from the caller and may start at any float.
    __m128 a = _mm_loadu_ps(s), b = _mm_loadu_ps(s + 4), c = _mm_loadu_ps(s + 8), d = _mm_loadu_ps(s + 12);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return {a, b, c, d};
}

// All bits set in the lanes of the spheres inside every plane. Neighbouring spheres tend to lie
// on the same side of the view: once all four are outside a pair of planes, the rest are skipped.
__m128 CullingGroupInsideLanes(const CullingGroupPlaneSet& planes, const CullingGroupSphereLanes& s)
{
    // Flipping the sign bit negates all four radii.
    const __m128 minusRadius = _mm_xor_ps(s.r, _mm_set1_ps(-0.0f));
    __m128 outside = _mm_setzero_ps();
    for (int p = 0; p < planes.count; ++p)
    {
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s.x, planes.lanes[p].nx), _mm_mul_ps(s.y, planes.lanes[p].ny)),
            _mm_mul_ps(s.z, planes.lanes[p].nz));
        outside = _mm_or_ps(outside, _mm_cmplt_ps(_mm_add_ps(dot, planes.lanes[p].d), minusRadius));
        // Leaving early cannot change the answer: further planes only add outside bits, and all
        // four are already set. Testing after every second plane keeps the check itself cheap.
        if ((p & 1) != 0 && _mm_movemask_ps(outside) == 0xF)
            break;
    }
    return _mm_andnot_ps(outside, _mm_castsi128_ps(_mm_set1_epi32(-1)));
}

__m128i CullingGroupBandLanes(const CullingGroupSphereLanes& s, const Vector3f& reference, const __m128* thresholds, int bandCount)
{
    const __m128 dx = _mm_sub_ps(s.x, _mm_set1_ps(reference.x));
    const __m128 dy = _mm_sub_ps(s.y, _mm_set1_ps(reference.y));
    const __m128 dz = _mm_sub_ps(s.z, _mm_set1_ps(reference.z));
    const __m128 value = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)), _mm_mul_ps(s.r, s.r));
    __m128i band = _mm_setzero_si128();
    // A true comparison fills the lane with ones, which is -1 as an integer, so subtracting it
    // adds one to the band.
    for (int t = 0; t < bandCount; ++t)
        band = _mm_sub_epi32(band, _mm_castps_si128(_mm_cmpgt_ps(value, thresholds[t])));
    return band;
}

// The low byte of each lane, stored as four bytes.
void StoreCullingGroupStates(uint8_t* states, __m128i lanes)
{
    // Both packs saturate, but a lane holds at most 127 + 128 = 255, which passes through each of
    // them unchanged.
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(states, &bytes, 4);
}
#endif

// Visibility alone: bit 7 from the planes, the band bits kept.
void CullingGroupVisibility(const CullingGroupPlaneSet& planes, const float* spheres, uint8_t* states, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        // Bit k of the mask belongs to sphere i + k.
        const int inside = _mm_movemask_ps(CullingGroupInsideLanes(planes, LoadCullingGroupSpheres(spheres + 4 * i)));
        for (int k = 0; k < 4; ++k)
            states[i + k] = static_cast<uint8_t>((states[i + k] & ~CullingGroup::kVisibleBit) | ((inside >> k) & 1 ? CullingGroup::kVisibleBit : 0));
    }
#endif
    // The last one to three spheres, or all of them in a build without SSE2.
    for (; i < count; ++i)
    {
        const bool inside = CullingGroupSphereInside(planes, spheres + 4 * i);
        states[i] = static_cast<uint8_t>((states[i] & ~CullingGroup::kVisibleBit) | (inside ? CullingGroup::kVisibleBit : 0));
    }
}

// Distance bands, four spheres at a time (the remainder the same way), each state becoming its
// band; with `visibility` bit 7 is then set for the spheres inside the planes.
void CullingGroupDistance(const CullingGroupJobGroup& group, const CullingGroupPlaneSet& planes, bool visibility, const float* spheres,
    uint8_t* states, int count)
{
    const Vector3f reference = group.reference;
    const float* thresholds = group.thresholds;
    const int bandCount = group.bandCount;
    int i = 0;
#if defined(__SSE2__)
    const __m128i visibleBit = _mm_set1_epi32(CullingGroup::kVisibleBit);
    // Sized by the limit that SetBandThresholds enforces; raising the band count elsewhere would
    // overrun this array.
    __m128 thresholdLanes[kCullingGroupMaxBands];
    for (int t = 0; t < bandCount; ++t)
        thresholdLanes[t] = _mm_set1_ps(thresholds[t]);
    for (; i + 4 <= count; i += 4)
    {
        const CullingGroupSphereLanes lanes = LoadCullingGroupSpheres(spheres + 4 * i);
        __m128i state = CullingGroupBandLanes(lanes, reference, thresholdLanes, bandCount);
        if (visibility)
            state = _mm_or_si128(state, _mm_and_si128(_mm_castps_si128(CullingGroupInsideLanes(planes, lanes)), visibleBit));
        StoreCullingGroupStates(states + i, state);
    }
#endif
    for (; i < count; ++i)
    {
        const float* s = spheres + 4 * i;
        const uint8_t band = CullingGroupSphereBand(s, reference, thresholds, bandCount);
        states[i] = visibility && CullingGroupSphereInside(planes, s) ? static_cast<uint8_t>(band | CullingGroup::kVisibleBit) : band;
    }
}

// `start` counts from the group's own first sphere, not from the start of the combined range.
void CullingGroupEvaluateRange(const CullingGroupPlaneSet& planes, const CullingGroupJobGroup& group, int start, int count)
{
    const float* spheres = group.spheres + 4 * start;
    uint8_t* states = group.states + start;
    switch (group.mode)
    {
    case kCullingGroupNone:
        // Neither targeted nor banded: the visible bit is cleared and the band bits stay as they
        // were.
        for (int i = 0; i < count; ++i)
            states[i] = static_cast<uint8_t>(states[i] & ~CullingGroup::kVisibleBit);
        break;
    case kCullingGroupVisibility:
        CullingGroupVisibility(planes, spheres, states, count);
        break;
    // Overwrites the whole byte, so a banded group that does not target this camera also loses its
    // visible bit.
    case kCullingGroupDistance:
        CullingGroupDistance(group, planes, false, spheres, states, count);
        break;
    default:
        CullingGroupDistance(group, planes, true, spheres, states, count);
        break;
    }
    if (!group.keepVisibleBeyondLastBand)
    {
        const int bandCount = group.bandCount;
        // With three thresholds the bands run from 0 to 3, and a sphere in band 3, past the last
        // threshold, is marked not visible while keeping its band.
        for (int i = 0; i < count; ++i)
            if ((states[i] & 0x7F) >= bandCount)
                states[i] = static_cast<uint8_t>(states[i] & ~CullingGroup::kVisibleBit);
    }
}

// Evaluates one slice of the combined range, which may start in the middle of a group and span
// several. Slices do not overlap, so jobs write separate state bytes and need no lock. The binary
// search relies on groups being stored in order of `first`.
void CullingGroupJob(void* userData, unsigned index)
{
    const CullingGroupJobData& data = *static_cast<const CullingGroupJobData*>(userData);
    CullingGroupPlaneSet planes;
    planes.count = data.planeCount;
    for (int p = 0; p < data.planeCount; ++p)
    {
        planes.nx[p] = data.planes[p].m_Normal.x;
        planes.ny[p] = data.planes[p].m_Normal.y;
        planes.nz[p] = data.planes[p].m_Normal.z;
        planes.d[p] = data.planes[p].m_Distance;
#if defined(__SSE2__)
        planes.lanes[p] = {_mm_set1_ps(planes.nx[p]), _mm_set1_ps(planes.ny[p]), _mm_set1_ps(planes.nz[p]), _mm_set1_ps(planes.d[p])};
#endif
    }
    int begin = static_cast<int>(index) * data.perJob;
    const int end = std::min(begin + data.perJob, data.total);
    // The first group whose spheres reach past `begin`.
    const CullingGroupJobGroup* group = std::upper_bound(data.groups.begin(), data.groups.end(), begin,
        [](int value, const CullingGroupJobGroup& g) { return value < g.first + g.count; });
    for (; begin < end && group != data.groups.end(); ++group)
    {
        // An empty group shares its start with the next one and has no spheres to evaluate.
        if (group->count == 0)
            continue;
        const int local = begin - group->first;
        const int count = std::min(end, group->first + group->count) - begin;
        CullingGroupEvaluateRange(planes, *group, local, count);
        begin += count;
    }
}

struct CullingGroupEventRecord
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEventRecord) == 8, "managed code reads 8-byte records");

// Collects the changed spheres of a group and sends them. Called first for those now visible, then
// for the rest: a sphere skipped in the first batch keeps its old previous state, so the second
// still sees it as changed, while those already sent now compare equal.
void SendCullingGroupBatch(CullingGroup& group, bool visibleBatch, dynamic_array<CullingGroupEventRecord>& events)
{
    events.clear();
    dynamic_array<uint8_t>& states = group.GetStates();
    dynamic_array<uint8_t>& previous = group.GetPreviousStates();
    // Read afresh for each batch, as the sender may have resized the group in between.
    const int count = std::min<int>(group.GetSphereCount(), static_cast<int>(states.size()));
    for (int i = 0; i < count; ++i)
    {
        const uint8_t current = states[i];
        if (current == previous[i])
            continue;
        if (visibleBatch && (current & CullingGroup::kVisibleBit) == 0)
            continue;
        events.push_back(CullingGroupEventRecord{i, previous[i], current, {0, 0}});
        // Written after the record has taken the old value and before the sender runs. It happens
        // even with no sender installed, so changes met then are not reported later.
        previous[i] = current;
    }
    // Called for an empty batch too. The records are valid only during the call, because the next
    // batch reuses the array.
    if (g_CullingGroupEventSender != nullptr)
        g_CullingGroupEventSender(group, events.data(), static_cast<int>(events.size()));
}
} // namespace

CullingGroupMode GetCullingGroupMode(const CullingGroup& group, int32_t cameraInstanceID)
{
    // Camera ID 0 stands for no camera, so a group without a target never matches it.
    const bool target = cameraInstanceID != 0 && group.GetTargetCamera() == cameraInstanceID;
    const bool bands = !group.GetBandThresholds().empty();
    return static_cast<CullingGroupMode>((target ? kCullingGroupVisibility : 0) | (bands ? kCullingGroupDistance : 0));
}

void EvaluateCullingGroups(int32_t cameraInstanceID, const Plane* planes, int planeCount)
{
    // Also guarantees that the list exists for the loop below.
    if (GetRegisteredCullingGroupCount() == 0)
        return;
    CullingGroupJobData data;
    // A null plane array gives zero planes, and then every sphere of a targeting group passes the
    // plane test.
    data.planeCount = planes != nullptr ? std::clamp(planeCount, 0, kMaxCullingGroupPlanes) : 0;
    std::copy(planes, planes + data.planeCount, data.planes);
    data.groups.reserve(GetRegisteredCullingGroupCount());
    for (CullingGroup* group : *g_CullingGroups)
    {
        CullingGroupJobGroup entry;
        entry.mode = GetCullingGroupMode(*group, cameraInstanceID);
        entry.spheres = group->GetSpheres();
        entry.states = group->GetStates().data();
        entry.first = data.total;
        entry.count = std::max(0, std::min(group->GetEvaluatedSphereCount(), static_cast<int>(group->GetStates().size())));
        // Resolved here, before the jobs start, and only for groups with bands, because no other
        // mode reads it.
        entry.reference = (entry.mode & kCullingGroupDistance) != 0 ? group->GetReferencePosition() : Vector3f(0.0f, 0.0f, 0.0f);
        entry.thresholds = group->GetBandThresholds().data();
        entry.bandCount = static_cast<int>(group->GetBandThresholds().size());
        entry.keepVisibleBeyondLastBand = group->GetKeepVisibleBeyondLastBand();
        data.total += entry.count;
        data.groups.push_back(entry);
    }
    // Besides saving work, this keeps `perJob` above zero for the division below.
    if (data.total == 0)
        return;
    const int jobs = std::max(1, CalculateJobCount(data.total, kCullingGroupMinSpheresPerJob));
    data.perJob = (data.total + jobs - 1) / jobs;
    // Rounding `perJob` up can leave fewer jobs than planned: 9 spheres over 4 jobs give 3 each,
    // so 3 jobs cover them and a fourth would start past the end.
    const int jobCount = (data.total + data.perJob - 1) / data.perJob;
    JobFence fence;
    ScheduleJobForEach(fence, &CullingGroupJob, &data, jobCount);
    // The jobs read `data` from this stack frame and write into the groups' arrays, so returning
    // earlier would leave them with dead memory.
    SyncFence(fence);
}

// Returns the sender it replaces, so a caller can put that one back later.
CullingGroupEventSender SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    return std::exchange(g_CullingGroupEventSender, sender);
}

void DispatchCullingGroupEvents(int32_t cameraInstanceID)
{
    if (GetRegisteredCullingGroupCount() == 0 || cameraInstanceID == 0)
        return;
    dynamic_array<CullingGroupEventRecord> events(kMemTempAlloc);
    // A sender may dispose groups: walk a copy and skip the ones no longer registered.
    dynamic_array<CullingGroup*> groups(*g_CullingGroups, kMemTempAlloc);
    auto stillRegistered = [](CullingGroup* group) {
        // Compares pointers without touching the group, which may already be gone, and allows for
        // the whole list having been deleted by a sender.
        return g_CullingGroups != nullptr && std::find(g_CullingGroups->begin(), g_CullingGroups->end(), group) != g_CullingGroups->end();
    };
    for (CullingGroup* group : groups)
    {
        // The registration test has to come first: only then may the group be read.
        if (!stillRegistered(group) || group->GetTargetCamera() != cameraInstanceID)
            continue;
        SendCullingGroupBatch(*group, true, events);
        // Asked again because the sender of the first batch may have disposed this very group.
        if (stillRegistered(group))
            SendCullingGroupBatch(*group, false, events);
    }
}

namespace
{
void UpdateCullingGroupsForCamera(Camera& camera, const Plane* planes, int planeCount)
{
    UpdateCullingGroups(camera, planes, planeCount);
}
} // namespace

// Every registered group is evaluated for the camera, but events go out only for those that target
// it.
void UpdateCullingGroups(Camera& camera, const Plane* planes, int planeCount)
{
    EvaluateCullingGroups(camera.GetInstanceID(), planes, planeCount);
    DispatchCullingGroupEvents(camera.GetInstanceID());
}
