/*
 * Registers the animation module's hooks during static initialisation and holds the code they run.
 * Start-up fills the shared IAnimation, solver table and skinning slots and joins a callback list;
 * clean-up leaves the list and empties a slot only if it still holds the module's own value.
 * OnScriptClassInfo and OnClipChanged are callbacks that push class flags and clip data into
 * objects owned elsewhere.
 */
#include "Runtime/Animation/AnimationModuleRegistration.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
void AnimationModuleSecondHook()
{
}

// The call in the initialiser is what registers the hooks; the constant gives it a place to run.
const bool kAnimationModuleRegistered = RegisterAnimationModule();
} // namespace

bool RegisterAnimationModule()
{
    return SetStaticallyLinkedModuleHooks("Animation", &InitializeAnimationModule, &AnimationModuleSecondHook, &CleanupAnimationModule);
}

void InitializeAnimationModule()
{
    // Published before the classes initialise, so that their bindings can register.
    if (GetIAnimation() == nullptr)
        SetIAnimation(ONDREL_NEW_ALIGNED(QuorrelAnimation, kMemAnimation, 16)());
    EngineCallbackLists::Get().scriptCacheCreated.RegisterIfAbsent(&OnScriptClassInfo);
    quorrel::SetHumanSolverTable(&quorrel::GetHumanSolverKernels());
    SetSkinningFunction(&ComputeSkinMatrices);
}

void CleanupAnimationModule()
{
    EngineCallbackLists::Get().scriptCacheCreated.Unregister(&OnScriptClassInfo);
    // A table installed by other code stays in place; the skinning function below gets the same
    // test.
    if (quorrel::GetHumanSolverTable() == &quorrel::GetHumanSolverKernels())
        quorrel::SetHumanSolverTable(nullptr);
    if (GetSkinningFunction() == &ComputeSkinMatrices)
        SetSkinningFunction(nullptr);
    IAnimation* animation = GetIAnimation();
    // The cast gives null for an empty slot and for another implementation alike, and neither is
    // deleted here.
    if (QuorrelAnimation* own = dynamic_cast<QuorrelAnimation*>(animation))
    {
        // Emptied before the delete, so that GetIAnimation does not hand out a destroyed object.
        SetIAnimation(nullptr);
        ONDREL_DELETE(own, kMemAnimation);
    }
}

void OnScriptClassInfo(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    const ScriptingClassPtr klass = cache->GetClass();
    // Without the module's assembly no class can derive from its types: the flags stay clear.
    if (classes == nullptr || klass == nullptr)
        return;
    const bool stateMachine = Scripting::IsSubclassOf(klass, classes->stateMachineBehaviour);
    // A null attribute handle means the class was not found, so the flag is false without a query.
    const bool shared = classes->sharedBetweenAnimatorsAttribute != nullptr && Scripting::ClassHasAttribute(klass, classes->sharedBetweenAnimatorsAttribute);
    cache->SetStateMachineFlags(stateMachine, shared);
}

void OnClipChanged(AnimationClip* clip, AnimationStateList& states)
{
    for (ListNode<AnimationState>* node = states.front(); node != nullptr;)
    {
        // Taken before the state is touched, so the walk does not depend on what the calls below
        // do to this node.
        ListNode<AnimationState>* next = states.next(*node);
        AnimationState& state = *node->GetOwner();
        if (clip != nullptr)
        {
            const std::pair<float, float> range = clip->GetRange();
            state.SetRange(range.first, range.second);
            state.SetFlag(AnimationState::kHasEvents, !clip->GetEvents().empty());
            state.SetEventIndexState(AnimationState::kEventIndexSearch);
        }
        else
        {
            state.ClearClip();
        }
        state.MarkDirty(AnimationState::kRebindCurves);
        node = next;
    }
    // Emptied after the walk, because clearing inside the loop would cut the links it still
    // follows.
    if (clip == nullptr)
        states.clear();
}
