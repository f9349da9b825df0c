// Engine messages to scripts, calls of a script method with an optional argument (and the
// conversions they allow), and the cache of methods found by name. Main thread.
#include <cstring>

// The library's hash compiled into this file (its header-only form): the name cache hashes a
// fixed 16-byte key on every lookup.
#define XXH_INLINE_ALL
#include <xxhash.h>
#undef XXH_INLINE_ALL

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Utilities/Format.h"

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace ScriptMessagesDetail
{
// Seeds both the hash of the method name and the hash of the whole key.
constexpr uint32_t kNameHashSeed = 0x8f37154bu;

// ECMA-335 element types of parameters and arguments.
enum ElementType : int
{
    // These numbers are compared with what GetTypeKind returns, and the first through kElementR8
    // form the range IsPrimitiveElement tests, so neither values nor bounds can change freely.
    kElementBoolean = 0x02,
    kElementI4 = 0x08,
    kElementR4 = 0x0c,
    kElementR8 = 0x0d,
    kElementString = 0x0e,
    kElementValueType = 0x11,
    kElementClass = 0x12,
    kElementObject = 0x1c,
};

struct MethodNameKey
{
    ScriptingClassPtr klass = nullptr;
    // Wider than the 32-bit hash stored in it: next to an 8-byte pointer this leaves no padding,
    // so equal keys have equal bytes and hash alike.
    uint64_t nameHash = 0;
};
static_assert(sizeof(MethodNameKey) == 16, "the key is hashed as 16 bytes");

struct MethodNameKeyHasher
{
    // The start bucket comes from bits 5 and up of the key hash.
    static constexpr uint32_t kStartShift = 5;
    uint32_t operator()(const MethodNameKey& key) const { return XXH32(&key, sizeof(key), kNameHashSeed); }
    // Different keys can share a bucket, so both the class and the name hash must match.
    bool Equal(const MethodNameKey& a, const MethodNameKey& b) const { return a.klass == b.klass && a.nameHash == b.nameHash; }
};

using MethodNameCache = HashMap<MethodNameKey, ScriptingMethodPtr, MethodNameKeyHasher>;

// The cache is created on the first call and never deleted, so no destructor runs at exit;
// ClearScriptMethodNameCache only empties it.
MethodNameCache& NameCache()
{
    static MethodNameCache* cache = ONDREL_NEW(MethodNameCache, kMemLazyScriptCache)(kMemLazyScriptCache);
    return *cache;
}

int ElementTypeOfClass(ScriptingClassPtr klass)
{
    return Scripting::GetTypeKind(Scripting::GetClassType(klass));
}

// A range test, so it also accepts the kinds between the named ones. For example 0x0a, a 64-bit
// integer, counts as primitive, but ConvertArgument has no conversion for it and passes it only
// when the argument has exactly that kind.
bool IsPrimitiveElement(int type)
{
    return type >= kElementBoolean && type <= kElementR8;
}

// Copies size bytes into the new box, so size must be that of the value type klass describes.
// Gives null when the box could not be created.
ScriptingObjectPtr BoxNew(ScriptingClassPtr klass, const void* value, size_t size)
{
    ScriptingObjectPtr box = Scripting::NewObject(klass);
    if (box != nullptr)
        std::memcpy(Scripting::UnboxValue(box), value, size);
    return box;
}

// The argument to pass for the parameter type, converted where the rules allow: an object, or a
// box whose contents are passed. Null when no native conversion applies.
ScriptingObjectPtr ConvertArgument(ScriptingTypePtr parameterType, ScriptingObjectPtr argument, bool& byValue)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const int parameter = Scripting::GetTypeKind(parameterType);
    ScriptingClassPtr parameterClass = Scripting::GetClassFromType(parameterType);
    ScriptingClassPtr argumentClass = Scripting::GetObjectClass(argument);
    // A null argument gets kind 0, which matches none of the element types above.
    const int given = argument != nullptr ? ElementTypeOfClass(argumentClass) : 0;
    byValue = false;
    if (IsPrimitiveElement(parameter))
    {
        // Tells the caller to pass a pointer to the box's contents instead of the box; it matters
        // only when the result is not null.
        byValue = true;
        // With equal kinds the caller's own box is passed on and nothing is allocated.
        if (given == parameter)
            return argument;
        const void* value = argument != nullptr ? Scripting::UnboxValue(argument) : nullptr;
        if (value == nullptr)
            return nullptr;
        // Widens or narrows to a float: a boxed int 3 or double 3.0 becomes a new box holding
        // 3.0f.
        if (parameter == kElementR4 && (given == kElementR8 || given == kElementI4))
        {
            const float converted = given == kElementR8 ? static_cast<float>(*static_cast<const double*>(value))
                                                        : static_cast<float>(*static_cast<const int32_t*>(value));
            return BoxNew(common.single, &converted, sizeof(converted));
        }
        if (parameter == kElementR8 && (given == kElementR4 || given == kElementI4))
        {
            const double converted = given == kElementR4 ? static_cast<double>(*static_cast<const float*>(value))
                                                         : static_cast<double>(*static_cast<const int32_t*>(value));
            return BoxNew(common.doubleType, &converted, sizeof(converted));
        }
        // For example 2.9 becomes 2 and -2.9 becomes -2.
        if (parameter == kElementI4 && (given == kElementR8 || given == kElementR4))
        {
            // Truncation toward zero; NaN and values out of range give INT_MIN rather than undefined behaviour.
            const int32_t converted =
                given == kElementR8 ? mr::ToInt32(*static_cast<const double*>(value)) : mr::ToInt32(*static_cast<const float*>(value));
            return BoxNew(common.int32, &converted, sizeof(converted));
        }
        // Other pairs, such as a boolean given for an int, have no rule here; null makes
        // InvokeMethodOrCoroutine fall back to reflection.
        return nullptr;
    }
    if (parameter == kElementString)
        return given == kElementString ? argument : nullptr;
    // An object parameter takes anything, and byValue stays false, so a boxed number is passed as
    // the box itself.
    if (parameter == kElementObject)
        return argument;
    if (parameter == kElementValueType)
    {
        byValue = true;
        // A value type must match exactly, since its contents are passed as raw memory and have to
        // have the layout the method expects.
        return argument != nullptr && argumentClass == parameterClass ? argument : nullptr;
    }
    // What is left is treated as a reference: the argument's class has to pass the subclass test
    // against the parameter's class.
    if (argument != nullptr && parameterClass != nullptr && Scripting::IsSubclassOf(argumentClass, parameterClass))
        return argument;
    return nullptr;
}

// Chooses the conversion by the address of the message's type record. The call flag turns false
// only for a managed object of the wrong class; a null result with call still true means that the
// method is to be called with null.
ScriptingObjectPtr ManagedArgumentForMessage(MonoBehaviour& behaviour, ScriptingMethodPtr method, const MessageData& data, bool& call)
{
    call = true;
    const TypeRecord* type = data.type;
    if (type == &MessageParameterType::Collision)
    {
        IPhysics* physics = GetIPhysics();
        // Without a physics module the argument is null and the message is still delivered.
        return physics != nullptr ? physics->ConvertCollisionToManaged(static_cast<const CollisionRecord*>(data.pointerValue)) : nullptr;
    }
    if (type == &MessageParameterType::Collision2D)
    {
        IPhysics2D* physics = GetIPhysics2D();
        return physics != nullptr ? physics->ConvertContactToCollision2D(data.pointerValue) : nullptr;
    }
    if (type == &MessageParameterType::MonoObject)
    {
        ScriptingObjectPtr object = data.scriptingObject;
        ScriptingClassPtr parameterClass = Scripting::GetClassFromType(Scripting::GetMethodParameterType(method, 0));
        // A null object skips the class test and is passed as null; the test applies only when
        // both classes are known.
        if (object != nullptr && parameterClass != nullptr && !Scripting::IsSubclassOf(Scripting::GetObjectClass(object), parameterClass))
        {
            ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.", Scripting::GetMethodName(method),
                                  Scripting::GetClassName(parameterClass), Scripting::GetClassName(Scripting::GetObjectClass(object))),
                behaviour.GetInstanceID());
            call = false;
        }
        return object;
    }
    // Every remaining type is taken to carry an engine object in pointerValue, so a sender using a
    // new non-object type needs its own branch above.
    return Scripting::GetOrCreateWrapper(static_cast<Object*>(data.pointerValue));
}
} // namespace ScriptMessagesDetail

// A message can be handled when the managed instance exists and the script has a method in the
// message's slot; whether the behaviour is enabled is left to HandleNotifications.
bool MonoBehaviour::CanHandleNotification(Object* receiver, int messageIndex, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr && behaviour->GetMethod(kScriptSlotFirstMessage + messageIndex) != nullptr;
}

// Delivers one message in stages: drop it if the script is a state machine, has no method for it,
// has no instance, or is disabled and the message opts out; then build the argument, call the
// method, and start a coroutine if it returned one. The checks on plain fields come first because
// most components have nothing to do for most messages.
void MonoBehaviour::HandleNotifications(Object* receiver, int messageIndex, MessageData& data)
{
    using namespace ScriptMessagesDetail;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    // Every message to every component of a game object comes here: the fields are read directly.
    if (behaviour.m_ScriptCache != nullptr && behaviour.m_ScriptCache->IsStateMachine())
        return;
    // Message methods sit in one run of the method table, so the index is an offset from the first
    // message slot. A slot outside the table counts as no method, and the message is dropped.
    const int slot = kScriptSlotFirstMessage + messageIndex;
    ScriptingMethodPtr method =
        behaviour.m_Methods != nullptr && slot >= 0 && slot < behaviour.m_MethodCount ? behaviour.m_Methods[slot] : nullptr;
    if (method == nullptr)
        return;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    // The message's options matter only for a disabled behaviour.
    if (!behaviour.GetEnabled())
    {
        const MessageIdentifier* message = GetMessageIdentifierFromID(messageIndex);
        // A message whose identifier is not found has no options to read and is delivered even to
        // a disabled behaviour.
        if (message != nullptr && message->HasOption(MessageIdentifier::kDontSendToDisabled))
            return;
    }

    const TypeRecord* type = data.type;
    ScriptingExceptionPtr exception = nullptr;
    if (type == nullptr || type == &MessageParameterType::Void)
    {
        // No argument to pass: the runtime is called directly with the pointers of an empty
        // argument list (all null); a script instance is a reference-type object.
        static void* s_NoArguments[ScriptingArgumentList::kMaxArguments] = {};
        ScriptingObjectPtr result = mirrak_runtime_invoke_instance(
            method, static_cast<MirrakObject*>(instance), s_NoArguments, reinterpret_cast<MirrakException**>(&exception));
        if (exception != nullptr) [[unlikely]]
        {
            // This path bypasses ScriptingMethodCall, so the exception has to be logged here.
            Scripting::LogException(exception, behaviour.GetInstanceID(), nullptr, true);
            return;
        }
        if (result != nullptr)
            behaviour.StartCoroutineIfEnumerator(method, result);
        return;
    }
    // From here on the message carries an argument, which goes through an argument list. A bool
    // travels in intValue, where any nonzero number means true.
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
    call.SetInstanceID(behaviour.GetInstanceID());
    if (type == &MessageParameterType::Int)
        call.AddInt(data.intValue);
    else if (type == &MessageParameterType::Float)
        call.AddFloat(data.floatValue);
    else if (type == &MessageParameterType::Bool)
        call.AddBoolean(data.intValue != 0);
    else if (type != nullptr && type != &MessageParameterType::Void && Scripting::GetMethodParameterCount(method) > 0)
    {
        // Reached only when the method takes a parameter, so a handler declared without one does
        // not pay for building a collision object or wrapper.
        bool proceed = true;
        ScriptingObjectPtr argument = ManagedArgumentForMessage(behaviour, method, data, proceed);
        if (!proceed)
            return;
        call.AddObject(argument);
    }
    // The int, float and bool branches add their value without looking at how many parameters the
    // method has, so the count is settled here, before the call.
    call.AdjustArgumentCount();
    ScriptingObjectPtr result = call.Invoke(&exception);
    // After an exception the result is not used and no coroutine starts.
    if (exception == nullptr && result != nullptr)
        behaviour.StartCoroutineIfEnumerator(method, result);
}

// Calls a method with at most one argument, trying the cheap ways first: a direct call without
// parameters, then native conversion, then reflection. A null result is ambiguous: the method
// returned nothing, the call was refused with a logged error, or the script threw. Only the last
// is reported through exception.
ScriptingObjectPtr MonoBehaviour::InvokeMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    using namespace ScriptMessagesDetail;
    ScriptingExceptionPtr local = nullptr;
    // The call always gets somewhere to write, and the caller's pointer is cleared before the
    // early returns so that it holds no old exception.
    ScriptingExceptionPtr* out = exception != nullptr ? exception : &local;
    *out = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
    call.SetInstanceID(GetInstanceID());
    // The exception goes back to the caller instead; InvokeMethodOrCoroutineChecked, for one, logs
    // it itself.
    call.SetLogException(false);
    const int parameters = Scripting::GetMethodParameterCount(method);
    // An argument given to a method without parameters is dropped without an error.
    if (parameters == 0)
        return call.Invoke(out);
    const char* name = Scripting::GetMethodName(method);
    // Null counts as no argument given, so it is refused even where the parameter is a reference
    // type.
    if (argument == nullptr && parameters > 0)
    {
        ErrorStringObject(Format("Failed to call function %s of class %s\n", name, GetScriptClassNameForLog().c_str()) +
                              Format("Calling function %s with no parameters but the function requires %d.", name, parameters),
            GetInstanceID());
        return nullptr;
    }
    // Only one argument can be supplied; given one for a method taking three, the error reports 1
    // against 3.
    if (parameters >= 2)
    {
        ErrorStringObject(Format("Failed to call function %s of class %s\n", name, GetScriptClassNameForLog().c_str()) +
                              Format("Calling function %s with 1 parameter but the function requires %d.", name, parameters),
            GetInstanceID());
        return nullptr;
    }
    bool byValue = false;
    if (ScriptingObjectPtr converted = ConvertArgument(Scripting::GetMethodParameterType(method, 0), argument, byValue))
    {
        // A value goes in as a pointer to the contents of its box, an object as the reference
        // itself.
        if (byValue)
            call.AddStructPointer(Scripting::UnboxValue(converted));
        else
            call.AddObject(converted);
        return call.Invoke(out);
    }
    // No native conversion: the managed side calls it by reflection.
    ScriptingMethodPtr invokeMember = GetCoreScriptingClasses().invokeMember;
    if (invokeMember == nullptr)
        return nullptr;
    ScriptingMethodCall reflective(invokeMember);
    reflective.SetInstanceID(GetInstanceID());
    reflective.SetLogException(false);
    // The managed helper receives the target, the method's name and the argument in this order,
    // which has to match its signature.
    reflective.AddObject(instance);
    reflective.AddString(name);
    reflective.AddObject(argument);
    return reflective.Invoke(out);
}

// Logs an exception instead of returning it. Null therefore does not mean failure: a method that
// ran normally but is no coroutine also gives null.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodOrCoroutine(method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, GetInstanceID());
        return nullptr;
    }
    return result != nullptr ? StartCoroutineIfEnumerator(method, result) : nullptr;
}

// Goes by the method's declared return type, which must be exactly the enumerator interface. A
// method declared to return object starts nothing, even if the object it returns is an enumerator.
Coroutine* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    const ScriptingClassPtr enumerator = GetCommonScriptingClasses().iEnumerator;
    if (result == nullptr || enumerator == nullptr || Scripting::GetClassFromType(Scripting::GetMethodReturnType(method)) != enumerator)
        return nullptr;
    Coroutine* coroutine = nullptr;
    Coroutine::StartCoroutine(this, result, method, &coroutine);
    return coroutine;
}

// Tries the loaded script first, then the class, and ends with an empty string, so error messages
// can be built for a behaviour that has neither.
core::string MonoBehaviour::GetScriptClassNameForLog() const
{
    if (MonoScript* script = GetLoadedScript())
        return script->GetScriptClassName();
    if (ScriptingClassPtr klass = GetClass())
        return Scripting::GetClassName(klass);
    return core::string();
}

// Looks the method up by class and name hash and searches the class hierarchy only on a miss.
// Entries hold plain class and method pointers, so they are usable only while those classes stay
// loaded.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    using namespace ScriptMessagesDetail;
    if (klass == nullptr || name == nullptr)
        return nullptr;
    MethodNameKey key;
    key.klass = klass;
    key.nameHash = XXH32(name, std::strlen(name), kNameHashSeed);
    MethodNameCache& cache = NameCache();
    // Find returns a pointer to the stored value, so a stored null is still a hit.
    if (ScriptingMethodPtr* found = cache.Find(key))
        return *found;
    ScriptingMethodPtr method = Scripting::FindMethodUpHierarchy(klass, name, Scripting::kMethodFilterInstanceOnly);
    // A failed search is stored too, so asking again for a missing method does not walk the
    // hierarchy a second time.
    cache.Insert(key, method);
    return method;
}

// Forgets found and missing methods alike, so the next lookup of each name searches again.
void ClearScriptMethodNameCache()
{
    ScriptMessagesDetail::NameCache().Clear();
}
