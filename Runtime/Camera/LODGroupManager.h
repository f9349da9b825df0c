// The LOD group manager: one record per LOD group in world space (reference point, size, level
// distances and fade tags), kept current as the groups' transforms move, and per camera the
// selection of each group's active levels (an 8-bit mask, bit i = level i) with the cross-fade
// value of the pair of levels it shows. Culling asks for a camera's masks before it tests
// renderers; the render nodes take their fade from CalculateLODFade. Main thread (culling jobs
// only read the returned arrays).
#pragma once

#include <cstdint>

#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;
class Transform;
class TransformChangeDispatch;
struct TransformHierarchy;

// The most levels a group keeps; levels past it are ignored (with a warning).
inline constexpr int kMaximumLODLevels = 8;

// What the manager reads of an LOD group. The engine holds no LOD group component: a group is
// described here by its owner, which also gives it its record (LODGroupManager::AddGroup).
class LODGroup
{
public:
    enum FadeMode : int32_t
    {
        kFadeNone = 0,
        kFadeCrossFade = 1,
        kFadeSpeedTree = 2, // percentage fade
    };
    struct Level
    {
        float relativeHeight = 0.0f; // the screen-height fraction below which the next level takes over
        float fadeWidth = 0.0f;      // 0..1 of the level's height range
        dynamic_array<int32_t> renderers{kMemRenderer}; // renderer instance ids
    };

    Vector3f referencePoint{0.0f, 0.0f, 0.0f}; // local space of the transform
    float size = 1.0f;                         // local units
    int32_t fadeMode = kFadeNone;
    bool animateCrossFading = false;
    dynamic_array<Level> levels{kMemRenderer}; // finest first
    uint32_t groupIndex = 0;                   // the record slot; 0 = none
    Transform* transform = nullptr;            // null: the reference point is in world space, scale 1
    // Whether the renderer class of the last level's single renderer is the percentage mode's
    // special kind (the billboard of a tree).
    bool lastLevelIsBillboard = false;
};

struct LODGroupRecord
{
    Vector3f worldReferencePoint{0.0f, 0.0f, 0.0f};
    float worldSize = 0.0f;
    float cullDistance = 0.0f; // culled at or beyond
    uint32_t levelCount = 0;
    float distances[kMaximumLODLevels] = {};
    uint32_t fadeTags[kMaximumLODLevels] = {}; // a float fade width, or one of the tag patterns below
    LODGroup* group = nullptr;
    uint8_t forcedMask = 0; // not 0: the group's mask, unselected
};

// What the selection reads of every record on its way through them, kept apart from the records
// so that the walk over thousands of groups (most of them culled) touches 20 bytes a group: the
// full record is read only for a group that shows a level.
struct LODSelectionEntry
{
    Vector3f worldReferencePoint{0.0f, 0.0f, 0.0f};
    float cullDistance = 0.0f;
    uint8_t levelCount = 0;
    uint8_t forcedMask = 0;
    // The last level fades out towards culled (an animated tag on a last level below eight).
    uint8_t fadesToCulled = 0;
    uint8_t unused = 0;
};
static_assert(sizeof(LODSelectionEntry) == 20, "a selection entry is 20 bytes");

// The fade tags' bit patterns (a positive float tag is a fade width in distance units).
inline constexpr uint32_t kLODFadePercentage = 0x80000000u;       // -0.0
inline constexpr uint32_t kLODFadeAnimated = 0x80000001u;
inline constexpr uint32_t kLODFadeAnimatedFromPrevious = 0x80000003u;

struct LODParameters
{
    int32_t isOrthographic = 0;
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f; // degrees, vertical
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0; // not read here
};

// One camera's selection.
struct LODCameraData
{
    int32_t cameraID = 0;
    double lastUpdateTime = -1.0;
    dynamic_array<uint8_t> masks{kMemRenderer}; // one per record; element 0 is 0
    dynamic_array<float> fades{kMemRenderer};
};

struct LODDataArray
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    uint32_t count = 0;
};

class LODGroupManager
{
public:
    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // ---- records (the owner's side) ----
    /// Gives the group a record (the first free slot, else a new one at the end) filled from its
    /// transform; returns the index, also stored in the group.
    uint32_t AddGroup(LODGroup& group);
    /// Zeroes the group's record (its slot may be given out again) and clears the group's index.
    void RemoveGroup(LODGroup& group);
    /// Refills the group's record from its transform (after the owner changed levels or size).
    void UpdateGroup(LODGroup& group);
    void SetForcedMask(uint32_t index, uint8_t mask);
    size_t GetRecordCount() const { return m_Records.size(); }
    const LODGroupRecord& GetRecord(uint32_t index) const { return m_Records[index]; }

    /// Fills record `index` from the group, the world reference point and the world size.
    void UpdateGroupParameters(uint32_t index, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    /// Follows the groups' transform changes (the start of every culling).
    void UpdateTransforms();

    // ---- selection ----
    /// The camera's masks and fades, selected again unless the camera's data was refreshed less
    /// than a millisecond ago. `deltaTime` advances animated cross-fades.
    LODDataArray CalculateLODData(int32_t cameraID, const LODParameters& parameters, float deltaTime);
    /// Frees the data of cameras that did not ask for longer than the cross-fade time.
    void RemoveStaleCameraData();
    void RemoveCameraData(int32_t cameraID);
    size_t GetCameraDataCount() const { return m_CameraData.size(); }

    float GetLODBias() const { return m_LODBias; }
    /// A bias that is not a number counts as 1; 0 and below select as the smallest positive bias.
    void SetLODBias(float bias);
    uint32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level < 0 ? 0u : static_cast<uint32_t>(level); }
    float GetCrossFadeTime() const { return m_CrossFadeTime; }

    /// The clock the camera data is timed by (seconds); null: the time since start-up. For tests.
    using TimeSource = double (*)();
    void SetTimeSource(TimeSource source) { m_TimeSource = source; }

    int GetPositionRotationSystem() const { return m_PositionRotationSystem; }
    int GetScaleSystem() const { return m_ScaleSystem; }

private:
    void Select(LODCameraData& data, const LODParameters& parameters, float deltaTime);
    void GrowCameraData(LODCameraData& data) const;
    // Copies what the selection reads of record `index` into its selection entry.
    void RefreshSelectionEntry(uint32_t index);
    void TrackTransform(LODGroup& group, bool interested);
    // Registers the two transform systems on the dispatch in use, once there is one.
    void EnsureSystems();
    double Now() const;

    dynamic_array<LODGroupRecord> m_Records{kMemRenderer};
    dynamic_array<LODSelectionEntry> m_SelectionEntries{kMemRenderer}; // one per record
    dynamic_array<LODCameraData*> m_CameraData{kMemRenderer};
    float m_LODBias = 1.0f;
    uint32_t m_MaximumLODLevel = 0;
    float m_CrossFadeTime = 0.5f;
    TimeSource m_TimeSource = nullptr;
    // The dispatch the two systems belong to (the one in use when the manager was made).
    TransformChangeDispatch* m_Dispatch = nullptr;
    int m_PositionRotationSystem = -1;
    int m_ScaleSystem = -1;
    bool m_WarnedTooManyLevels = false;
};

/// The process-wide manager (null before the run-time initialisation and after the clean-up).
LODGroupManager* GetLODGroupManager();
/// Replaces the process-wide manager (tests); returns the previous one.
LODGroupManager* SetLODGroupManager(LODGroupManager* manager);
/// Makes the quality settings' LOD bias and maximum level reach the process-wide manager (done at
/// start-up; the other quality targets are kept).
void ConnectLODGroupManagerToQualitySettings();

/// Marks a renderer's culling entry as listed by levels `levelMask` of the group at `groupIndex`
/// (0: in no group), which culling then tests against the camera's masks.
inline void SetEntryLODGroup(RendererSceneEntry& entry, uint32_t groupIndex, uint8_t levelMask)
{
    entry.cullingFlags = (entry.cullingFlags & ~RendererSceneEntry::kLODGroupMask) | (groupIndex & RendererSceneEntry::kLODGroupMask);
    entry.lodMask = groupIndex != 0 ? levelMask : 0;
}

/// The level mask of a renderer in the group: bit i when level i lists its instance id.
uint8_t LODGroupCalculateLODMask(const LODGroup& group, int32_t rendererInstanceID);
