/*
 * Ties an animator to its avatar, controller and playable graph and keeps that tie current.
 * InitializeClass registers static handlers; asset messages reach them and end in ReleaseBindings
 * or RefreshBindings, while renderer events lead to SetVisible, which catches up the animation and
 * pauses or resumes the bound sources. Setters follow the same two paths, except that a new avatar
 * waits while a pass is running. CleanupOnMainThread takes the graph and the outputs apart, and
 * CleanupClass undoes the registrations.
 */
#include "Runtime/Animation/Animator.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace AnimatorClassDetail
{
// The order counts: InitializeClass hands out consecutive script slots in the order of this list
// and then the next one.
const char* const kStateMessageNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"};
const char* const kStateMachineMessageNames[] = {"OnStateMachineEnter", "OnStateMachineExit"};
// Has to equal the length of both lists together, 5 + 2, because CleanupClass clears this many
// slots.
constexpr int kMessageSlotCount = 7;
constexpr int kRendererBecameVisible = 0;
constexpr int kRendererBecameInvisible = 1;

// The method the finder keeps, or null. `expected` holds the full signature (the base
// arguments, then the controller playable); `baseCount` is the number of arguments every call
// passes.
ScriptingMethodPtr FindBehaviourMessage(ScriptingMethodPtr found, ScriptingClassPtr klass, Object* context, const ScriptingClassPtr* expected,
    int baseCount)
{
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    const ScriptingClassPtr stop = classes != nullptr ? classes->stateMachineBehaviour : nullptr;
    // The base class of the behaviours bounds the search, so a match has to be declared by the
    // script's class or a parent below that base. Static methods are refused next, as the message
    // is sent to an instance.
    ScriptingMethodPtr method = Scripting::FindDeclaredMethodBelow(Scripting::GetMethodName(found), klass, stop);
    if (method == nullptr || !Scripting::IsInstanceMethod(method))
        return nullptr;
    const int count = Scripting::GetMethodParameterCount(method);
    // A state message has 3 base arguments, so methods with 3 or 4 parameters get the full check;
    // the fourth is the controller playable.
    if (count == baseCount || count == baseCount + 1)
        return CheckScriptMethodParameters(method, klass, expected, count, context);
    // Other shapes are not checked as a signature; still, a parameter that receives one of the
    // base arguments must be able to take it, or the call would hand it a value of another type.
    return CheckScriptMethodParameterTypes(method, klass, expected, std::min(count, baseCount), context);
}

// Gives null for a missing receiver or another type, which lets the message handlers simply
// return.
Animator* AsAnimator(Object* receiver)
{
    return receiver != nullptr && receiver->IsDerivedFrom(&ClassType::Animator) ? static_cast<Animator*>(receiver) : nullptr;
}

void OnDidModifyAnimatorController(Object* receiver, int, MessageData&)
{
    Animator* animator = AsAnimator(receiver);
    if (animator == nullptr)
        return;
    // Goes first, so nothing stays bound to the changed controller while the playables below are
    // looked at.
    animator->ReleaseBindings();
    // The own playable goes with the bindings; playables of other graphs whose controller lost
    // its constant drop their state.
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
    {
        RuntimeAnimatorController* controller = playable->GetController();
        // A playable without a controller is left alone, as is one whose controller still has its
        // constant.
        if (playable != animator->GetControllerPlayable() && controller != nullptr && controller->GetControllerConstant(1) == nullptr)
            playable->Rebuild();
    }
    animator->RefreshBindings(true);
}

void OnDidModifyOverrideClip(Object* receiver, int, MessageData&)
{
    Animator* animator = AsAnimator(receiver);
    if (animator == nullptr)
        return;
    // The playables take up the new clips before the bindings are refreshed from them.
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
        playable->RefreshClips();
    animator->RefreshBindings(false);
}

void OnDidModifyMotion(Object* receiver, int, MessageData&)
{
    Animator* animator = AsAnimator(receiver);
    if (animator == nullptr)
        return;
    animator->OnMotionDeleted();
}

void OnDidModifyAvatar(Object* receiver, int, MessageData&)
{
    // Only releases; no refresh is started from here.
    if (Animator* animator = AsAnimator(receiver))
        animator->ReleaseBindings();
}

void OnDidAddComponent(Object* receiver, int, MessageData& data)
{
    Animator* animator = AsAnimator(receiver);
    Object* added = static_cast<Object*>(data.pointerValue);
    // Other components cannot change visibility. For a renderer, the whole hierarchy is scanned
    // again so that the new one is watched too.
    if (animator != nullptr && added != nullptr && added->IsDerivedFrom(&ClassType::Renderer))
        animator->UpdateVisibility();
}

void RebuildAll()
{
    Animator::RebuildAllAnimators();
}

template<class T>
bool InRange(T value, T first, T last)
{
    return value >= first && value <= last;
}
} // namespace AnimatorClassDetail

// ---- class registration ----

ScriptingMethodPtr Animator::FindStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    // These follow the order of the call's arguments. The 3 passed below counts the entries before
    // the optional controller playable. Without the module's classes the entries are null.
    const ScriptingClassPtr expected[] = {classes != nullptr ? classes->animator : nullptr, classes != nullptr ? classes->animatorStateInfo : nullptr,
        GetCommonScriptingClasses().int32, classes != nullptr ? classes->animatorControllerPlayable : nullptr};
    return AnimatorClassDetail::FindBehaviourMessage(method, klass, context, expected, 3);
}

ScriptingMethodPtr Animator::FindStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    const ScriptingClassPtr expected[] = {classes != nullptr ? classes->animator : nullptr, GetCommonScriptingClasses().int32,
        classes != nullptr ? classes->animatorControllerPlayable : nullptr};
    return AnimatorClassDetail::FindBehaviourMessage(method, klass, context, expected, 2);
}

void Animator::InitializeClass()
{
    using namespace AnimatorClassDetail;
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Animator, kDidModifyAnimatorController, &OnDidModifyAnimatorController, nullptr);
    handler.RegisterMessageCallback(&ClassType::Animator, kDidModifyOverrideClip, &OnDidModifyOverrideClip, nullptr);
    handler.RegisterMessageCallback(&ClassType::Animator, kDidModifyMotion, &OnDidModifyMotion, nullptr);
    // A deleted motion takes the same path as a changed one.
    handler.RegisterMessageCallback(&ClassType::Animator, kDidDeleteMotion, &OnDidModifyMotion, nullptr);
    handler.RegisterMessageCallback(&ClassType::Animator, kDidModifyAvatar, &OnDidModifyAvatar, nullptr);
    handler.RegisterMessageCallback(&ClassType::Animator, kDidAddComponent, &OnDidAddComponent, &ClassType::Component);
    InitBuiltinBindingNames();
    InitializeHumanNameTables();
    // The counter runs on through both loops, so the state machine messages take the slots right
    // after the five state messages.
    int slot = kScriptSlotFirstAnimationState;
    for (const char* name : kStateMessageNames)
        RegisterScriptMessageSlot(slot++, &Animator::FindStateMessageMethod, name);
    for (const char* name : kStateMachineMessageNames)
        RegisterScriptMessageSlot(slot++, &Animator::FindStateMachineMessageMethod, name);
    CallbackArray& rebuild = EngineCallbackLists::Get().rebuildRendererResources;
    // Keeps a second initialisation from registering the callback twice.
    if (!rebuild.IsRegistered(&RebuildAll))
        rebuild.Register(&RebuildAll);
    AnimationPlayableOutput::SetPassCallbacks(&Animator::StateMachinePass, &Animator::WritePass);
}

void Animator::CleanupClass()
{
    CleanupHumanNameTables();
    CleanupBuiltinBindingNames();
    // An engine started again in the process names them afresh; caches built in between find none.
    for (int i = 0; i < AnimatorClassDetail::kMessageSlotCount; ++i)
        RegisterScriptMessageSlot(kScriptSlotFirstAnimationState + i, nullptr, nullptr);
    EngineCallbackLists::Get().rebuildRendererResources.Unregister(&AnimatorClassDetail::RebuildAll);
    // Withdrawn so that outputs no longer call the passes of a class that has been cleaned up.
    AnimationPlayableOutput::SetPassCallbacks(nullptr, nullptr);
}

void Animator::OnMotionDeleted()
{
    // Dependents' lists link both ways: a dependent forwarding the message back ends here.
    if (HasFlag(kFlagForwardingMotion))
        return;
    ReleaseBindings();
    // Taken before the message goes out, because a receiver may destroy this animator. After that
    // only the id may be used, and the lookup below decides whether m_Flags can still be touched.
    const int32_t id = GetInstanceID();
    m_Flags |= kFlagForwardingMotion;
    m_Dependents.SendMessage(kDidDeleteMotion);
    if (Object::IDToPointer(id) == this)
        m_Flags &= ~kFlagForwardingMotion;
}

void Animator::RebuildAllAnimators()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Animator, animators, true);
    for (Object* object : animators)
    {
        Animator& animator = *static_cast<Animator*>(object);
        // Held only around this one refresh, so code reached from it can tell a rebuild of all
        // animators from a single one.
        animator.m_Flags |= kFlagRebuildingAll;
        animator.RefreshBindings(false);
        animator.m_Flags &= ~kFlagRebuildingAll;
    }
}

namespace
{
// The constant exists for its initialiser, which attaches the factory, the object size and the
// class start and end functions during static initialisation.
const bool kAnimatorAttached = AttachClassImplementation(ClassType::Animator, ClassImplementation{&Animator::Produce, static_cast<int32_t>(sizeof(Animator)),
                                                                                                 &Animator::InitializeClass, nullptr, &Animator::CleanupClass});
} // namespace

Object* Animator::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Animator, label, 16)(label);
}

const TypeRecord* Animator::GetType() const
{
    return &ClassType::Animator;
}

// ---- lifecycle ----

Animator::Animator(MemLabelId label) : Behaviour(label), m_AvatarLink(this), m_ClipLinks(this), m_ControllerLink(this), m_Dependents(this) {}

Animator::~Animator()
{
    // The renderers' event lists carry this object as user data; an entry left behind would call
    // into freed memory.
    UnregisterRenderers();
    // Cleanup ran first for a live object; an object freed without it still lets go of its records.
    ReleaseAvatarBindings();
    ReleaseControllerBindings();
}

void Animator::CleanupOnMainThread()
{
    m_Flags &= ~kFlagInUpdate;
    ReleaseBindings();
    UnregisterRenderers();
    if (GetGraph() != nullptr)
    {
        // The playable goes before its graph, and the output loses its source in between, so
        // nothing points at a destroyed playable while the graph is taken down.
        DestroyControllerPlayable();
        if (m_Output != nullptr)
            m_Output->SetSourcePlayable(nullptr);
        DestroyGraph(m_Graph);
    }
    // Outside the test above, so that the handle and the output pointer are also cleared when the
    // graph was already gone.
    m_Graph = HPlayableGraph();
    m_Output = nullptr;
    m_Dependents.Clear();
    // Every output that still names the animator lets it go.
    while (!m_BoundOutputs.empty())
    {
        AnimationPlayableOutput* output = m_BoundOutputs.back().output;
        output->SetTarget(nullptr);
        // SetTarget may already have taken the entry out of the list. If it is still last it is
        // removed here, so the loop shortens the list either way and ends.
        if (!m_BoundOutputs.empty() && m_BoundOutputs.back().output == output)
            m_BoundOutputs.pop_back();
    }
    m_ControllerPlayables.clear();
    Behaviour::CleanupOnMainThread();
}

void Animator::AfterLoad(int mode)
{
    using AnimatorClassDetail::InRange;
    // Stored values outside their range fall back to the default, with a report.
    if (!InRange<int32_t>(m_CullingMode, kCullAlwaysAnimate, kCullCompletely))
    {
        ErrorStringObject(Format("Animator: culling mode %d is out of range, using 0", m_CullingMode), GetInstanceID());
        m_CullingMode = kCullAlwaysAnimate;
    }
    if (!InRange<int32_t>(m_UpdateMode, kUpdateNormal, kUpdateUnscaledTime))
    {
        ErrorStringObject(Format("Animator: update mode %d is out of range, using 0", m_UpdateMode), GetInstanceID());
        m_UpdateMode = kUpdateNormal;
    }
    // Comes after the range checks, so the base class and the bindings only see valid modes.
    Behaviour::AfterLoad(mode);
    RefreshBindings(false);
}

void Animator::Reset()
{
    Behaviour::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int deactivationMode)
{
    Behaviour::Deactivate(deactivationMode);
    m_BoundRenderers.clear();
    ReleaseBindings();
    // An inactive animator gets no renderer events; UpdateVisibility registers for them again.
    UnregisterRenderers();
}

void Animator::AddToManager()
{
    // The graph comes first, since the controller playable is put into it.
    // SetRuntimeAnimatorController also calls this on a running animator, so both steps have to
    // accept what already exists.
    EnsureGraph();
    EnsureControllerPlayable();
    if (PlayableGraph* graph = GetGraph())
        graph->Play();
}

void Animator::RemoveFromManager()
{
    // Stopped but not destroyed: AddToManager can start the same graph again.
    if (PlayableGraph* graph = GetGraph())
        graph->Stop();
}

void Animator::ApplyGraphUpdateMode()
{
    // Only the physics mode moves evaluation to the fixed step; normal and unscaled time share the
    // regular animation phase and differ in their clock, which SetUpdateMode sets.
    if (PlayableGraph* graph = GetGraph())
        graph->SetEvaluationPhase(m_UpdateMode == kUpdateAnimatePhysics ? kDirectorPhaseFixedUpdate : kDirectorPhaseAnimationBegin);
}

// ---- settings ----

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Dereference();
}

void Animator::SetAvatar(Avatar* avatar)
{
    // Ids are compared, with 0 for null, so the stored avatar does not have to be resolved.
    // Setting the same avatar again costs no rebuild.
    if (m_Avatar.GetInstanceID() == (avatar != nullptr ? avatar->GetInstanceID() : 0))
        return;
    m_Avatar = PPtr<Avatar>(avatar);
    // A running pass reads the old constant: the rebuild waits for the next pass.
    if (HasFlag(kFlagInUpdate) || IsPassRunning())
    {
        m_RebuildQueued = true;
        return;
    }
    RefreshBindings(true);
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Dereference();
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // The playable was built for the old controller and must be gone before the bindings are
    // refreshed.
    DestroyControllerPlayable();
    RefreshBindings(true);
    // Builds the playable for the new controller and starts the graph. An inactive animator does
    // without until it is added.
    if (IsActiveAndEnabled())
        AddToManager();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = AnimatorClassDetail::InRange<int32_t>(mode, kCullAlwaysAnimate, kCullCompletely) ? mode : kCullAlwaysAnimate;
    // The mode decides whether renderers are watched at all, so they are registered afresh. A
    // value out of range has become kCullAlwaysAnimate by now.
    UpdateVisibility();
}

void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = AnimatorClassDetail::InRange<int32_t>(mode, kUpdateNormal, kUpdateUnscaledTime) ? mode : kUpdateNormal;
    // The mode has two effects: the clock is set here, and the phase in which the graph is
    // evaluated follows below.
    if (PlayableGraph* graph = GetGraph())
        graph->SetUpdateMode(m_UpdateMode == kUpdateUnscaledTime ? kGraphUpdateRealTime : kGraphUpdateGameTime);
    ApplyGraphUpdateMode();
}

// ---- visibility ----

void Animator::UnregisterRenderers()
{
    // Ids are stored instead of pointers, so a renderer that no longer exists is found as null and
    // skipped.
    for (int32_t id : m_VisibleRenderers)
        if (Object* renderer = Object::IDToPointer(id))
            Object::RemoveEvent(renderer, &Animator::OnRendererEvent, this);
    m_VisibleRenderers.clear();
}

void Animator::UpdateVisibility()
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Dropping the old registrations first keeps a repeated scan from listing a renderer twice.
    UnregisterRenderers();
    // Visibility cannot change in this mode, so no renderer needs to be watched.
    if (m_CullingMode == kCullAlwaysAnimate)
    {
        SetVisible(true);
        return;
    }
    Transform* root = gameObject->QueryTransform();
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    if (root != nullptr)
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* owner = transform->GetGameObject();
        for (int i = 0; owner != nullptr && i < owner->GetComponentCount(); ++i)
        {
            Object* component = owner->GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(&ClassType::Renderer))
                continue;
            m_VisibleRenderers.push_back(component->GetInstanceID());
            Object::AddEvent(component->GetEventListHead(), &Animator::OnRendererEvent, this);
        }
        // Pushed from last to first, so that they come off in order: children A, B, C go on as C,
        // B, A and A is visited next.
        for (int i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(transform->GetChild(i));
    }
    RecomputeVisibility();
}

// One visible renderer is enough. Without renderers a culled animator counts as not visible.
void Animator::RecomputeVisibility()
{
    bool visible = m_CullingMode == kCullAlwaysAnimate;
    for (int32_t id : m_VisibleRenderers)
    {
        Object* object = Object::IDToPointer(id);
        // The cast relies on UpdateVisibility, which stores the ids of renderers only.
        const Renderer* renderer = object != nullptr ? static_cast<const Renderer*>(object) : nullptr;
        visible = visible || (renderer != nullptr && renderer->IsVisibleInScene());
    }
    SetVisible(visible);
}

void Animator::SetVisible(bool visible)
{
    // Worked out before the store below, which happens even when the rest is skipped, so m_Visible
    // is current once the animator is active again.
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!IsWorldPlaying() || !IsActiveAndEnabled())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    const float frameDelta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (frameDelta == 0.0f || GetGraph() == nullptr)
        return;
    // Only the change from hidden to visible catches up; a repeated report of visibility does not
    // evaluate again.
    if (becameVisible && m_Output != nullptr && EnsureBound())
    {
        // A culled animator catches up at once: its own output alone, forced.
        m_Pending = true;
        dynamic_array<PlayableOutput*> own(kMemTempAlloc);
        own.push_back(m_Output);
        UpdateAnimators(own, m_CullingMode == kCullCompletely || m_Pending, true, true);
    }
    SetBoundSourcesPlayState();
}

void Animator::SetBoundSourcesPlayState()
{
    // Both conditions are needed: in the other culling modes the sources keep playing while
    // hidden.
    const bool paused = !m_Visible && m_CullingMode == kCullCompletely;
    for (const BoundOutput& bound : m_BoundOutputs)
        if (Playable* source = bound.source.Get())
        {
            if (paused)
                source->Pause();
            else
                source->Play();
        }
}

// Static because the event list calls a plain function; the animator comes back as the user data
// given to AddEvent.
void Animator::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case AnimatorClassDetail::kRendererBecameVisible:
            // One renderer in view settles it, without looking at the others.
            animator.SetVisible(true);
            break;
        case AnimatorClassDetail::kRendererBecameInvisible:
            // One renderer going out of view settles nothing, as another may still be seen, so all
            // are asked.
            animator.RecomputeVisibility();
            break;
        case kObjectEventDestroyed:
        {
            dynamic_array<int32_t>& renderers = animator.m_VisibleRenderers;
            const int32_t id = sender != nullptr ? sender->GetInstanceID() : 0;
            for (size_t i = 0; i < renderers.size(); ++i)
                if (renderers[i] == id)
                {
                    // The last entry fills the gap, as order does not matter here: removing 4 from
                    // 4, 7, 9 leaves 9, 7.
                    renderers[i] = renderers.back();
                    renderers.pop_back();
                    break;
                }
            // The renderer is on its way out: visibility counts the others only.
            bool visible = animator.m_CullingMode == kCullAlwaysAnimate;
            for (int32_t other : renderers)
                if (Object* object = Object::IDToPointer(other))
                    visible = visible || static_cast<const Renderer*>(object)->IsVisibleInScene();
            animator.SetVisible(visible);
            break;
        }
        default:
            break;
    }
}

// ---- stored form ----

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The sequence of the calls is the stored layout. Moving, adding or dropping a field changes
    // what existing data is read as, so it needs a new version and a branch like the one below.
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    // Applies to reading only; writing uses the current form in the other branch.
    if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(2))
    {
        // Stored before the update modes: a flag for running with the physics steps.
        bool animatePhysics = m_UpdateMode == kUpdateAnimatePhysics;
        // Starts from the current mode, then maps the flag: true becomes kUpdateAnimatePhysics,
        // false kUpdateNormal.
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
    }
    else
    {
        // Taken as stored; AfterLoad checks the range.
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    }
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending");
    // Pads after the single-byte flags. Without it the following fields would be looked for at
    // other offsets.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();
}

// The body of Transfer is a template in this .cpp, so each transfer type used elsewhere has to be
// instantiated explicitly below, or linking fails.
ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Animator)

template void Animator::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Animator::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Animator::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Animator::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Animator::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
