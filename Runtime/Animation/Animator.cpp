#include "Runtime/Animation/Animator.h"

#include <algorithm>

#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace AnimatorClassDetail
{
const char* const kStateMessageNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"};
const char* const kStateMachineMessageNames[] = {"OnStateMachineEnter", "OnStateMachineExit"};
constexpr int kMessageSlotCount = 7;

// The method the finder keeps, or null. `expected` holds the full signature (the base
// arguments, then the controller playable); `baseCount` is the number of arguments every call
// passes.
ScriptingMethodPtr FindBehaviourMessage(ScriptingMethodPtr found, ScriptingClassPtr klass, Object* context, const ScriptingClassPtr* expected,
    int baseCount)
{
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    const ScriptingClassPtr stop = classes != nullptr ? classes->stateMachineBehaviour : nullptr;
    ScriptingMethodPtr method = Scripting::FindDeclaredMethodBelow(Scripting::GetMethodName(found), klass, stop);
    if (method == nullptr || !Scripting::IsInstanceMethod(method))
        return nullptr;
    const int count = Scripting::GetMethodParameterCount(method);
    if (count == baseCount || count == baseCount + 1)
        return CheckScriptMethodParameters(method, klass, expected, count, context);
    // Other shapes are not checked as a signature; still, a parameter that receives one of the
    // base arguments must be able to take it, or the call would hand it a value of another type.
    return CheckScriptMethodParameterTypes(method, klass, expected, std::min(count, baseCount), context);
}
} // namespace AnimatorClassDetail

ScriptingMethodPtr Animator::FindStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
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
    InitBuiltinBindingNames();
    InitializeHumanNameTables();
    int slot = kScriptSlotFirstAnimationState;
    for (const char* name : kStateMessageNames)
        RegisterScriptMessageSlot(slot++, &Animator::FindStateMessageMethod, name);
    for (const char* name : kStateMachineMessageNames)
        RegisterScriptMessageSlot(slot++, &Animator::FindStateMachineMessageMethod, name);
}

void Animator::CleanupClass()
{
    CleanupHumanNameTables();
    CleanupBuiltinBindingNames();
    // An engine started again in the process names them afresh; caches built in between find none.
    for (int i = 0; i < AnimatorClassDetail::kMessageSlotCount; ++i)
        RegisterScriptMessageSlot(kScriptSlotFirstAnimationState + i, nullptr, nullptr);
}

namespace
{
// The component itself is not produced here: files that hold one meet the class list's
// missing-factory handling.
const bool kAnimatorAttached =
    AttachClassImplementation(ClassType::Animator, ClassImplementation{nullptr, 0, &Animator::InitializeClass, nullptr, &Animator::CleanupClass});
} // namespace
