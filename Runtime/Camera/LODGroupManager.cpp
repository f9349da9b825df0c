/*
 * Keeps one world-space record per LOD group and picks, per camera, which levels each group shows.
 * Each level's screen-height limit is turned into a distance once, when the record is filled, so
 * that a selection compares one scaled camera distance with stored numbers. UpdateTransforms
 * should run before CalculateLODData, which otherwise works from old reference points and sizes.
 * Records, selection entries and each camera's masks and fades share one index, where 0 means no
 * group. The previous mask and fade of a camera are the whole state of an animated cross-fade, so
 * Select both reads and overwrites them.
 */
#include "Runtime/Camera/LODGroupManager.h"

#include <bit>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

namespace LODGroupManagerDetail
{
// A relative height at or below zero (or not a number) selects as this one.
constexpr float kMinimumRelativeHeight = 1e-6f;
// A world size at or below this disables fading.
constexpr float kDegenerateSize = 1e-6f;
// A narrower fade width leaves the level's tag at 0, which is a hard switch.
constexpr float kMinimumFadeWidth = 1e-5f;
// Two selections of one camera closer than this share their result.
constexpr double kReselectInterval = 0.001;
// The last level that may fade towards culled.
constexpr int kLastFadingLevel = 7;

// Deleted by DestroyProcessManager, whichever manager it points to by then.
LODGroupManager* g_Manager = nullptr;

// Fade widths and tag patterns share one uint32_t per level. A width is stored as its float bits
// with the sign bit clear, while the tag patterns all have it set, so the two cannot be confused.
uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}
float BitsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
// The percentage pattern is not animated: it depends on distance alone and needs no earlier state.
bool IsAnimatedTag(uint32_t tag)
{
    return tag == kLODFadeAnimated || tag == kLODFadeAnimatedFromPrevious;
}

// The result is always positive, so callers may divide by it: a level of height 0 in a group of
// size 1 ends at distance 1 / 1e-6, about a million units. `level` must be a valid index into the
// group's levels.
float RelativeHeight(const LODGroup& group, int level)
{
    const float h = group.levels[level].relativeHeight;
    return h > kMinimumRelativeHeight ? h : kMinimumRelativeHeight;
}

// The sign is dropped because a mirrored scale does not shrink a group: (-3, 1, 2) gives 3.
float MaxAbsComponent(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

// Goes through g_Manager on each call, so the setting reaches whichever manager is installed at
// that moment, and is dropped when there is none.
void SetLODBiasTarget(float bias)
{
    if (g_Manager != nullptr)
        g_Manager->SetLODBias(bias);
}
void SetMaximumLODLevelTarget(int level)
{
    if (g_Manager != nullptr)
        g_Manager->SetMaximumLODLevel(level);
}

void CreateProcessManager(void*)
{
    // A manager installed earlier is kept, and the quality settings are then left as they are.
    if (g_Manager != nullptr)
        return;
    g_Manager = ONDREL_NEW(LODGroupManager, kMemRenderer)();
    ConnectLODGroupManagerToQualitySettings();
}
void DestroyProcessManager(void*)
{
    // The targets are read by swapping in an empty set; the second call puts back what should
    // stay. Only callbacks that are still this file's own are cleared, so targets set by others
    // survive.
    QualitySettingsTargets targets = SetQualitySettingsTargets(QualitySettingsTargets());
    if (targets.setLODBias == &SetLODBiasTarget)
        targets.setLODBias = nullptr;
    if (targets.setMaximumLODLevel == &SetMaximumLODLevelTarget)
        targets.setMaximumLODLevel = nullptr;
    SetQualitySettingsTargets(targets);
    // This deletes the installed manager, even one that came in through SetLODGroupManager. A
    // caller who owns such a manager has to put the previous one back before the clean-up.
    if (g_Manager != nullptr)
        ONDREL_DELETE(g_Manager, kMemRenderer);
    g_Manager = nullptr;
}
RegisterRuntimeInitializeAndCleanup s_LODGroupManagerRegistration(&CreateProcessManager, &DestroyProcessManager);
} // namespace LODGroupManagerDetail

void ConnectLODGroupManagerToQualitySettings()
{
    using namespace LODGroupManagerDetail;
    // Swapping in an empty set returns the current targets, so the other callbacks can be handed
    // back unchanged below.
    QualitySettingsTargets targets = SetQualitySettingsTargets(QualitySettingsTargets());
    targets.setLODBias = &SetLODBiasTarget;
    targets.setMaximumLODLevel = &SetMaximumLODLevelTarget;
    SetQualitySettingsTargets(targets);
}

LODGroupManager* GetLODGroupManager()
{
    return LODGroupManagerDetail::g_Manager;
}

LODGroupManager* SetLODGroupManager(LODGroupManager* manager)
{
    LODGroupManager* previous = LODGroupManagerDetail::g_Manager;
    // Ownership is not touched: the previous manager is neither deleted nor disconnected from its
    // groups, and the caller receives it.
    LODGroupManagerDetail::g_Manager = manager;
    return previous;
}

LODGroupManager::LODGroupManager()
{
    // The transform systems are registered with the first group that has a transform, on the
    // dispatch in use then: the process-wide manager is made before any scene exists.
    m_Records.resize_initialized(1); // element 0 is reserved and zero
    // Both arrays start with the reserved element and grow together in AddGroup, so one index
    // serves both.
    m_SelectionEntries.resize_initialized(1);
}

void LODGroupManager::EnsureSystems()
{
    // Registration happens once per manager. While no dispatch exists the pointer stays null and
    // the next call tries again.
    if (m_Dispatch != nullptr)
        return;
    m_Dispatch = GetTransformChangeDispatch();
    if (TransformChangeDispatch* dispatch = m_Dispatch)
    {
        // Unqueued: the manager reads and clears its bits on the groups' own transforms.
        m_PositionRotationSystem = dispatch->RegisterSystem("kSystemLODGroupPositionRotation",
            TransformChangeDispatch::kTranslationChange | TransformChangeDispatch::kRotationChange);
        m_ScaleSystem = dispatch->RegisterSystem("kSystemLODGroupScale", TransformChangeDispatch::kScaleChange);
        if (m_PositionRotationSystem >= 0)
            dispatch->SetSystemUnqueued(m_PositionRotationSystem);
        if (m_ScaleSystem >= 0)
            dispatch->SetSystemUnqueued(m_ScaleSystem);
    }
}

LODGroupManager::~LODGroupManager()
{
    for (LODCameraData* data : m_CameraData)
        ONDREL_DELETE(data, kMemRenderer);
    m_CameraData.clear();
    // Groups belong to their owners and may outlive the manager. With the index at 0, a later
    // RemoveGroup on another manager does nothing instead of hitting a foreign slot.
    for (LODGroupRecord& record : m_Records)
        if (record.group != nullptr)
            record.group->groupIndex = 0;
    // The stored pointer is compared before it is used, since the dispatch may have been replaced
    // since registration. System numbers have a meaning only on the dispatch that gave them out.
    if (TransformChangeDispatch* dispatch = m_Dispatch; dispatch != nullptr && dispatch == GetTransformChangeDispatch())
    {
        if (m_PositionRotationSystem >= 0)
            dispatch->UnregisterSystem(m_PositionRotationSystem);
        if (m_ScaleSystem >= 0)
            dispatch->UnregisterSystem(m_ScaleSystem);
    }
}

double LODGroupManager::Now() const
{
    return m_TimeSource != nullptr ? m_TimeSource() : GetTimeSinceStartup();
}

void LODGroupManager::SetLODBias(float bias)
{
    // A NaN here would make each scaled distance NaN, and no group would find a level.
    m_LODBias = std::isnan(bias) ? 1.0f : bias;
}

// Switches the two systems' interest in the group's transform on or off. It quietly does nothing
// without a transform, a hierarchy or the dispatch the systems were registered on;
// UpdateTransforms takes the interest up later if it is absent.
void LODGroupManager::TrackTransform(LODGroup& group, bool interested)
{
    EnsureSystems();
    TransformChangeDispatch* dispatch = m_Dispatch;
    if (dispatch == nullptr || dispatch != GetTransformChangeDispatch() || group.transform == nullptr)
        return;
    const TransformAccess access = group.transform->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    for (int system : {m_PositionRotationSystem, m_ScaleSystem})
        if (system >= 0)
        {
            dispatch->SetSystemInterested(*access.hierarchy, access.index, system, interested);
            // Pending change bits are dropped as well, because the callers refill or clear the
            // record straight afterwards. Left set, they would cause a second refresh for a change
            // already taken in.
            access.hierarchy->changedSystems[access.index] &= ~(uint64_t(1) << system);
        }
}

// The record keeps a pointer to the group, and UpdateTransforms follows it, so the group must stay
// at its address until RemoveGroup.
uint32_t LODGroupManager::AddGroup(LODGroup& group)
{
    // Adding a group twice only refreshes its record. The pointer is compared too, because an
    // index alone could belong to another group or another manager.
    if (group.groupIndex != 0 && group.groupIndex < m_Records.size() && m_Records[group.groupIndex].group == &group)
    {
        UpdateGroup(group);
        return group.groupIndex;
    }
    uint32_t index = 0;
    // The search starts at 1, so a result of 0 can stand for "no free slot".
    for (uint32_t i = 1; i < m_Records.size(); ++i)
        if (m_Records[i].group == nullptr)
        {
            index = i;
            break;
        }
    if (index == 0)
    {
        index = static_cast<uint32_t>(m_Records.size());
        m_Records.push_back(LODGroupRecord());
        m_SelectionEntries.push_back(LODSelectionEntry());
    }
    // UpdateGroup finds the record through this index, so it has to be set first. That call also
    // stores the group pointer, which marks the slot as taken.
    group.groupIndex = index;
    TrackTransform(group, true);
    UpdateGroup(group);
    return index;
}

void LODGroupManager::RemoveGroup(LODGroup& group)
{
    const uint32_t index = group.groupIndex;
    if (index == 0 || index >= m_Records.size() || m_Records[index].group != &group)
        return;
    // Has to come before the record and index are cleared only in the sense that the transform is
    // still known here; a group without one is skipped.
    TrackTransform(group, false);
    m_Records[index] = LODGroupRecord();
    m_SelectionEntries[index] = LODSelectionEntry();
    group.groupIndex = 0;
    // A camera must not keep showing the freed slot's levels for a later group.
    for (LODCameraData* data : m_CameraData)
        if (index < data->masks.size())
        {
            data->masks[index] = 0;
            data->fades[index] = 0.0f;
        }
}

void LODGroupManager::UpdateGroup(LODGroup& group)
{
    const uint32_t index = group.groupIndex;
    if (index == 0 || index >= m_Records.size())
        return;
    Vector3f point = group.referencePoint;
    float size = group.size;
    if (group.transform != nullptr)
    {
        point = group.transform->TransformPoint(group.referencePoint);
        // The largest axis decides: a group of size 2 scaled by (1, 3, 1) counts as 6 units.
        size = group.size * LODGroupManagerDetail::MaxAbsComponent(group.transform->GetLossyScale());
    }
    UpdateGroupParameters(index, group, point, size);
}

// The mask is written to the record, where it survives refills, and to the selection entry, which
// Select reads. A mask of 0 returns the group to normal selection.
void LODGroupManager::SetForcedMask(uint32_t index, uint8_t mask)
{
    if (index != 0 && index < m_Records.size())
    {
        m_Records[index].forcedMask = mask;
        m_SelectionEntries[index].forcedMask = mask;
    }
}

// Must follow each change to the copied fields, or cameras go on selecting by the old values.
void LODGroupManager::RefreshSelectionEntry(uint32_t index)
{
    const LODGroupRecord& record = m_Records[index];
    LODSelectionEntry& entry = m_SelectionEntries[index];
    entry.worldReferencePoint = record.worldReferencePoint;
    entry.cullDistance = record.cullDistance;
    entry.levelCount = static_cast<uint8_t>(record.levelCount);
    entry.forcedMask = record.forcedMask;
    const uint32_t n = record.levelCount;
    // The test for n > 0 comes first because n - 1 would wrap around for an empty group. The limit
    // of seven levels leaves bit n free in the 8-bit mask for the empty level past the last.
    entry.fadesToCulled = n > 0 && n <= LODGroupManagerDetail::kLastFadingLevel && LODGroupManagerDetail::IsAnimatedTag(record.fadeTags[n - 1]) ? 1 : 0;
}

void LODGroupManager::UpdateGroupParameters(uint32_t index, LODGroup& group, const Vector3f& p, float s)
{
    using namespace LODGroupManagerDetail;
    if (index == 0 || index >= m_Records.size())
        return;
    LODGroupRecord& record = m_Records[index];
    // The forced mask is the one field not derived from the group, so it is carried over the reset
    // that clears old distances and tags.
    const uint8_t forced = record.forcedMask;
    record = LODGroupRecord();
    record.forcedMask = forced;
    record.worldReferencePoint = p;
    record.worldSize = s;
    record.group = &group;
    int n = static_cast<int>(group.levels.size());
    if (n > kMaximumLODLevels)
    {
        // The record holds eight levels; the finer eight are kept.
        if (!m_WarnedTooManyLevels)
            WarningString(Format("An LOD group has %d levels; only the first %d are used.", n, kMaximumLODLevels));
        m_WarnedTooManyLevels = true;
        n = kMaximumLODLevels;
    }
    record.levelCount = static_cast<uint32_t>(n);
    // In the percentage mode only the end of the list cross-fades. With four levels, a special
    // last level gives firstFaded = 2, so levels 0 and 1 use the percentage; otherwise it is 3.
    // The max covers groups with no or one level.
    const bool lastIsSpecial = n > 0 && group.lastLevelIsBillboard && group.levels[n - 1].renderers.size() == 1;
    int firstFaded = 0;
    if (group.fadeMode == LODGroup::kFadeSpeedTree)
        firstFaded = std::max(0, lastIsSpecial ? n - 2 : n - 1);
    float cull = 0.0f;
    auto warnLastLevel = [&] {
        if (!group.levels[kLastFadingLevel].renderers.empty())
            WarningString(Format("Cross-fading from LOD%d to Culled is disabled.", kLastFadingLevel));
    };
    for (int i = 0; i < n; ++i)
    {
        const float height = RelativeHeight(group, i);
        // The distance at which the group's height falls to this level's limit, in units where
        // height is size / distance. Size 4 and height 0.25 give 16.
        record.distances[i] = s / height;
        cull = std::max(cull, record.distances[i]);
        record.fadeTags[i] = 0;
        // Written as a negation so that a NaN size also lands here. The distance is kept and the
        // tag stays 0.
        if (!(std::fabs(s) > kDegenerateSize))
            continue;
        if (i < firstFaded || group.fadeMode == LODGroup::kFadeNone)
        {
            if (i < firstFaded && group.fadeMode == LODGroup::kFadeSpeedTree)
                record.fadeTags[i] = kLODFadePercentage;
        }
        else if (group.animateCrossFading)
        {
            // The first fading level has no fading neighbour before it, so only later ones may
            // fade in from the previous level. Level 7 keeps this tag and can fade in, but has no
            // bit left to fade out towards.
            record.fadeTags[i] = i > firstFaded ? kLODFadeAnimatedFromPrevious : kLODFadeAnimated;
            if (i == kLastFadingLevel)
            {
                warnLastLevel();
                break;
            }
        }
        else
        {
            if (i == kLastFadingLevel)
            {
                warnLastLevel();
                break;
            }
            const float width = group.levels[i].fadeWidth;
            if (width > kMinimumFadeWidth)
            {
                const float h1 = i == 0 ? 1.0f : RelativeHeight(group, i - 1);
                // The fade begins at a height part of the way up towards the previous level's
                // limit, and the tag stores the length of that stretch as a distance. With size 1,
                // height 0.25, previous height 0.75 and width 0.5, the start is 0.5: the level
                // ends at 4, fading begins at 2, and the tag holds 2.
                const float start = height + width * (h1 - height);
                record.fadeTags[i] = FloatBits(std::max(0.0f, record.distances[i] - s / start));
            }
        }
    }
    record.cullDistance = cull;
    RefreshSelectionEntry(index);
}

void LODGroupManager::UpdateTransforms()
{
    // The systems' bits mean them only on their own dispatch.
    if (m_Dispatch == nullptr || m_Dispatch != GetTransformChangeDispatch())
        return;
    // A system that failed to register gives a zero bit, which drops out of the tests below.
    const uint64_t moveBit = m_PositionRotationSystem >= 0 ? uint64_t(1) << m_PositionRotationSystem : 0;
    const uint64_t scaleBit = m_ScaleSystem >= 0 ? uint64_t(1) << m_ScaleSystem : 0;
    for (uint32_t i = 1; i < m_Records.size(); ++i)
    {
        LODGroupRecord& record = m_Records[i];
        LODGroup* group = record.group;
        if (group == nullptr || group->transform == nullptr)
            continue;
        const TransformAccess access = group->transform->GetTransformAccess();
        if (access.hierarchy == nullptr)
            continue;
        TransformHierarchy& h = *access.hierarchy;
        const uint64_t interested = h.interestedSystems[access.index];
        // A rebuilt hierarchy starts without the manager's interest: take it again and refresh.
        if ((interested & (moveBit | scaleBit)) != (moveBit | scaleBit))
        {
            TrackTransform(*group, true);
            UpdateGroup(*group);
            continue;
        }
        const uint64_t changed = h.changedSystems[access.index];
        // A scale change alters the size and with it all distances and widths, so the whole record
        // is refilled. A move or rotation only shifts the reference point.
        if ((changed & scaleBit) != 0)
            UpdateGroup(*group);
        else if ((changed & moveBit) != 0)
        {
            record.worldReferencePoint = group->transform->TransformPoint(group->referencePoint);
            m_SelectionEntries[i].worldReferencePoint = record.worldReferencePoint;
        }
        // Nothing else clears these bits for unqueued systems here; left set, they would refresh
        // the group on each call.
        h.changedSystems[access.index] &= ~(moveBit | scaleBit);
    }
}

void LODGroupManager::GrowCameraData(LODCameraData& data) const
{
    // Groups added after the camera's data was made get a zero mask and fade of their own.
    const size_t count = m_Records.size();
    // Data only grows, since removed groups leave their slot behind. Existing masks and fades keep
    // their index.
    if (data.masks.size() < count)
    {
        data.masks.resize_initialized(count);
        data.fades.resize_initialized(count);
    }
}

// The returned pointers lead into the camera's own arrays. They hold until those arrays grow for
// new groups or the camera's data is removed, and a new selection overwrites their contents in
// place.
LODDataArray LODGroupManager::CalculateLODData(int32_t cameraID, const LODParameters& parameters, float deltaTime)
{
    LODCameraData* data = nullptr;
    for (LODCameraData* candidate : m_CameraData)
        if (candidate->cameraID == cameraID)
        {
            data = candidate;
            break;
        }
    if (data == nullptr)
    {
        data = ONDREL_NEW(LODCameraData, kMemRenderer)();
        data->cameraID = cameraID;
        m_CameraData.push_back(data);
    }
    GrowCameraData(*data);
    const double now = Now();
    // A negative time marks data that was never selected. Within the interval the parameters and
    // deltaTime of the second call are ignored, so an animated fade does not advance twice.
    if (data->lastUpdateTime < 0.0 || now - data->lastUpdateTime > LODGroupManagerDetail::kReselectInterval)
    {
        data->lastUpdateTime = now;
        Select(*data, parameters, deltaTime);
    }
    return LODDataArray{data->masks.data(), data->fades.data(), static_cast<uint32_t>(m_Records.size())};
}

// When a mask holds two neighbouring levels, the fade is the finer one's share: 1 at the finer
// end, 0 at the coarser end. Since this holds in both directions, a fade that turns round midway
// carries on from its current value.
void LODGroupManager::Select(LODCameraData& data, const LODParameters& parameters, float deltaTime)
{
    using namespace LODGroupManagerDetail;
    const bool orthographic = parameters.isOrthographic != 0;
    const float t = orthographic ? parameters.orthoSize : std::tan(parameters.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    // Scaling the distance once stands in for computing each group's height. At 90 degrees and
    // bias 1 the scale is 2, so a group 10 units away compares as 20; bias 2 brings it back to 10
    // and keeps finer levels for longer.
    const float scale = 2.0f * t / m_LODBias;
    // Levels finer than this are passed over; a group with no level left from here on is treated
    // as culled.
    const uint32_t start = std::min<uint32_t>(m_MaximumLODLevel, kLastFadingLevel);
    // The share of a full fade covered by this selection: 0.1 seconds of a 0.5 second fade is 0.2.
    const float fadeStep = deltaTime / m_CrossFadeTime;
    const Vector3f cameraPosition = parameters.cameraPosition;
    // Held in locals: the byte stores into the masks could otherwise alias every field read.
    const size_t count = m_Records.size();
    const LODSelectionEntry* const entries = m_SelectionEntries.data();
    const LODGroupRecord* const records = m_Records.data();
    uint8_t* const masks = data.masks.data();
    float* const fades = data.fades.data();
    masks[0] = 0;
    fades[0] = 0.0f;
    for (size_t r = 1; r < count; ++r)
    {
        const LODSelectionEntry& entry = entries[r];
        uint8_t& mask = masks[r];
        float& fade = fades[r];
        if (entry.forcedMask != 0)
        {
            mask = entry.forcedMask;
            fade = 0.0f;
            continue;
        }
        // An orthographic view shows a group at the same height wherever it stands, so one value
        // serves all groups.
        const float distance = orthographic ? scale : scale * Magnitude(entry.worldReferencePoint - cameraPosition);
        const uint32_t n = entry.levelCount;
        if (start >= n || distance >= entry.cullDistance)
        {
            const uint8_t previous = mask;
            if (entry.fadesToCulled != 0)
            {
                // Fading the last level out towards an empty level past it.
                const uint8_t last = static_cast<uint8_t>(1u << (n - 1));
                // The bit past the last level stands for "faded out". It is kept while the group
                // is culled, so that a returning group is recognised below as coming from its
                // coarser neighbour and fades in.
                const uint8_t culled = static_cast<uint8_t>(1u << n);
                if (fadeStep > 0.0f && previous == last)
                {
                    mask = last | culled;
                    fade = 1.0f;
                }
                else if (fadeStep > 0.0f && previous == (last | culled))
                {
                    fade -= fadeStep;
                    // Negated so that a NaN fade ends as well.
                    if (!(fade > 0.0f))
                    {
                        mask = culled;
                        fade = 0.0f;
                    }
                }
                else
                {
                    mask = culled;
                    fade = 0.0f;
                }
            }
            else
            {
                mask = 0;
                fade = 0.0f;
            }
            continue;
        }
        // A level shows: the rest of the record.
        const LODGroupRecord& record = records[r];
        uint32_t level = start;
        // The first level whose limit lies beyond the distance wins. The negation makes a NaN on
        // either side count as not reached.
        while (level < n && !(record.distances[level] > distance))
            ++level;
        // Possible despite the cull test, since the cull distance is the largest of all levels,
        // including those before `start`.
        if (level >= n)
        {
            mask = 0;
            fade = 0.0f;
            continue;
        }
        const uint8_t b = static_cast<uint8_t>(1u << level);
        const uint32_t tag = record.fadeTags[level];
        const uint8_t previous = mask;
        const float previousFade = fade;
        mask = b;
        fade = 0.0f;
        if (tag == kLODFadePercentage)
        {
            // The percentage runs from 0 where the previous level ends to 1 where this one ends:
            // limits 2 and 4 give 0.5 at distance 3. Level 0 starts at the world size, the
            // distance at which the height is 1.
            const float d0 = level == 0 ? record.worldSize : record.distances[level - 1];
            const float range = record.distances[level] - d0;
            fade = range != 0.0f ? (distance - d0) / range : 0.0f;
        }
        else if (IsAnimatedTag(tag))
        {
            // Without time to advance, the level is shown alone and a running fade ends.
            if (!(fadeStep > 0.0f))
                continue;
            const uint8_t finer = static_cast<uint8_t>(b >> 1);
            // For level 7 the shift leaves 0 after the cast, which would match an empty previous
            // mask; the check for the last fading level below comes first for that reason.
            const uint8_t coarser = static_cast<uint8_t>(b << 1);
            const bool fromPrevious = (tag & 2u) != 0;
            // A change to level 2 from level 1 finds the old mask 2 and shows mask 6 with fade 1,
            // which later selections lower to 0. Any other earlier mask, such as 0 for a new
            // camera or a jump over several levels, matches no branch and switches at once.
            if (fromPrevious && previous == finer)
            {
                mask = b | finer;
                fade = 1.0f;
            }
            else if (fromPrevious && previous == (b | finer))
            {
                fade = previousFade - fadeStep;
                if (fade > 0.0f)
                    mask = b | finer;
                else
                    fade = 0.0f;
            }
            else if (level == kLastFadingLevel)
            {
            }
            else if (previous == coarser)
            {
                mask = b | coarser;
                fade = 0.0f;
            }
            else if (previous == (b | coarser))
            {
                // Towards the finer level the fade rises, and at 1 the mask is this level alone,
                // as set above.
                fade = previousFade + fadeStep;
                if (fade < 1.0f)
                    mask = b | coarser;
                else
                    fade = 0.0f;
            }
        }
        else if (tag != 0)
        {
            const float width = BitsFloat(tag);
            // Continuing the example of a level that ends at 4 with a width of 2: at distance 3, 1
            // unit is left and the fade is 0.5. For the last level the second bit names no real
            // level, so it fades to nothing.
            const float left = record.distances[level] - distance;
            if (width > 0.0f && left < width)
            {
                mask = static_cast<uint8_t>(b | (b << 1));
                fade = left / width;
            }
        }
    }
}

void LODGroupManager::RemoveStaleCameraData()
{
    const double now = Now();
    // Runs backwards because erase_swap_back fills the gap with the last element, which has then
    // already been checked.
    for (size_t i = m_CameraData.size(); i > 0; --i)
    {
        LODCameraData* data = m_CameraData[i - 1];
        if (now - data->lastUpdateTime > m_CrossFadeTime)
        {
            ONDREL_DELETE(data, kMemRenderer);
            m_CameraData.erase_swap_back(&m_CameraData[i - 1]);
        }
    }
}

// Pointers from CalculateLODData for this camera end here. If it asks again, it starts with empty
// masks and so without fades.
void LODGroupManager::RemoveCameraData(int32_t cameraID)
{
    for (size_t i = 0; i < m_CameraData.size(); ++i)
        if (m_CameraData[i]->cameraID == cameraID)
        {
            ONDREL_DELETE(m_CameraData[i], kMemRenderer);
            m_CameraData.erase_swap_back(&m_CameraData[i]);
            return;
        }
}

// Levels past the eighth are ignored, as in the records. A renderer listed by levels 0 and 2 gives
// 1 | 4 = 5.
uint8_t LODGroupCalculateLODMask(const LODGroup& group, int32_t rendererInstanceID)
{
    uint8_t mask = 0;
    const size_t n = std::min<size_t>(group.levels.size(), kMaximumLODLevels);
    for (size_t i = 0; i < n; ++i)
        for (int32_t id : group.levels[i].renderers)
            if (id == rendererInstanceID)
            {
                mask |= static_cast<uint8_t>(1u << i);
                break;
            }
    return mask;
}
