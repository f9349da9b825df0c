/*
 * Turns animation events that have come due into script method calls. Both ways of finding due
 * events end in DispatchAnimationEvent, which looks the method up on each script behaviour and has
 * the event converted to the one argument the method may take. FireStateEvents keeps its position
 * as an event index in the AnimationState between updates, while FireClipEvents keeps none and
 * compares event times with a given range. Handlers run in the middle of both walks and may change
 * the clip, so events are copied before they are dispatched.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// These byte counts drive raw copies into the managed event object, so they must match both the
// caller's records and the managed fields; a larger count would overwrite the fields that follow.
constexpr size_t kStateInfoBytes = 36;
constexpr size_t kClipInfoBytes = 8;

// The managed "AnimationEvent" for a method that takes one: its fields, in declaration order,
// receive the event's values, its source and the state and animator records.
ScriptingObjectPtr MakeManagedEvent(ScriptingClassPtr klass, const AnimationEvent& event, AnimationState* state, const void* stateInfo, const void* clipInfo)
{
    ScriptingObjectPtr object = Scripting::NewObject(klass);
    if (object == nullptr)
        return nullptr;
    std::vector<ScriptingFieldPtr> fields;
    Scripting::CollectFields(klass, fields);
    char* memory = static_cast<char*>(object);
    Object* parameter = event.objectReferenceParameter.Dereference();
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    ScriptingObjectPtr stateWrapper = state != nullptr && classes != nullptr && classes->animationState != nullptr
                                          ? Scripting::GetOrCreateHandleWrapper(&state->GetScriptingObject(), classes->animationState)
                                          : nullptr;
    // A state takes precedence over clip information. FireStateEvents passes only a state and gets
    // 1; FireClipEvents passes no state and gets 2, or 0 when its context has no clipInfo.
    const int32_t source = state != nullptr ? kAnimationEventSourceLegacy : (clipInfo != nullptr ? kAnimationEventSourceAnimator : kAnimationEventSourceNone);
    // Counts only the fields that reach the switch, so skipped ones do not shift the numbering.
    // Values are matched by position alone: reordering the managed fields would send them to the
    // wrong slots.
    size_t index = 0;
    for (ScriptingFieldPtr field : fields)
    {
        if ((Scripting::GetFieldFlags(field) & 0x10u) != 0)
            continue; // static fields hold no instance value
        const uint32_t offset = Scripting::GetFieldOffset(field);
        if (offset == 0xFFFFFFFFu)
            continue;
        char* slot = memory + offset;
        const auto put = [slot](const void* value, size_t bytes) { std::memcpy(slot, value, bytes); };
        const auto putReference = [slot](ScriptingObjectPtr value) { std::memcpy(slot, &value, sizeof(value)); };
        switch (index++)
        {
            case 0: put(&event.time, 4); break;
            case 1: putReference(Scripting::NewString(event.functionName.c_str())); break;
            case 2: putReference(Scripting::NewString(event.data.c_str())); break;
            case 3: putReference(parameter != nullptr ? Scripting::GetOrCreateWrapperForObject(parameter) : nullptr); break;
            case 4: put(&event.floatParameter, 4); break;
            case 5: put(&event.intParameter, 4); break;
            case 6: put(&event.messageOptions, 4); break;
            case 7: put(&source, 4); break;
            case 8: putReference(stateWrapper); break;
            case 9:
                if (stateInfo != nullptr)
                    put(stateInfo, kStateInfoBytes);
                else
                    std::memset(slot, 0, kStateInfoBytes);
                break;
            case 10:
            {
                // Stays zero without clip information. The first value is the clip's instance id;
                // the second carries the weight's raw bits and is passed on unchanged.
                int32_t clip[2] = {0, 0};
                if (clipInfo != nullptr)
                    std::memcpy(clip, clipInfo, kClipInfoBytes);
                // A clip that no longer exists is named by 0.
                if (clip[0] != 0 && Object::IDToPointer(clip[0]) == nullptr)
                    clip[0] = 0;
                put(clip, kClipInfoBytes);
                break;
            }
            default: break;
        }
    }
    return object;
}

// The managed class of an object: its script's for a script behaviour, else its native type's.
ScriptingClassPtr ScriptingClassOf(Object& object)
{
    if (object.IsDerivedFrom(&ClassType::MonoBehaviour))
        return static_cast<MonoBehaviour&>(object).GetClass();
    return Scripting::GetManagedClassForType(object.GetType());
}

enum class ArgumentFit
{
    kFits,
    kRefused,
};

// Adds the event's value for the method's one parameter, by the parameter's class.
ArgumentFit AddEventArgument(ScriptingMethodCall& call, ScriptingClassPtr parameter, const AnimationEvent& event, AnimationState* state, const void* stateInfo,
                             const void* clipInfo)
{
    // Exact class matches are tried first, then the engine object classes, then enums. A refusal
    // adds nothing to the call, and DispatchAnimationEvent then reports an error instead of
    // invoking the method.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (parameter == nullptr)
        return ArgumentFit::kRefused;
    if (parameter == common.single)
    {
        call.AddFloat(event.floatParameter);
        return ArgumentFit::kFits;
    }
    if (parameter == common.int32)
    {
        call.AddInt(event.intParameter);
        return ArgumentFit::kFits;
    }
    if (parameter == common.string)
    {
        call.AddString(event.data.c_str());
        return ArgumentFit::kFits;
    }
    const AnimationScriptingClasses* classes = AnimationScriptingClasses::GetIfModuleLoaded();
    if (classes != nullptr && classes->animationEvent != nullptr && parameter == classes->animationEvent)
    {
        call.AddObject(MakeManagedEvent(parameter, event, state, stateInfo, clipInfo));
        return ArgumentFit::kFits;
    }
    const ScriptingClassPtr engineObject = GetCoreScriptingClasses().object;
    if (engineObject != nullptr && Scripting::IsSubclassOf(parameter, engineObject))
    {
        Object* object = event.objectReferenceParameter.Dereference();
        // An event without a live object still calls the method, with null as its argument.
        if (object == nullptr)
        {
            call.AddObject(nullptr);
            return ArgumentFit::kFits;
        }
        const ScriptingClassPtr objectClass = ScriptingClassOf(*object);
        // The object must be of the parameter's class or derived from it. On a mismatch control
        // falls through to the enum test and ends in a refusal, so the method never receives an
        // object of the wrong class.
        if (objectClass != nullptr && Scripting::IsSubclassOf(objectClass, parameter))
        {
            call.AddObject(Scripting::GetOrCreateWrapperForObject(object));
            return ArgumentFit::kFits;
        }
    }
    if (Scripting::IsEnum(parameter))
    {
        call.AddEnum(event.intParameter);
        return ArgumentFit::kFits;
    }
    return ArgumentFit::kRefused;
}

int EventSign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}
} // namespace

// True does not mean that a method ran: behaviours without the method are passed over silently,
// and a refused argument is only logged.
bool DispatchAnimationEvent(const AnimationEvent& event, Component& target, AnimationState* state, const void* stateInfo, const void* clipInfo)
{
    GameObject* gameObject = target.GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    const uint32_t first = ClassType::MonoBehaviour.runtimeTypeIndex;
    const uint32_t span = ClassType::MonoBehaviour.descendantCount;
    // The component list may change under a handler: walk it by index and re-read each entry.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const ComponentPair& pair = gameObject->GetComponentPairAtIndex(i);
        // One unsigned comparison tests both ends of the type range. With first 100 and span 20,
        // index 105 gives 5 and passes, 120 gives 20 and is skipped, and 90 wraps to a huge value
        // and is skipped too.
        if (pair.component == nullptr || pair.typeIndex - first >= span)
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(pair.component);
        const ScriptingClassPtr klass = behaviour.GetClass();
        ScriptingMethodPtr method = klass != nullptr ? Scripting::FindMethodByName(klass, event.functionName.c_str()) : nullptr;
        ScriptingObjectPtr instance = method != nullptr ? behaviour.GetInstance() : nullptr;
        if (instance == nullptr)
            continue;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
        call.SetInstanceID(behaviour.GetInstanceID());
        const int parameters = Scripting::GetMethodParameterCount(method);
        bool fits = parameters == 0;
        if (parameters == 1)
        {
            const ScriptingClassPtr parameter = Scripting::GetClassFromType(Scripting::GetMethodParameterType(method, 0));
            fits = AddEventArgument(call, parameter, event, state, stateInfo, clipInfo) == ArgumentFit::kFits;
        }
        // Methods with two or more parameters also end here. Only this behaviour is skipped; the
        // remaining ones still get the event.
        if (!fits)
        {
            ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: "
                                     "string, float, int, enum, Object and AnimationEvent.",
                                     event.functionName.c_str(), Scripting::GetClassName(klass)),
                              behaviour.GetInstanceID());
            continue;
        }
        ScriptingObjectPtr result = nullptr;
        {
            // Handlers may not destroy objects immediately while the animation runs them.
            ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
            result = call.Invoke();
        }
        // This uses behaviour after its script has run, which relies on immediate destruction
        // having been disallowed during the call.
        if (result != nullptr)
            behaviour.StartCoroutineIfEnumerator(method, result);
    }
    return true;
}

// m_EventIndex names the next event to test and persists between updates, so a search is made only
// when the state asks for one. After each handler the state is examined again, because the handler
// may have moved, stopped or reversed it.
bool FireStateEvents(AnimationState& state, bool forward, Animation& owner, float target, float anchorWrapped, double anchorTime, bool reverse)
{
    AnimationClip* clip = state.GetClip();
    if (clip == nullptr)
        return true;
    const AnimationClip::Events& events = clip->GetEvents();
    const int32_t count = static_cast<int32_t>(events.size());
    if (state.GetEventIndexState() == AnimationState::kEventIndexSearch)
    {
        const float from = state.m_WrappedTime;
        int32_t found = -1;
        // Both searches rely on events sorted by time. For times 0.2, 0.5, 0.5, 0.9 and a wrapped
        // time of 0.5, forward finds index 1 and backward index 2, so either direction starts with
        // the first of the equal events it meets.
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                found = events[i].time >= from ? i : -1;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                found = events[i].time <= from ? i : -1;
        }
        if (found >= 0)
        {
            state.m_EventIndex = found;
            state.SetEventIndexState(AnimationState::kEventIndexValid);
        }
        else
        {
            state.SetEventIndexState(AnimationState::kEventIndexNone);
        }
    }
    if (state.m_EventIndex < 0)
        return true;
    const float speedAtEntry = state.m_SyncedSpeed;
    const float wrappedAtEntry = state.m_WrappedTime;
    for (;;)
    {
        const int32_t index = state.m_EventIndex;
        if (index >= count || index < 0)
            return true;
        // A copy: a handler may change the clip's events.
        const AnimationEvent event = events[index];
        // An event exactly at the target still fires. One beyond it leaves the index in place, so
        // the next update starts with that event.
        if (forward ? event.time > target : event.time < target)
            return true;
        DispatchAnimationEvent(event, owner, &state, nullptr, nullptr);
        // If the handler set a new time or kept the direction, its timing stands and the next
        // update searches again. If it only stopped or reversed the state, the state is put at the
        // event's own time.
        if (state.GetEventIndexState() == AnimationState::kEventIndexSearch)
        {
            // The handler changed the timing (set the time, stopped or reversed the state).
            if (EventSign(state.m_SyncedSpeed) == EventSign(speedAtEntry) || state.m_WrappedTime != wrappedAtEntry)
                return false;
            // With anchorWrapped 0.25, anchorTime 10.25 and an event at 0.75, the offset is 0.5
            // and the state's time becomes 10.75, or 9.75 when reverse is set.
            const double offset = static_cast<double>(event.time) - anchorWrapped;
            state.m_Time = anchorTime + (reverse ? -offset : offset);
            state.m_WrappedTime = event.time;
            if (state.m_SyncedSpeed == 0.0f)
            {
                state.m_EventIndex = index;
                state.SetEventIndexState(AnimationState::kEventIndexPaused);
            }
            else
            {
                // The state now runs the other way, so the index steps back past the event just
                // fired: after event 3 of a forward walk the next one is 2, and event 3 does not
                // fire twice.
                state.m_EventIndex = index + (forward ? -1 : 1);
                state.SetEventIndexState(AnimationState::kEventIndexValid);
            }
            return false;
        }
        state.m_EventIndex += forward ? 1 : -1;
        if (state.m_EventIndex < 0)
            return true;
        // The pointer is compared first, so clip is not read once the state has let go of it.
        if (state.GetClip() != clip || clip->GetEvents().size() != static_cast<size_t>(count))
            return false; // the clip went away or its events changed under the handler
    }
}

// Fires events after the previous time up to and including the current one, or the mirror of that
// when time runs backward. Time that advances under a negative speed matches neither branch and
// fires nothing.
void FireClipEvents(AnimationClip& clip, const AnimationEventContext& context, Component& target)
{
    const double current = context.currentTime;
    const double previous = context.previousTime;
    if (current == previous)
        return;
    const AnimationClip::Events& events = clip.GetEvents();
    if (events.empty())
        return;
    const double length = clip.GetAverageDuration();
    const bool negative = std::signbit(context.speed);
    const auto passCount = [&]() -> int64_t {
        // For a looping clip of length 2 at time 5, floor(2.5) + 1 gives 3 passes, with offsets 0,
        // 2 and 4. The zero test guards the division.
        if (current >= length && clip.IsLooping() && length != 0.0)
            return static_cast<int64_t>(std::floor(current / length)) + 1;
        return 1;
    };
    // A copy: handlers may change the clip.
    const std::vector<AnimationEvent> fired(events.begin(), events.end());
    if (previous < current && !negative)
    {
        const int64_t passes = passCount();
        for (int64_t pass = 0; pass < passes; ++pass)
        {
            const double offset = length * static_cast<double>(pass);
            for (const AnimationEvent& event : fired)
            {
                // At length 2 and current time 4, the third pass has offset 4 and an event at 0
                // would land exactly on the current time; it is left out there unless the context
                // allows it.
                if (pass == passes - 1 && passes >= 2 && !context.allowZeroInLastLoop && event.time == 0.0f)
                    continue;
                const double t = offset + event.time;
                if (current < t)
                    break;
                // Passes are counted from time zero, so earlier ones must be filtered out here.
                // With length 2, previous 3.5 and current 5, an event at 0.5 maps to 0.5, 2.5 and
                // 4.5, and only 4.5 fires.
                if (previous < t)
                    DispatchAnimationEvent(event, target, nullptr, context.stateInfo, context.clipInfo);
            }
        }
    }
    else if (current < previous)
    {
        const int64_t passes = length == 0.0 ? 1 : passCount();
        for (int64_t pass = 0; pass < passes; ++pass)
        {
            const double offset = length * static_cast<double>(pass);
            for (size_t i = fired.size(); i-- > 0;)
            {
                const double t = fired[i].time - offset;
                // The range includes the current time and excludes the previous one, so an event
                // on the boundary between two updates is not fired again by the second.
                if (current <= t && t < previous)
                    DispatchAnimationEvent(fired[i], target, nullptr, context.stateInfo, context.clipInfo);
                if (t <= current)
                    break;
            }
        }
    }
}
