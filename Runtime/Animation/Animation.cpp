/*
 * Plays legacy animation clips through per-component AnimationState objects, built from the clip
 * list the first time states are needed. The player loop calls the manager, which walks either its
 * frame list or its fixed-step list and updates the linked components. An update synchronises
 * layers, advances the states, starts queued plays that are due, and samples only when something
 * contributes. Play, fade and queue requests only change states and the queue; their effect
 * appears at the next update. The state list owns every state, queued clones included, while the
 * queue merely points into it, so queue entries must go before their states are deleted. Renderer
 * events decide whether a culled component is linked to a list at all.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModuleRegistration.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The initialiser runs during static initialisation, so the class callbacks are attached before
// InitializeClass can be called through them.
const bool kAnimationAttached = AttachClassImplementation(ClassType::Animation, ClassImplementation{&Animation::Produce, static_cast<int32_t>(sizeof(Animation)),
                                                                                                   &Animation::InitializeClass, nullptr, &Animation::CleanupClass});

AnimationManager* g_AnimationManager = nullptr;
AnimationStateNetworkProvider* g_NetworkProvider = nullptr;

// Fades of this length or shorter are applied at once, which keeps SetupFade from receiving a zero
// or tiny duration.
constexpr float kAnimationFadeEpsilon = 0.001f;
// A state at or below this weight does not request a sample, and a layer whose weights sum to no
// more than this is not synchronised.
constexpr float kAnimationWeightEpsilon = 0.0001f;
constexpr int kRendererBecameVisible = 0;
constexpr int kRendererBecameInvisible = 1;

// The two player-loop slots; both do nothing while the world is not playing this frame.
void AnimationFixedUpdatePhase()
{
    if (IsWorldPlayingThisFrame() && g_AnimationManager != nullptr)
        g_AnimationManager->UpdateAllAnimations();
}

// Has the same body as the fixed-step phase because UpdateAllAnimations itself asks the time
// manager which of the two lists is due.
void AnimationFrameUpdatePhase()
{
    if (IsWorldPlayingThisFrame() && g_AnimationManager != nullptr)
        g_AnimationManager->UpdateAllAnimations();
}

// Higher layers first; equal layers by name in descending byte order (a longer name before its
// prefix).
bool StateOrder(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    // For example, within one layer "Walk - Queued Clone" sorts before "Walk" because the first
    // four bytes match and the longer name wins, and "Walk" sorts before "Idle" because 'W' is the
    // greater byte.
    const core::string& x = a->GetName();
    const core::string& y = b->GetName();
    const size_t common = std::min(x.size(), y.size());
    const int order = std::memcmp(x.c_str(), y.c_str(), common);
    if (order != 0)
        return order > 0;
    return x.size() > y.size();
}

// Counts clones still in the state list, whether they wait in the queue or already play, so the
// limit in QueueCrossFade covers both.
size_t CountClones(const dynamic_array<AnimationState*>& states)
{
    size_t count = 0;
    for (const AnimationState* state : states)
        count += state->HasFlag(AnimationState::kIsClone) ? 1 : 0;
    return count;
}
} // namespace

AnimationManager* GetAnimationManager()
{
    return g_AnimationManager;
}

// Components ahead that the frame pass asks the memory system for: four levels and the node.
constexpr int kPrefetchDepth = 5;

void AnimationManager::UpdateList(List<Animation>& list, double globalTime)
{
    // Components added during the pass wait for the next one; components removed are skipped.
    List<Animation> pass;
    // Moving all nodes into a local list leaves the member list empty, so each component is
    // visited at most once even though it is put back during the pass.
    pass.splice_back(list);
    while (!pass.empty())
    {
        // The front is read afresh on every turn because an update may unlink other components
        // that are still waiting in the pass.
        ListNode<Animation>* node = pass.front();
        // A component's records are spread over a few blocks met once a frame: fetch the next
        // components' early, a level deeper for each step closer. Each level reads only what the
        // one before fetched a step earlier, down to the list node itself.
        ListNode<Animation>* ahead[kPrefetchDepth] = {};
        ListNode<Animation>* walk = node;
        // The walk stops at the end of the list and leaves the remaining entries null, which the
        // two prefetch steps below test for.
        for (int step = 0; step < kPrefetchDepth && walk != nullptr; ++step)
            ahead[step] = walk = pass.next(*walk);
        // The nearest takes level 2, the farthest level -1, and the node after it is fetched.
        for (int step = 0; step < kPrefetchDepth - 1 && ahead[step] != nullptr; ++step)
            ahead[step]->GetOwner()->PrefetchFrameData(kPrefetchDepth - 3 - step);
        // The fifth node is only fetched, not followed: its owner pointer is read one turn later,
        // when it has become the fourth.
        if (ahead[kPrefetchDepth - 1] != nullptr)
            __builtin_prefetch(ahead[kPrefetchDepth - 1]);
        // The node returns to its list before the update, since the update can run handlers that
        // unlink or relink this component. Relinking it afterwards would undo their decision.
        list.push_back(*node);
        node->GetOwner()->UpdateAnimation(globalTime);
    }
}

void AnimationManager::UpdateAllAnimations()
{
    // Without a time manager the clock reads 0 and the frame list is used.
    TimeManager* time = GetTimeManagerIfExists();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    const bool fixed = time != nullptr && time->IsUsingFixedTimeStep();
    UpdateList(fixed ? m_FixedList : m_FrameList, now);
}

Animation::Animation(MemLabelId label)
    : Behaviour(label)
    , m_AffectedTransforms(kMemAnimation)
    , m_CullingRenderers(kMemAnimation)
    , m_BoundCurves(kMemAnimation)
    , m_BlendCurves(kMemAnimation)
    , m_WatchedTargets(kMemAnimation)
    , m_AnimationStates(kMemAnimation)
    , m_ManagerNode(this)
    , m_SyncedLayers(kMemAnimation)
    , m_Animations(kMemAnimation)
    , m_QueuedAnimations(kMemAnimation)
{
}

// Event subscriptions go first, so no renderer or watched target can call back into a dying
// object. Repeating work already done by CleanupOnMainThread is harmless because the lists are
// empty by then.
Animation::~Animation()
{
    UnwatchTargets();
    ReleaseCulling();
    DeleteAllStates();
    m_ManagerNode.RemoveFromList();
}

Object* Animation::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Animation, label, 16)(label);
}

const TypeRecord* Animation::GetType() const
{
    return &ClassType::Animation;
}

void Animation::InitializeClass()
{
    // The second name of each pair is the one Transfer uses, so data stored under the first name
    // still reaches the field.
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    SetClipChangedCallback(&OnClipChanged);
    // The null tests let this run again without replacing a manager whose lists already hold
    // components.
    if (g_AnimationManager == nullptr)
        g_AnimationManager = ONDREL_NEW(AnimationManager, kMemAnimation)();
    if (g_NetworkProvider == nullptr)
    {
        g_NetworkProvider = ONDREL_NEW(AnimationStateNetworkProvider, kMemPhysics)();
        SetIAnimationStateNetworkProvider(g_NetworkProvider);
    }
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.phases[kPlayerLoopAnimationFixedUpdateSlot] = &AnimationFixedUpdatePhase;
    loop.phases[kPlayerLoopAnimationUpdateSlot] = &AnimationFrameUpdatePhase;
}

void Animation::CleanupClass()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A slot is cleared only while it still holds this module's function, so a callback installed
    // by someone else survives. The clip callback and the network provider are treated the same
    // way.
    if (loop.phases[kPlayerLoopAnimationFixedUpdateSlot] == &AnimationFixedUpdatePhase)
        loop.phases[kPlayerLoopAnimationFixedUpdateSlot] = nullptr;
    if (loop.phases[kPlayerLoopAnimationUpdateSlot] == &AnimationFrameUpdatePhase)
        loop.phases[kPlayerLoopAnimationUpdateSlot] = nullptr;
    if (GetClipChangedCallback() == &OnClipChanged)
        SetClipChangedCallback(nullptr);
    if (g_AnimationManager != nullptr)
    {
        // The lists' elements belong to live components: unlink them before the heads go.
        g_AnimationManager->GetFrameList().clear();
        g_AnimationManager->GetFixedList().clear();
        ONDREL_DELETE(g_AnimationManager, kMemAnimation);
        g_AnimationManager = nullptr;
    }
    if (g_NetworkProvider != nullptr)
    {
        if (GetIAnimationStateNetworkProvider() == g_NetworkProvider)
            SetIAnimationStateNetworkProvider(nullptr);
        ONDREL_DELETE(g_NetworkProvider, kMemPhysics);
        g_NetworkProvider = nullptr;
    }
}

// The queue is emptied first because its records hold raw pointers to clones that the loop
// deletes.
void Animation::DeleteAllStates()
{
    m_QueuedAnimations.clear();
    for (AnimationState* state : m_AnimationStates)
        ONDREL_DELETE(state, kMemAnimation);
    m_AnimationStates.clear();
    m_ActiveStateCount = 0;
}

void Animation::CleanupOnMainThread()
{
    Behaviour::CleanupOnMainThread();
    DeleteAllStates();
    m_ManagerNode.RemoveFromList();
    ReleaseCulling();
    ReleaseBoundCurves();
}

void Animation::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Old renderer subscriptions are dropped before the possibly changed culling type is applied.
    // With no states yet, the rebuild is left to BuildAnimationStates.
    ReleaseCulling();
    if (m_CullingType == kCullingBasedOnRenderers && !m_AnimationStates.empty())
        RebuildCulling();
    GameObject* gameObject = GetGameObject();
    // Automatic play needs one of these load modes, an active game object and a playing world, so
    // loading into a stopped world starts nothing.
    if ((mode & (1 | 4 | 8)) != 0 && m_PlayAutomatically && gameObject != nullptr && gameObject->IsActive() && IsWorldPlaying())
        PlayDefault(kStopAll);
}

void Animation::Deactivate(int deactivationMode)
{
    Behaviour::Deactivate(deactivationMode);
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // The clones stay in the state list; their queued plays are forgotten.
    m_QueuedAnimations.clear();
    ReleaseBoundCurves();
}

// Unlinks first and then decides from current conditions, so it can be called after any change and
// never leaves the node in two lists. If the conditions fail, the component simply stays out and
// is not updated.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    if (g_AnimationManager == nullptr)
        return;
    GameObject* gameObject = GetGameObject();
    if (IsWorldPlaying())
    {
        // While playing, a component without states is not linked; BuildAnimationStates calls this
        // again once it has created them.
        if (GetEnabled() && (m_Visible || m_CullingType == kCullingAlwaysAnimate) && gameObject != nullptr && gameObject->IsActive() &&
            !m_AnimationStates.empty())
            (m_AnimatePhysics ? g_AnimationManager->GetFixedList() : g_AnimationManager->GetFrameList()).push_back(m_ManagerNode);
    }
    else if (gameObject != nullptr && gameObject->IsActive())
    {
        // Outside play, visibility, enabled state, physics mode and the number of states are
        // ignored, and the frame list is used for any active object.
        g_AnimationManager->GetFrameList().push_back(m_ManagerNode);
    }
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // Relinks only a component that is already linked, which moves it to the other list; for the
    // rest the flag takes effect when they are next added.
    if (m_ManagerNode.IsInList())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    // Stored types 2 and 3 are folded into renderer culling, as Transfer does on reading, so the
    // rest of the code meets a single renderer-based value.
    m_CullingType = type == 2 || type == 3 ? kCullingBasedOnRenderers : type;
    ReleaseCulling();
    // The rebuild ends in SetVisible, which refreshes the manager link while the world plays, so
    // only the other branch has to do it directly.
    if (m_CullingType == kCullingBasedOnRenderers && !m_AnimationStates.empty())
        RebuildCulling();
    else if (IsActiveAndEnabled())
        AddToManager();
}

void Animation::SetClips(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    // Replaces only the clip references. States that already exist are kept, because
    // BuildAnimationStates does nothing while the state list is not empty.
    m_Animations = clips;
}

void Animation::AddSyncedLayer(int layer)
{
    // A layer listed twice would be synchronised twice in each update, so duplicates are dropped.
    if (std::find(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer) == m_SyncedLayers.end())
        m_SyncedLayers.push_back(layer);
}

// Level -1 fetches the object and its array headers, 0 the state pointers and blend records, 1 the
// states and targets, and 2 or more the curve arrays. These are hints only and change no state.
void Animation::PrefetchFrameData(int level) const
{
    if (level < 0)
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_AnimationStates);
        __builtin_prefetch(&m_BlendCurves);
        return;
    }
    if (level == 0)
    {
        __builtin_prefetch(m_AnimationStates.data());
        const char* records = reinterpret_cast<const char*>(m_BlendCurves.data());
        const size_t bytes = m_BlendCurves.size() * sizeof(LegacyBlendCurve);
        // Steps by 64 bytes, so a block of 160 bytes is fetched at offsets 0, 64 and 128.
        for (size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(records + offset);
        return;
    }
    if (level == 1)
    {
        for (const AnimationState* state : m_AnimationStates)
        {
            __builtin_prefetch(state);
            __builtin_prefetch(reinterpret_cast<const char*>(state) + 64);
        }
        PrefetchTargets();
        return;
    }
    // The curve arrays of the states that may play.
    const size_t bytes = m_BoundCurves.size() * sizeof(void*);
    for (const AnimationState* state : m_AnimationStates)
    {
        const char* curves = reinterpret_cast<const char*>(state->GetCurves());
        // Disabled states and those without a curve array are skipped, as there is nothing useful
        // to fetch for them.
        if (curves == nullptr || !state->IsEnabled())
            continue;
        for (size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(curves + offset);
    }
}

// ---- states ----

void Animation::BuildAnimationStates()
{
    // Runs once per set of states: a non-empty list returns at once, which is why the public entry
    // points can call it freely. If every clip is missing or not legacy, the list stays empty and
    // the next call tries again.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    m_AnimationStates.reserve(m_Animations.size());
    const double now = GetAnimationGlobalTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            ReportLogMessage(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(), GetName()), 0, __FILE__,
                             __LINE__, kLogModeWarning, clip->GetInstanceID());
            continue;
        }
        AnimationState* state = ONDREL_NEW(AnimationState, kMemAnimation)();
        // A clip's own wrap mode wins; 0 means the clip leaves the choice to the component.
        const int32_t wrapMode = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
        state->Init(core::string(clip->GetName(), kMemAnimation), clip, wrapMode, false, now);
        m_AnimationStates.push_back(state);
    }
    if (m_CullingType == kCullingBasedOnRenderers)
        RebuildCulling();
    // New states have no bound curves yet, so binding is requested here before they are linked for
    // updating.
    m_DirtyMask |= kRebindCurves;
    AddToManager();
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() == clip)
            return state;
    }
    return nullptr;
}

// States are created on demand, so a lookup by name works before anything has played. Null means
// no state has exactly this name.
AnimationState* Animation::GetState(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::CloneState(AnimationState& source)
{
    BuildAnimationStates();
    // A state of another component is refused here, since its shared curves would not match this
    // component's bindings; QueueCrossFade turns the null into an error report.
    if (std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &source) == m_AnimationStates.end())
        return nullptr;
    AnimationState* clone = ONDREL_NEW(AnimationState, kMemAnimation)();
    core::string name(source.GetName());
    name += " - Queued Clone";
    clone->Init(name, source.GetClip(), source.GetWrapMode(), true, GetAnimationGlobalTime());
    // With a clip the range comes from Init; without one it has to be copied from the source.
    if (source.GetClip() == nullptr)
        clone->SetRange(source.GetRangeStart(), source.GetRangeStop());
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurvesFrom(source);
    // The clone shares the source's curves and needs no rebinding, so its own dirty bits are
    // cleared and only a re-sort is requested from the component.
    clone->SetDirtyMask(0);
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kResortStates;
    return clone;
}

// Returns false if no default clip is set or if the clip has no state here, and true once the play
// request has been made.
bool Animation::PlayDefault(int playMode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", GetInstanceID());
        return false;
    }
    Play(*state, playMode);
    return true;
}

void Animation::Play(AnimationState& state, int playMode)
{
    // A queued play uses zero fade length, so it starts once the enabled states of its own layer
    // have no time left.
    if (playMode == kQueue)
        QueueCrossFade(state, false, kStopSameLayer, 0.0f);
    else
        CrossFade(state, playMode, true, 0.0f);
}

void Animation::ReportNotAttached(const AnimationState& state) const
{
    ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation component!\nYou have to provide an "
                             "animation state that is attached to the same animation component.",
                             state.GetName().c_str()),
                      GetInstanceID());
}

// Fades or switches the target to full weight and the other states to zero, across all layers for
// kStopAll and otherwise within the target's layer. With removeQueued it also discards waiting
// plays in the same scope. The target must be in this component's list; otherwise an error is
// reported, though the other states have already been stopped or faded.
void Animation::CrossFade(AnimationState& target, int playMode, bool removeQueued, float fadeLength)
{
    bool found = false;
    const bool allLayers = playMode == kStopAll;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (fadeLength > kAnimationFadeEpsilon)
                state->SetupFade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetAutoStopFadeLength(fadeLength);
        }
        else if (fadeLength > kAnimationFadeEpsilon)
        {
            state->SetupFade(0.0f, fadeLength, true);
        }
        else
        {
            // Without a fade the other states stop now and lose their weight, so none of them
            // blends with the target at the next sample.
            state->Stop();
            state->SetWeightImmediate(0.0f, false);
        }
    }
    if (removeQueued)
    {
        for (size_t i = 0; i < m_QueuedAnimations.size();)
        {
            AnimationState* clone = m_QueuedAnimations[i].state;
            if (!allLayers && clone->GetLayer() != target.GetLayer())
            {
                ++i;
                continue;
            }
            // The index is not advanced after an erase because the next record has moved into this
            // slot.
            m_QueuedAnimations.erase(m_QueuedAnimations.begin() + i);
            clone->Stop();
            // The clone is only marked here; UpdateAnimation deletes it later, which keeps this
            // function usable while the state list is being walked.
            clone->SetFlag(AnimationState::kAutoCleanup | AnimationState::kDeleteNow, true);
        }
    }
    if (!found)
        ReportNotAttached(target);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, bool immediate, int playMode, float fadeLength)
{
    // The states must exist before the count and the clone, since both work on the state list.
    BuildAnimationStates();
    if (CountClones(m_AnimationStates) >= static_cast<size_t>(kMaxQueuedClones))
    {
        WarningStringObject(Format("The animation state %s could not be queued: the Animation component '%s' already holds %d queued clones.", state.GetName().c_str(),
                                   GetName(), kMaxQueuedClones),
                            GetInstanceID());
        return nullptr;
    }
    AnimationState* clone = CloneState(state);
    if (clone == nullptr)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kAutoCleanup, true);
    // An immediate play never enters the queue, so the purge inside CrossFade cannot mark this new
    // clone for deletion.
    if (immediate)
        CrossFade(*clone, playMode, true, fadeLength);
    else
        m_QueuedAnimations.push_back(QueuedAnimation{playMode, fadeLength, clone});
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // Clones that were still waiting remain in the state list and count towards the clone limit.
    m_QueuedAnimations.clear();
}

bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_AnimationStates)
    {
        if (state->IsEnabled())
            return true;
    }
    return false;
}

// Gives the enabled states of a layer one common normalised position and rate, weighted by their
// weights. With lengths 2 and 1, speeds of 1 and weights 0.75 and 0.25, the rate is 0.75 / 2 +
// 0.25 / 1 = 0.625 cycles per second. The speeds become 1.25 and 0.625, so both take 1.6 seconds
// per cycle.
void Animation::SyncLayer(int layer)
{
    float total = 0.0f;
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        // A zero range stop is left out because it is the divisor below; the second loop uses the
        // same test so that it writes only to states that were counted.
        if (state->GetLayer() != layer || !state->IsEnabled() || state->GetRangeStop() == 0.0f)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        total += w;
        speedSum += w * state->GetSpeed() / state->GetRangeStop();
        timeSum += w * static_cast<float>(state->GetTime() / state->GetRangeStop());
    }
    // Written as a negated comparison so that a NaN total also returns, along with a total too
    // small to divide by.
    if (!(total > kAnimationWeightEpsilon))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetLayer() != layer || !state->IsEnabled() || state->GetRangeStop() == 0.0f)
            continue;
        state->SetSyncedSpeed((speedSum / total) * state->GetRangeStop());
        state->SetTime((timeSum / total) * state->GetRangeStop());
    }
}

bool Animation::UpdateQueuedAnimations(bool& needSample)
{
    bool started = false;
    float allRemaining = -1.0f;
    float layerRemaining = -1.0f;
    int32_t cachedLayer = -1;
    for (size_t i = 0; i < m_QueuedAnimations.size();)
    {
        // The record is copied because it is erased below while its values are still in use.
        const QueuedAnimation record = m_QueuedAnimations[i];
        const int32_t layer = record.state->GetLayer();
        // The remaining times are reused for successive records of the same layer and recomputed
        // when the layer changes or a started play has reset them to -1.
        if (allRemaining < 0.0f || layerRemaining < 0.0f || cachedLayer != layer)
        {
            allRemaining = 0.0f;
            layerRemaining = 0.0f;
            cachedLayer = layer;
            for (const AnimationState* state : m_AnimationStates)
            {
                if (!state->IsEnabled())
                    continue;
                const int32_t mode = state->GetWrapMode();
                // Only default and clamp modes run out. Any other mode counts as infinite, so a
                // looping state holds back queued plays until it is stopped. Starting the maxima
                // at 0 keeps a state past its end from giving a negative result.
                const float left = mode == AnimationState::kWrapDefault || mode == AnimationState::kWrapClamp
                                       ? state->GetRangeStop() - static_cast<float>(state->GetTime())
                                       : std::numeric_limits<float>::infinity();
                allRemaining = std::max(allRemaining, left);
                if (state->GetLayer() == layer)
                    layerRemaining = std::max(layerRemaining, left);
            }
        }
        const float remaining = record.playMode == kStopAll ? allRemaining : layerRemaining;
        // The play starts early enough for its fade to overlap the end: with range stop 2.0 and
        // time 1.8, 0.2 remains, so a fade of 0.3 starts now and one of 0.1 waits. With nothing
        // enabled 0 remains, and a zero-length fade starts at once.
        if (record.fadeLength >= remaining)
        {
            // Queued plays are kept here, as this loop is walking the queue and later records must
            // still get their turn.
            CrossFade(*record.state, record.playMode, false, record.fadeLength);
            m_QueuedAnimations.erase(m_QueuedAnimations.begin() + i);
            started = true;
            needSample = true;
            // The state just started now counts as playing, so the times are recomputed before the
            // next record; otherwise several plays queued on one layer would start together.
            allRemaining = -1.0f;
            layerRemaining = -1.0f;
            continue;
        }
        ++i;
    }
    return started;
}

void Animation::SortStates()
{
    // The sort is not stable, so states with equal layer and name may change places.
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), &StateOrder);
}

void Animation::UpdateAnimation(double globalTime)
{
    // Layers are synchronised before time advances, so the states step forward from a common
    // position at matching rates.
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    bool needSample = false;
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->IsEnabled() && state->UpdateAnimationState(*this, globalTime) && !state->HasFlag(AnimationState::kDeleteNow))
            stopped.push_back(state);
        // An event handler may have removed states: find this one again.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
        {
            const auto at = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
            if (at == m_AnimationStates.end())
                continue;
            i = static_cast<size_t>(at - m_AnimationStates.begin());
        }
        // Only an enabled state with a clip and noticeable weight makes sampling worthwhile.
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kAnimationWeightEpsilon)
            needSample = true;
        // State changes are gathered into the component's mask and then cleared on the state, so
        // each change is handed over once.
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->HasFlag(AnimationState::kDeleteNow))
        {
            // Queue records for the state are removed before it is deleted, since
            // UpdateQueuedAnimations dereferences them right after this loop.
            for (size_t q = 0; q < m_QueuedAnimations.size();)
            {
                if (m_QueuedAnimations[q].state == state)
                    m_QueuedAnimations.erase(m_QueuedAnimations.begin() + q);
                else
                    ++q;
            }
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            ONDREL_DELETE(state, kMemAnimation);
            m_DirtyMask |= kResortStates;
            m_AnimationStates.erase(m_AnimationStates.begin() + i);
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    // Runs after the states have advanced, so the remaining times are current and a play started
    // here is included in this update's sample.
    UpdateQueuedAnimations(needSample);
    if (!stopped.empty())
    {
        // States that ended during this update take part in one last sample, which writes their
        // end pose; the matching EndFinalSample calls must follow Sample.
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        needSample = true;
    }
    if (!needSample)
        return;
    Sample();
    for (AnimationState* state : stopped)
        state->EndFinalSample();
}

// ---- culling by renderers ----

void Animation::ReleaseCulling()
{
    // Every subscription made by RebuildCulling is undone with the same callback and user data
    // before the list is forgotten.
    for (Renderer* renderer : m_CullingRenderers)
        Object::RemoveEvent(renderer, &Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::RebuildCulling()
{
    ReleaseCulling();
    GameObject* gameObject = GetGameObject();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root != nullptr)
    {
        // Walks the whole hierarchy below the game object with an explicit stack, so its depth
        // does not use up the call stack.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(root);
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            GameObject* owner = transform->GetGameObject();
            if (Renderer* renderer = owner != nullptr ? static_cast<Renderer*>(owner->QueryComponentByType(ClassType::Renderer)) : nullptr)
            {
                m_CullingRenderers.push_back(renderer);
                Object::AddEvent(renderer->GetEventListHead(), &Animation::OnRendererEvent, this);
            }
            // Children are pushed last to first, so they are popped in their own order.
            for (int i = transform->GetChildrenCount(); i-- > 0;)
                pending.push_back(transform->GetChild(i));
        }
    }
    RecomputeVisibility();
}

// One visible renderer is enough. A hierarchy without renderers counts as not visible, so under
// renderer culling it is not updated while the world plays.
void Animation::RecomputeVisibility()
{
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Read before AddToManager, which unlinks and relinks the node, because only a change from
    // unlinked to linked needs the catch-up update.
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    // A component that was culled catches up at once.
    if (!wasLinked && m_ManagerNode.IsInList())
        UpdateAnimation(GetAnimationGlobalTime());
}

void Animation::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventKind)
    {
        // One renderer coming into view settles the answer, whereas one going out of view requires
        // asking all the others.
        case kRendererBecameVisible:
            animation.SetVisible(true);
            break;
        case kRendererBecameInvisible:
            animation.RecomputeVisibility();
            break;
        case kObjectEventDestroyed:
        {
            dynamic_array<Renderer*>& renderers = animation.m_CullingRenderers;
            for (size_t i = 0; i < renderers.size(); ++i)
            {
                if (renderers[i] == sender)
                {
                    // Order does not matter in this list, so the last entry fills the gap. The
                    // renderer must be gone before visibility is recomputed, or a destroyed object
                    // would be queried.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            }
            animation.RecomputeVisibility();
            break;
        }
        default:
            break;
    }
}

// ---- stored form ----

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Align();
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // Pads after the single-byte flags so that the next field starts on an aligned position.
    transfer.Align();
    // Only reading can meet version 2 or older; writing always stores the culling type.
    if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(2))
    {
        // Stored before the culling type: a flag for animating only while visible.
        bool onlyIfVisible = m_CullingType != kCullingAlwaysAnimate;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        m_CullingType = onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
    }
    else
    {
        transfer.Transfer(m_CullingType, "m_CullingType");
    }
    if (TransferFunction::IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kCullingBasedOnRenderers;
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Animation)

template void Animation::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// The template is defined in this source file, so each transfer type used elsewhere needs its
// instantiation here.
template void Animation::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Animation::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Animation::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Animation::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
