// Animation: the legacy clip-list animation component. It owns a list of clips, plays them
// through AnimationState records (one per clip, plus the clones queued playback makes), cross-
// fades and queues them, advances them once per frame (or per fixed step) through the
// AnimationManager, and blends their curves into the transforms and properties of its game
// object's hierarchy (AnimationBinder.cpp). Clips it plays must be marked legacy. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/LinkedList.h"

class AnimationState;
class Renderer;
class Transform;

class Animation final : public Behaviour
{
public:
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kQueue = 1,
        kStopAll = 4,
    };
    enum CullingType : int32_t
    {
        kCullingAlwaysAnimate = 0,
        kCullingBasedOnRenderers = 1,
    };
    enum DirtyBits : int32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };
    /// The fast blend path's capacity; more active states take the general path.
    static constexpr int kMaxActiveStates = 32;
    /// Queued clones one component may hold; more are refused with a warning.
    static constexpr int kMaxQueuedClones = 64;
    static constexpr int kClassVersion = 3;

    explicit Animation(MemLabelId label);
    ~Animation() override;

    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- playing ----
    /// Plays the default clip; false when there is none or no state plays it.
    bool PlayDefault(int playMode);
    /// Play mode 1 queues a clone; any other cross-fades with length 0.
    void Play(AnimationState& state, int playMode);
    void CrossFade(AnimationState& target, int playMode, bool removeQueued, float fadeLength);
    /// The clone that plays after the states before it (null when it cannot be made).
    AnimationState* QueueCrossFade(AnimationState& state, bool immediate, int playMode, float fadeLength);
    /// Stops every state and forgets the queued plays.
    void StopAll();
    /// The first state that plays the clip, or null.
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(const char* name);
    AnimationState* CloneState(AnimationState& state);
    /// Makes the states from the clip list when there are none.
    void BuildAnimationStates();
    /// One update: time, fades, queued plays, then the blend.
    void UpdateAnimation(double globalTime);
    void SyncLayer(int layer);
    bool IsPlaying() const;

    size_t GetStateCount() const { return m_AnimationStates.size(); }
    AnimationState* GetStateAt(size_t index) const { return m_AnimationStates[index]; }
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    /// The clip list; entries may be null.
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    void SetClips(const dynamic_array<PPtr<AnimationClip>>& clips);
    AnimationClip* GetDefaultClip() const { return m_Animation.Dereference(); }
    void SetDefaultClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);
    bool IsVisible() const { return m_Visible; }
    size_t GetQueuedCount() const { return m_QueuedAnimations.size(); }
    size_t GetCullingRendererCount() const { return m_CullingRenderers.size(); }
    bool IsInManagerList() const { return m_ManagerNode.IsInList(); }
    void AddSyncedLayer(int layer);

    // ---- binding and blending (AnimationBinder.cpp) ----
    /// The per-update pass: validate or rebuild the bindings, blend the states and write.
    void Sample();
    void RebuildBindings();
    void ReleaseBoundCurves();
    void ValidateBindings();
    const dynamic_array<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const dynamic_array<Transform*>& GetAffectedTransforms() const { return m_AffectedTransforms; }
    int GetActiveStateCount() const { return m_ActiveStateCount; }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    void MarkDirty(int32_t bits) { m_DirtyMask |= bits; }

    ListNode<Animation>& GetManagerNode() { return m_ManagerNode; }
    /// Asks the memory system early for what the next update reads, one level a component: -1 the
    /// component's own lines that hold its arrays, 0 the state array and every line of the bound
    /// curves, 1 the states and the first targets, 2 the curve arrays of the enabled states.
    void PrefetchFrameData(int level) const;
    /// The first line that the writes of the first bound targets read (a transform's hierarchy
    /// slot); the blend fetches the others' as it goes.
    void PrefetchTargets() const;

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(Animation)

private:
    struct QueuedAnimation
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    void DeleteAllStates();
    void SortStates();
    bool UpdateQueuedAnimations(bool& needSample);
    void ReportNotAttached(const AnimationState& state) const;

    // Culling by renderers.
    void RebuildCulling();
    void ReleaseCulling();
    void RecomputeVisibility();
    void SetVisible(bool visible);
    static void OnRendererEvent(void* userData, Object* sender, int eventKind);

    // Bound targets tell the component when they are destroyed (AnimationBinder.cpp).
    void WatchTargets();
    void UnwatchTargets();
    static void OnTargetEvent(void* userData, Object* sender, int eventKind);

    // Blending (AnimationBinder.cpp).
    bool UpdateActiveStates();
    void BlendFast(uint64_t extraSystems);
    void BlendGeneral(uint64_t extraSystems);
    void BlendAdditive(uint64_t extraSystems);

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kCullingAlwaysAnimate;
    dynamic_array<Transform*> m_AffectedTransforms;
    dynamic_array<Renderer*> m_CullingRenderers;
    dynamic_array<LegacyBoundCurve> m_BoundCurves;
    dynamic_array<LegacyBlendCurve> m_BlendCurves; ///< the blend's part of each bound curve
    dynamic_array<Object*> m_WatchedTargets; // the bound curves' distinct targets
    bool m_TargetDestroyed = false;
    dynamic_array<AnimationState*> m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    int32_t m_DirtyMask = 0;
    ListNode<Animation> m_ManagerNode;
    dynamic_array<int32_t> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations;
    dynamic_array<QueuedAnimation> m_QueuedAnimations;
};

/// The process-wide manager of legacy animations: the frame-update and fixed-update lists the
/// two player-loop slots advance. Made by the Animation class initialisation.
class AnimationManager
{
public:
    List<Animation>& GetFrameList() { return m_FrameList; }
    List<Animation>& GetFixedList() { return m_FixedList; }
    /// Advances every component of the list of this phase once (the fixed list while a fixed
    /// step runs), in the order they joined it.
    void UpdateAllAnimations();
    /// The same for the given list and time (the player-loop slots and benchmarks).
    void UpdateList(List<Animation>& list, double globalTime);

private:
    List<Animation> m_FrameList;
    List<Animation> m_FixedList;
};

/// Null before the Animation class initialisation and after its cleanup.
AnimationManager* GetAnimationManager();
