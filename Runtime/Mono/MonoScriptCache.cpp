/*
 * Builds, shares and frees the per-class table of script methods that the engine calls.
 * AcquireScriptCache asks the manager's registry first; on a miss BuildScriptCache classifies the
 * class, gathers its methods by name, fills the fixed slots and then the message slots, and runs
 * the created callbacks, after which Retain offers the cache to the registry. A method with a bad
 * signature is reported and its slot stays null. The builds share g_FixedSlots, so slots must be
 * registered before the first cache that needs them is built.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Utilities/Format.h"

namespace MonoScriptCacheDetail
{
// A null checker means the default rule of no parameters; a null name means the slot is unused and
// is skipped.
struct FixedSlot
{
    const char* name;
    ScriptMethodChecker checker;
};

ScriptingMethodPtr CheckRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr renderTexture = GetCoreScriptingClasses().renderTexture;
    // Both parameters are held to the same class, and a wrong count or type leaves the slot empty.
    const ScriptingClassPtr expected[] = {renderTexture, renderTexture};
    return CheckScriptMethodParameters(method, klass, expected, 2, context);
}

ScriptingMethodPtr CheckSerializeNetworkView(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The order is that of the method's parameters; the one-parameter form is checked against the
    // first entry alone.
    const ScriptingClassPtr expected[] = {core.bitStream, core.networkMessageInfo};
    // One parameter or two: the two-parameter form is the reference for the reported count.
    if (Scripting::GetMethodParameterCount(method) == 1)
        return CheckScriptMethodParameters(method, klass, expected, 1, context);
    // Methods with no parameters or with three and more also end up here, and are rejected with a
    // message asking for exactly 2.
    return CheckScriptMethodParameters(method, klass, expected, 2, context);
}

ScriptingMethodPtr CheckNetworkInstantiate(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const ScriptingClassPtr expected[] = {GetCoreScriptingClasses().networkMessageInfo};
    return CheckScriptMethodParameters(method, klass, expected, 1, context);
}

ScriptingMethodPtr CheckAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const ScriptingClassPtr expected[] = {common.singleArray, common.int32};
    return CheckScriptMethodParameters(method, klass, expected, 2, context);
}

// Written at start-up only (slots 22 to 28 by the animation module), read by every build.
FixedSlot g_FixedSlots[kScriptSlotFixedCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"__internalAwake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
};

int ScriptManagerInstanceID()
{
    MonoManager* manager = GetMonoManagerPtr();
    // 0 stands for no manager, so errors can still be reported before one exists.
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void ReportCacheError(const core::string& message, Object* context)
{
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kScriptCacheErrorMode, context != nullptr ? context->GetInstanceID() : 0,
        ScriptManagerInstanceID());
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return Scripting::GetClassFromType(Scripting::GetMethodParameterType(method, index));
}

bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    const ScriptingClassPtr enumerator = GetCommonScriptingClasses().iEnumerator;
    // The null test keeps an unresolved return type from matching an enumerator class that is
    // itself unresolved. The comparison is exact: a class that merely implements the interface
    // does not count as a coroutine.
    return enumerator != nullptr && Scripting::GetClassFromType(Scripting::GetMethodReturnType(method)) == enumerator;
}

bool IsEngineObjectType(const TypeRecord* type)
{
    // A type without an assigned runtime index counts as no engine type, and the derivation test
    // is not reached for it.
    return type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned &&
           ClassType::Object.runtimeTypeIndex != kRuntimeTypeIndexUnassigned && type->IsDerivedFrom(&ClassType::Object);
}

// The core library class that carries a plain message parameter type.
ScriptingClassPtr PlainClassFor(const TypeRecord* type)
{
    // Types are told apart by the address of their record. Any other type gives null, which the
    // caller must not take for a match with a null parameter class.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (type == &MessageParameterType::Int)
        return common.int32;
    if (type == &MessageParameterType::Float)
        return common.single;
    if (type == &MessageParameterType::Bool)
        return common.boolean;
    return nullptr;
}

// Whether a message method's one parameter class can take the message's argument.
bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter)
{
    // The tests run from the specific to the general, and the first one that accepts decides.
    if (message.scriptParameterTypeName != nullptr && parameter != nullptr &&
        Scripting::ClassFromAssembly("OndrelEngine.dll", "OndrelEngine", message.scriptParameterTypeName) == parameter)
        return true;
    if (parameter != nullptr && parameter == GetCommonScriptingClasses().systemObject)
        return true;
    const TypeRecord* type = message.parameterType;
    // A message carrying a managed object takes any parameter class, even one that could not be
    // resolved.
    if (type == &MessageParameterType::MonoObject)
        return true;
    MonoManager* manager = GetMonoManagerPtr();
    const TypeRecord* native = manager != nullptr ? manager->NativeTypeForClass(parameter) : nullptr;
    // Plain arguments need an exact match: an Int message accepts an int32 parameter but not a
    // single.
    if (!IsEngineObjectType(type))
        return (native != nullptr && native == type) || (parameter != nullptr && parameter == PlainClassFor(type));
    // Engine objects may be received as a base type. If B derives from A, a message carrying B
    // fits a parameter of type A or B, but not one of a type derived from B.
    return IsEngineObjectType(native) && type->IsDerivedFrom(native);
}

// Every instance method of the class and its parents up to OndrelEngine.Object, by name: the most
// derived declaration wins, and within one class the first declared.
std::map<std::string, ScriptingMethodPtr> GatherInstanceMethods(ScriptingClassPtr klass)
{
    std::vector<ScriptingMethodPtr> methods;
    const ScriptingClassPtr stop = GetCoreScriptingClasses().object;
    for (ScriptingClassPtr c = klass; c != nullptr; c = Scripting::GetParentClass(c))
    {
        Scripting::CollectMethods(c, methods);
        // Tested after collecting, so the methods of the stop class itself are included. If that
        // class is unresolved, the walk goes on to the root.
        if (c == stop)
            break;
    }
    std::map<std::string, ScriptingMethodPtr> byName;
    // The list runs from the derived class to its parents, so walking it backwards lets later
    // writes win. With Derived.Update at 0 and Base.Update at 2, the base's is stored first and
    // then overwritten. Overloads share one entry.
    for (size_t i = methods.size(); i-- > 0;)
    {
        // Static methods are dropped before they reach the map, so a static Update in a derived
        // class does not hide an inherited instance Update.
        if (Scripting::IsInstanceMethod(methods[i]))
            byName[Scripting::GetMethodName(methods[i])] = methods[i];
    }
    return byName;
}

int Classify(ScriptingClassPtr klass)
{
    // The order decides the result: null has to go before the queries on the class, and an
    // abstract MonoBehaviour is reported as abstract and not as a valid component.
    if (klass == nullptr)
        return kScriptKindMissingClass;
    if (Scripting::IsAbstract(klass) || Scripting::IsInterface(klass))
        return kScriptKindAbstract;
    if (Scripting::IsGenericDefinition(klass) || Scripting::IsGenericInstance(klass))
        return kScriptKindGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // An unresolved core class skips its test, so with both unresolved a class ends as not
    // derived.
    if (core.monoBehaviour != nullptr && Scripting::ClassHasParent(klass, core.monoBehaviour))
        return kScriptKindMonoBehaviour;
    if (core.scriptableObject != nullptr && Scripting::ClassHasParent(klass, core.scriptableObject))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

void FillFixedSlots(MonoScriptCache& cache, dynamic_array<ScriptingMethodPtr>& slots, const std::map<std::string, ScriptingMethodPtr>& methods,
    Object* context)
{
    // The class must be non-null here; BuildScriptCache ensures it by returning early for a
    // missing class.
    const char* className = Scripting::GetClassName(cache.GetClass());
    for (int slot = 0; slot < kScriptSlotFixedCount; ++slot)
    {
        const FixedSlot& fixed = g_FixedSlots[slot];
        // The table lists 22 names for 29 slots, so slots 22 to 28 stay null until
        // RegisterScriptMessageSlot fills them.
        if (fixed.name == nullptr)
            continue;
        auto found = methods.find(fixed.name);
        if (found == methods.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // A checker decides alone: its result, null included, goes into the slot, and the
        // coroutine test below is not applied.
        if (fixed.checker != nullptr)
        {
            slots[slot] = fixed.checker(method, cache.GetClass(), context);
            continue;
        }
        if (Scripting::GetMethodParameterCount(method) > 0)
        {
            ReportCacheError(core::string("Script error (") + className + "): " + fixed.name + "() can not take parameters.", context);
            continue;
        }
        // "Start" and "Main" each have two slots, one that accepts coroutines (11, 12) and one
        // that does not (5, 6). An enumerator Start fills 11 and silently leaves 5 null; an
        // enumerator Update is an error.
        if (ReturnsEnumerator(method))
        {
            if (slot == kScriptSlotStart || slot == kScriptSlotMain)
                slots[slot] = method;
            else if (slot != kScriptSlotStartNoCoroutine && slot != kScriptSlotMainNoCoroutine)
                ReportCacheError(core::string("Script error (") + className + "): " + fixed.name + "() can not be a coroutine.", context);
            continue;
        }
        // A plain Start passes here on both of its rounds and so fills slots 5 and 11 alike; a
        // caller can tell a coroutine by slot 5 being null.
        slots[slot] = method;
    }
}

void FillMessageSlots(MonoScriptCache& cache, dynamic_array<ScriptingMethodPtr>& slots, const std::map<std::string, ScriptingMethodPtr>& methods,
    Object* context)
{
    const char* className = Scripting::GetClassName(cache.GetClass());
    for (const MessageIdentifier* message : GetMessageIdentifiers())
    {
        // A negative ID would index into the fixed slots or before the table, so such a message
        // gets no entry.
        if (message == nullptr || !message->HasOption(MessageIdentifier::kSendToScripts) || message->messageID < 0)
            continue;
        // Message 3, for instance, lands in slot 29 + 3 = 32.
        const size_t slot = kScriptSlotFirstMessage + static_cast<size_t>(message->messageID);
        auto found = methods.find(message->name);
        // The table is sized by the number of messages, so an ID at or above that number has no
        // room and is passed over.
        if (slot >= slots.size() || found == methods.end())
            continue;
        ScriptingMethodPtr method = found->second;
        // This is a warning and no rejection: the method goes through the checks below and can
        // still be called.
        if (std::string_view(message->name) == "OnLevelWasLoaded")
            ReportLogMessage(Format("%s was found on %s\n%s", message->name, className,
                                 "This message has been deprecated and will be removed in a later version of Ondrel.\nAdd a delegate to "
                                 "SceneManager.sceneLoaded instead to get notifications after scene loading has completed")
                                 .c_str(),
                0, __FILE__, __LINE__, kLogModeWarning, context != nullptr ? context->GetInstanceID() : 0);
        const core::string prefix = core::string("Script error: ") + message->name + "\n";
        const char* suffix = "The message will be ignored.";
        const int parameters = Scripting::GetMethodParameterCount(method);
        if (parameters >= 2)
        {
            ReportCacheError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, context);
            continue;
        }
        // A method without parameters is accepted even when the message carries an argument. The
        // return type is not examined, so message methods may be coroutines.
        if (parameters == 1)
        {
            // Besides rejecting the method, this ensures that parameterType is not null where the
            // error below reads its class name.
            if (message->parameterType == nullptr || message->parameterType == &MessageParameterType::Void)
            {
                ReportCacheError(prefix + "The message may not have any parameters.\n" + suffix, context);
                continue;
            }
            if (!AcceptsMessageParameter(*message, ParameterClass(method, 0)))
            {
                ReportCacheError(prefix + "This message parameter has to be of type: " + message->parameterType->className + "\n" + suffix, context);
                continue;
            }
        }
        slots[slot] = method;
    }
}
} // namespace MonoScriptCacheDetail

const char* GetScriptKindText(int kind)
{
    switch (kind)
    {
        case kScriptKindNotDerived: return "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        case kScriptKindAbstract: return "The class named '%s' is abstract. The script class can't be abstract!";
        case kScriptKindGeneric: return "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        // The one text without a "%s": a missing class has no name to show.
        case kScriptKindMissingClass: return "The referenced script on this Behaviour is missing!";
        default: return nullptr;
    }
}

MonoScriptCache::MonoScriptCache(ScriptingClassPtr klass)
    : m_Class(klass), m_Methods(kMemDynamicArray), m_Key(ScriptingManager::ScriptCacheKey(klass))
{
}

MonoScriptCache::~MonoScriptCache()
{
    // The field commands belong to the cache and go with it; the exchange leaves the slot empty.
    FreeScriptFieldCommandSet(m_ScriptFieldCommands.exchange(nullptr));
}

MonoScriptCache* MonoScriptCache::Create(ScriptingClassPtr klass)
{
    return ONDREL_NEW(MonoScriptCache, kMemScriptManager)(klass);
}

void MonoScriptCache::Retain()
{
    // The caller's reference is added before the creation reference is settled, so the count
    // cannot touch zero in between. A new cache goes from 1 to 2 and stays there if the registry
    // adopts it.
    m_ReferenceCount.fetch_add(1, std::memory_order_acq_rel);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->AdoptScriptCache(*this);
    else if (!m_InRegistry && !m_CreationReferenceDropped)
    {
        // No registry to hold the creation reference: the callers' references are all there is.
        m_CreationReferenceDropped = true;
        // Without a registry a new cache goes 1, 2, 1. The flag limits this to one drop, so a
        // second Retain leads to 2 as expected.
        m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void MonoScriptCache::Release()
{
    // While other users remain besides the registry, the drop needs no lock: ours cannot be the
    // last user reference.
    int count = m_ReferenceCount.load(std::memory_order_acquire);
    // In a registered cache 2 means the registry and this caller. From 4 the count goes to 3
    // without a lock. A failed exchange reloads count, so the limit is tested again before each
    // attempt.
    while (count > 2)
    {
        if (m_ReferenceCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return;
    }
    // Otherwise the drop and the registry's check are one step under the registry's lock, so
    // another thread cannot take the registry's reference (and free the cache) in between.
    MonoManager* manager = GetMonoManagerPtr();
    // fetch_sub returns the value before the drop, so 1 means this was the last reference.
    const bool unused = manager != nullptr ? manager->DropScriptCacheReference(*this)
                                           : m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    if (!unused)
        return;
    // The cache was created with a memory label, so it is destroyed by hand and its memory
    // returned under the label used in Create. Nothing may touch the object afterwards.
    this->~MonoScriptCache();
    DeleteWithLabel(this, kMemScriptManager);
}

MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder)
{
    using namespace MonoScriptCacheDetail;
    MonoScriptCache* cache = MonoScriptCache::Create(klass);
    cache->m_ExecutionOrder = executionOrder;
    cache->m_ScriptType = Classify(klass);
    // An unusable class still yields a cache, which carries the reason in its kind. Its table is
    // empty, so GetMethod returns null for any slot, and neither the default order nor the
    // callbacks are applied.
    if (!IsValidScriptKind(cache->m_ScriptType))
        return cache;

    // Must come before the fills, which index into the table and check message slots against its
    // size. Slots they leave alone stay null, meaning not handled.
    cache->m_Methods.resize_initialized(kScriptSlotFixedCount + GetMessageIdentifiers().size(), nullptr);
    const std::map<std::string, ScriptingMethodPtr> methods = GatherInstanceMethods(klass);
    FillFixedSlots(*cache, cache->m_Methods, methods, context);
    FillMessageSlots(*cache, cache->m_Methods, methods, context);

    // An order given by the caller wins; 0 counts as not set and falls back to the default
    // declared for the class.
    if (cache->m_ExecutionOrder == 0)
    {
        if (ManagedAttributeManager* attributes = GetManagedAttributeManager())
            cache->m_ExecutionOrder = attributes->GetDefaultExecutionOrderFor(klass);
    }
    // Last, so that listeners see the finished table and order. At this point the cache has just
    // its creation reference and is not yet registered.
    EngineCallbackLists::Get().scriptCacheCreated.Invoke(cache);
    return cache;
}

MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder)
{
    if (MonoManager* manager = GetMonoManagerPtr())
    {
        // The count is not raised here, so the result must be retained before another thread can
        // drop the last user's reference; AcquireScriptCache does both at once.
        if (MonoScriptCache* found = manager->FindScriptCache(ScriptingManager::ScriptCacheKey(klass)))
        {
            if (executionOrder != 0)
                found->SetExecutionOrder(executionOrder);
            return found;
        }
    }
    return BuildScriptCache(klass, context, executionOrder);
}

MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, Object* context, int executionOrder)
{
    MonoManager* manager = GetMonoManagerPtr();
    const uint64_t key = ScriptingManager::ScriptCacheKey(klass);
    if (manager != nullptr)
    {
        // Lookup and count increase are one call, so the found cache cannot be freed between them.
        if (MonoScriptCache* found = manager->RetainScriptCache(key))
        {
            if (executionOrder != 0)
                found->SetExecutionOrder(executionOrder);
            return found;
        }
    }
    MonoScriptCache* built = BuildScriptCache(klass, context, executionOrder);
    built->Retain();
    // Retain has just offered the cache, so a clear flag means the registry did not take it.
    if (manager != nullptr && !built->m_InRegistry)
    {
        // Another thread registered a cache of the class meanwhile: share that one.
        if (MonoScriptCache* found = manager->RetainScriptCache(key))
        {
            // The shared cache is already held at this point, so giving up the local one leaves
            // the caller with one reference. The local cache has no other user and is freed.
            built->Release();
            if (executionOrder != 0)
                found->SetExecutionOrder(executionOrder);
            return found;
        }
    }
    // Also reached when the other thread's cache has gone again by the second lookup; the caller
    // then keeps its own cache outside the registry.
    return built;
}

void RegisterScriptMessageSlot(int slot, ScriptMethodChecker checker, const char* name)
{
    // Only fixed slots can be set; message slots, from 29 on, take their names from the message
    // identifiers.
    if (slot < 0 || slot >= kScriptSlotFixedCount)
    {
        ErrorString(Format("Script message slot %d is outside the fixed slots", slot));
        return;
    }
    // The name pointer is stored as it is, so the string must live as long as the table. Caches
    // already built keep their old entries.
    MonoScriptCacheDetail::g_FixedSlots[slot] = {name, checker};
}

ScriptingMethodPtr CheckScriptMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
    Object* context)
{
    using namespace MonoScriptCacheDetail;
    // Checked first, so a wrong count gives this one error and no complaint about types.
    if (Scripting::GetMethodParameterCount(method) != count)
    {
        const core::string head = Format("Script error (%s): %s.\n", Scripting::GetClassName(klass), Scripting::GetMethodName(method));
        ReportCacheError(Format("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count, "The function will be ignored."), context);
        return nullptr;
    }
    return CheckScriptMethodParameterTypes(method, klass, expected, count, context);
}

ScriptingMethodPtr CheckScriptMethodParameterTypes(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int count,
    Object* context)
{
    using namespace MonoScriptCacheDetail;
    // The expected array must hold count entries even if the method has fewer parameters, since
    // the error text lists them all. A method without parameters passes without any test.
    const int checked = std::min(count, Scripting::GetMethodParameterCount(method));
    const ScriptingClassPtr systemObject = GetCommonScriptingClasses().systemObject;
    for (int i = 0; i < checked; ++i)
    {
        const ScriptingClassPtr parameter = ParameterClass(method, i);
        if (parameter != nullptr && parameter == systemObject)
            continue;
        // The argument is handed to the method, so the expected class must fit the parameter and
        // not the other way round. An unresolved class on either side fails here.
        if (expected[i] != nullptr && parameter != nullptr && Scripting::IsSubclassOf(expected[i], parameter))
            continue;
        // The text names the whole expected signature, such as "A and B", with "Unknown" for an
        // unresolved class. The first bad parameter ends the check, so a method is reported once.
        core::string names;
        for (int j = 0; j < count; ++j)
        {
            if (j > 0)
                names += " and ";
            names += expected[j] != nullptr ? Scripting::GetClassName(expected[j]) : "Unknown";
        }
        ReportCacheError(Format("Script error(%s): %s.\n", Scripting::GetClassName(klass), Scripting::GetMethodName(method)) +
                             "The function parameters have to be of type: " + names + "." + "\n" + "The function will be ignored.",
            context);
        return nullptr;
    }
    return method;
}
