// The persistent listener records, OndrelEventBase's method resolution and the parameterless
// event's invoke; their descriptions.
#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"

#include <string>

#include "Platform/ManagedRuntime/Corlib/Reflection/BindingFlags.h"

namespace OndrelEngine::Events
{
namespace EventText
{
// Begins with a comma and a space so that ResolveArgumentType can append it straight to a bare
// type name.
constexpr const char* kCoreModuleAssemblySuffix = ", OndrelEngine.CoreModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Each marker keeps its leading comma and space, so cutting the text at the match leaves no
// trailing separator behind.
constexpr const char* kNameParts[] = {", Version=", ", Culture=", ", PublicKeyToken="};
constexpr const char* kModulePrefix = ", OndrelEngine.";
constexpr const char* kModuleSuffix = "Module";
constexpr const char* kMainAssembly = ", OndrelEngine";
constexpr const char* kToStringSeparator = " ";
// Instance | Public | NonPublic.
constexpr System::Reflection::BindingFlags kMethodLookup = static_cast<System::Reflection::BindingFlags>(52);
} // namespace EventText

mr::String ListenerArguments::TidyTypeName(mr::String name)
{
    if (!name)
        return name;
    std::string text = name.ToUtf8();
    if (text.empty())
        return name;
    // npos is the largest size_t, so std::min treats a marker that was not found as later than one
    // that was. The earliest marker wins whatever the order of the parts in the text.
    size_t cut = std::string::npos;
    for (const char* part : EventText::kNameParts)
        cut = std::min(cut, text.find(part));
    if (cut != std::string::npos)
        text.resize(cut);
    // Searched after the cut, because the suffix test below needs the assembly name to be the end
    // of the text.
    const size_t module = text.rfind(EventText::kModulePrefix);
    const size_t suffix = std::char_traits<char>::length(EventText::kModuleSuffix);
    // The size test comes before the subtraction, which would wrap around for a text shorter than
    // the suffix. Both the prefix and the suffix must match, so ", OndrelEngine" alone or another
    // assembly ending in "Module" is kept.
    if (module != std::string::npos && text.size() >= suffix && text.compare(text.size() - suffix, suffix, EventText::kModuleSuffix) == 0)
        text = text.substr(0, module) + EventText::kMainAssembly;
    return mr::String::FromUtf8(text.c_str());
}

void ListenerArguments::TidyAssemblyTypeName()
{
    objectArgumentTypeName = TidyTypeName(objectArgumentTypeName);
}

// The arguments object is made here because GetRuntimeCall reads the stored int, float, string and
// bool through it without a null test.
void PersistentListener::ctor()
{
    Base::ctor();
    mode = ListenerMode::EventSignature;
    arguments = mr::New<ListenerArguments>();
    callState = ListenerCallState::PlayerOnly;
}

bool PersistentListener::IsValid()
{
    // The target is compared through the engine object's own operator, not by a bare reference
    // test. The null test on the name must precede ToUtf8.
    return OndrelEngine::Object::op_Inequality(target, nullptr) && methodName && !methodName.ToUtf8().empty();
}

// Turns the stored record into a call object in two steps: the event finds the method that suits
// the mode, then the mode selects the call class. A null result is no error, since
// PersistentListenerGroup::Initialize just leaves that listener out.
mr::Ref<EventCallBase> PersistentListener::GetRuntimeCall(mr::Ref<OndrelEventBase> theEvent)
{
    if (callState == ListenerCallState::Disabled || !theEvent)
        return nullptr;
    // FindMethod switches on the same mode as the switch below, so the method found has the
    // parameter list that the chosen call class expects. The two switches must change together.
    MethodInfoRef method = theEvent->FindMethod(mr::Ref<PersistentListener>(this));
    if (!method)
        return nullptr;
    mr::Ref<mr::Object> targetObject(target);
    switch (mode)
    {
        // Virtual: OndrelEvent<T> answers with an EventCall<T>, the parameterless event with an
        // EventCall<>, and the base class with null.
        case ListenerMode::EventSignature: return theEvent->GetDelegate(targetObject, method);
        // Also used when the event itself carries an argument; OndrelEvent<T>::RunCalls then
        // invokes the call without passing it on.
        case ListenerMode::NoArgument: return mr::New<EventCall<>>(targetObject, method);
        case ListenerMode::ObjectArgument: return OndrelEventBase::GetObjectCall(target, method, arguments);
        // The stored value is read now, while the call is built, not when the event is invoked. A
        // later edit of the arguments needs DirtyPersistentCalls before it can show.
        case ListenerMode::IntArgument: return mr::New<CachedArgumentCall<int32_t>>(target, method, arguments->intArgument);
        case ListenerMode::FloatArgument: return mr::New<CachedArgumentCall<float>>(target, method, arguments->floatArgument);
        case ListenerMode::StringArgument: return mr::New<CachedArgumentCall<mr::String>>(target, method, arguments->stringArgument);
        case ListenerMode::BoolArgument: return mr::New<CachedArgumentCall<bool>>(target, method, arguments->boolArgument);
    }
    // Reached just for a number outside the enum, such as 7, for which FindMethod in this class
    // already gives null.
    return nullptr;
}

void PersistentListenerGroup::ctor()
{
    Base::ctor();
    listeners = mr::New<PersistentListenerList>();
}

// Adds calls in the stored order of the listeners, which becomes their order of running. It does
// not empty callList first; DirtyPersistentCalls does that before it asks for a rebuild, so
// running this twice in a row would add the listeners twice.
void PersistentListenerGroup::Initialize(mr::Ref<InvokableCallList> callList, mr::Ref<OndrelEventBase> theEvent)
{
    for (int32_t i = 0; i < listeners->get_Count(); ++i)
    {
        mr::Ref<PersistentListener> listener = listeners->get_Item(i);
        // An empty slot or an incomplete record is passed over, and the listeners after it are
        // still added.
        if (!listener || !listener->IsValid())
            continue;
        if (mr::Ref<EventCallBase> call = listener->GetRuntimeCall(theEvent))
            callList->AddPersistentInvokableCall(call);
    }
}

// Starts dirty, so the persistent listeners are turned into calls at the first invoke and not
// during construction, when the serialized data may not have been filled in yet.
void OndrelEventBase::ctor()
{
    Base::ctor();
    callsDirty = true;
    calls = mr::New<InvokableCallList>();
    persistentCalls = mr::New<PersistentListenerGroup>();
    typeName = GetType()->get_AssemblyQualifiedName();
}

// Loading can replace the persistent listeners, so calls built from the earlier ones are dropped.
// The type name is taken again from the runtime type, which overrides whatever was stored.
void OndrelEventBase::OnAfterDeserialize()
{
    DirtyPersistentCalls();
    typeName = GetType()->get_AssemblyQualifiedName();
}

// Clearing and marking belong together: the rebuild only adds, so the old persistent calls have to
// go first. The rebuild itself waits for the next PrepareInvoke.
void OndrelEventBase::DirtyPersistentCalls()
{
    calls->ClearPersistent();
    callsDirty = true;
}

void OndrelEventBase::RebuildPersistentCallsIfNeeded()
{
    if (!callsDirty)
        return;
    persistentCalls->Initialize(calls, mr::Ref<OndrelEventBase>(this));
    callsDirty = false;
}

// The rebuild has to come first, so that the list prepared by calls already holds the persistent
// calls. PreparedCalls takes this path when either the event or its call list reports a change.
mr::Ref<CallList> OndrelEventBase::PrepareInvoke()
{
    RebuildPersistentCallsIfNeeded();
    return calls->PrepareInvoke();
}

// Falls back to OndrelEngine::Object for missing arguments, a null or empty name and a type that
// cannot be found, so callers use the result without a null test.
mr::Ref<System::Type> OndrelEventBase::ResolveArgumentType(mr::Ref<ListenerArguments> arguments)
{
    mr::Ref<System::Type> fallback = mr::TypeOf<OndrelEngine::Object>();
    mr::String name = arguments ? arguments->objectArgumentTypeName : mr::String();
    if (!name)
        return fallback;
    const std::string text = name.ToUtf8();
    if (text.empty())
        return fallback;
    // A comma is taken as the sign that the name carries an assembly. "OndrelEngine.GameObject" is
    // tried with the core module appended, while "OndrelEngine.GameObject, OndrelEngine" goes
    // straight to the lookup below.
    if (text.find(',') == std::string::npos)
    {
        // The false argument makes a failed lookup return null instead of throwing, which lets the
        // next attempt run.
        if (mr::Ref<System::Type> found = System::Type::GetType(mr::String::FromUtf8((text + EventText::kCoreModuleAssemblySuffix).c_str()), false))
            return found;
    }
    if (mr::Ref<System::Type> found = System::Type::GetType(name, false))
        return found;
    return fallback;
}

// The argument type is resolved for every mode, though only ObjectArgument uses it. GetObjectCall
// resolves it again from the same record, so the method and the call object agree on the type.
MethodInfoRef OndrelEventBase::FindMethod(mr::Ref<PersistentListener> listener)
{
    mr::Ref<System::Type> argumentType = ResolveArgumentType(listener->arguments);
    return FindMethod(listener->methodName, mr::Ref<mr::Object>(listener->target), listener->mode, argumentType);
}

MethodInfoRef OndrelEventBase::FindMethod(mr::String name, mr::Ref<mr::Object> listener, ListenerMode mode, mr::Ref<System::Type> argumentType)
{
    // Wraps one type as the parameter list that GetValidMethodInfo expects.
    auto one = [](mr::Ref<System::Type> type) {
        mr::Array<mr::Ref<System::Type>> types = mr::Array<mr::Ref<System::Type>>::New(1);
        types[0] = type;
        return types;
    };
    switch (mode)
    {
        // Only the derived event knows its own parameters: OndrelEvent<> looks for a method with
        // none, OndrelEvent<T> for one taking T.
        case ListenerMode::EventSignature: return FindMethod_Impl(name, listener);
        // An empty array, not null, states "no parameters"; GetValidMethodInfo reads its length.
        case ListenerMode::NoArgument: return GetValidMethodInfo(listener, name, mr::Array<mr::Ref<System::Type>>::New(0));
        case ListenerMode::ObjectArgument:
            return GetValidMethodInfo(listener, name, one(argumentType ? argumentType : mr::TypeOf<OndrelEngine::Object>()));
        case ListenerMode::IntArgument: return GetValidMethodInfo(listener, name, one(mr::TypeOf<int32_t>()));
        case ListenerMode::FloatArgument: return GetValidMethodInfo(listener, name, one(mr::TypeOf<float>()));
        case ListenerMode::StringArgument: return GetValidMethodInfo(listener, name, one(mr::TypeObjectOf(mr::StorageClassOf<mr::String>())));
        case ListenerMode::BoolArgument: return GetValidMethodInfo(listener, name, one(mr::TypeOf<bool>()));
    }
    return nullptr;
}

// Climbs the class chain one type at a time, because reflection on a derived type does not return
// the private methods of its base classes. The most derived match wins.
MethodInfoRef OndrelEventBase::GetValidMethodInfo(mr::Ref<mr::Object> obj, mr::String functionName, mr::Array<mr::Ref<System::Type>> argumentTypes)
{
    if (!obj || !functionName)
        return nullptr;
    mr::Ref<System::Type> objectType = mr::TypeOf<mr::Object>();
    // Types are compared by object identity. The null test ends the walk for a type with no base,
    // and System.Object's own methods are never offered.
    for (mr::Ref<System::Type> type = obj->GetType(); type && type.ObjectStart() != objectType.ObjectStart(); type = type->get_BaseType())
    {
        MethodInfoRef method = type->GetMethod(functionName, EventText::kMethodLookup, nullptr, argumentTypes, nullptr);
        if (!method)
            continue;
        mr::Array<mr::Ref<System::Reflection::ParameterInfo>> parameters = method->GetParameters();
        // GetMethod may accept a parameter that the argument merely converts to. For a wanted int
        // and a method taking System.Object, the primitive flags are true and false, so the method
        // is refused. Comparing lengths first keeps the index valid in both arrays, and two empty
        // lists fit at once.
        bool fits = parameters.get_Length() == argumentTypes.get_Length();
        for (int32_t i = 0; fits && i < parameters.get_Length(); ++i)
            fits = argumentTypes[i].Get()->get_IsPrimitive() == parameters[i].Get()->get_ParameterType()->get_IsPrimitive();
        // A method that does not fit does not end the search; the base type is tried next.
        if (fits)
            return method;
    }
    return nullptr;
}

// The argument type is known only at run time, so the call class is closed over it by reflection.
// For GameObject this creates a CachedArgumentCall of GameObject through its constructor taking
// Object, MethodInfo and GameObject.
mr::Ref<EventCallBase> OndrelEventBase::GetObjectCall(mr::Ref<OndrelEngine::Object> target, MethodInfoRef method, mr::Ref<ListenerArguments> arguments)
{
    mr::Ref<System::Type> argumentType = ResolveArgumentType(arguments);
    if (argumentType->get_IsValueType())
        return nullptr; // no call object exists for a value argument stored as an engine object
    // The type argument used here is arbitrary; it serves only to reach the generic definition.
    mr::Ref<System::Type> definition = mr::TypeOf<CachedArgumentCall<mr::Ref<mr::Object>>>()->GetGenericTypeDefinition();
    mr::Array<mr::Ref<System::Type>> typeArguments = mr::Array<mr::Ref<System::Type>>::New(1);
    typeArguments[0] = argumentType;
    mr::Ref<System::Type> closed = definition->MakeGenericType(typeArguments);
    mr::Array<mr::Ref<System::Type>> parameterTypes = mr::Array<mr::Ref<System::Type>>::New(3);
    parameterTypes[0] = mr::TypeOf<OndrelEngine::Object>();
    parameterTypes[1] = mr::TypeOf<System::Reflection::MethodInfo>();
    parameterTypes[2] = argumentType;
    mr::Ref<System::Reflection::ConstructorInfo> constructor = closed->GetConstructor(parameterTypes);
    if (!constructor)
        return nullptr;
    mr::Ref<OndrelEngine::Object> stored = arguments ? arguments->objectArgument : mr::Ref<OndrelEngine::Object>();
    // The first test also guards stored->GetType(). An object of another type, say a Transform
    // where the name says GameObject, is replaced by null, since the constructor would reject it;
    // the listener is then still called, with null.
    if (!OndrelEngine::Object::op_Inequality(stored, nullptr) || !argumentType->IsAssignableFrom(stored->GetType()))
        stored = nullptr;
    // The order must match parameterTypes above.
    ArgumentArray values = ArgumentArray::New(3);
    values[0] = mr::Ref<mr::Object>(target);
    values[1] = mr::Ref<mr::Object>(method);
    values[2] = mr::Ref<mr::Object>(stored);
    return mr::As<EventCallBase>(constructor->Invoke(values));
}

// The full name comes from the runtime type, so a derived event shows its own class after the base
// text.
mr::String OndrelEventBase::ToString()
{
    return mr::String::FromUtf8((Base::ToString().ToUtf8() + EventText::kToStringSeparator + GetType()->get_FullName().ToUtf8()).c_str());
}

// Goes through the general InvokeFromEvent entry with an argument array of length zero. The array
// is kept for later invokes, and nested invokes can share it because it has no elements to
// overwrite.
void OndrelEvent<>::Invoke()
{
    mr::Ref<CallList> list = PreparedCalls();
    if (!invokeArray)
        invokeArray = ArgumentArray::New(0);
    // The count is read again each step: a listener that invokes this event again rebuilds the list.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        list->get_Item(i)->InvokeFromEvent(invokeArray);
}
} // namespace OndrelEngine::Events

// A new mode needs an entry here and a case in both FindMethod and GetRuntimeCall; without those
// cases its listeners yield null and are left out.
MR_DESCRIBE_ENUM(OndrelEngine::Events::ListenerMode, c)
{
    using M = OndrelEngine::Events::ListenerMode;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "ListenerMode")
        .Value("EventSignature", M::EventSignature)
        .Value("NoArgument", M::NoArgument)
        .Value("ObjectArgument", M::ObjectArgument)
        .Value("IntArgument", M::IntArgument)
        .Value("FloatArgument", M::FloatArgument)
        .Value("StringArgument", M::StringArgument)
        .Value("BoolArgument", M::BoolArgument);
}

// GetRuntimeCall tests only for Disabled, so the other two states behave alike there.
MR_DESCRIBE_ENUM(OndrelEngine::Events::ListenerCallState, c)
{
    using S = OndrelEngine::Events::ListenerCallState;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "ListenerCallState")
        .Value("Disabled", S::Disabled)
        .Value("EditorAndPlayer", S::EditorAndPlayer)
        .Value("PlayerOnly", S::PlayerOnly);
}

MR_DESCRIBE_INTERFACE(OndrelEngine::ISerializationCallbackReceiver, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ISerializationCallbackReceiver");
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}

// The fields are public in C++ but described as private to managed code, which reads them through
// the getters.
MR_DESCRIBE(OndrelEngine::Events::ListenerArguments, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "ListenerArguments").Serializable();
    c.Implements<OndrelEngine::ISerializationCallbackReceiver>();
    MR_FIELD(c, objectArgument, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, objectArgumentTypeName, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, intArgument, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, floatArgument, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, stringArgument, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, boolArgument, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, objectArgument);
    MR_PROPERTY_GET(c, objectArgumentTypeName);
    MR_PROPERTY_GET(c, intArgument);
    MR_PROPERTY_GET(c, floatArgument);
    MR_PROPERTY_GET(c, stringArgument);
    MR_PROPERTY_GET(c, boolArgument);
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::Events::PersistentListener, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "PersistentListener").Serializable();
    MR_FIELD(c, target, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, methodName, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, mode, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, arguments, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, callState, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, target);
    MR_PROPERTY_GET(c, methodName);
    MR_PROPERTY_GET(c, mode);
    MR_PROPERTY_GET(c, arguments);
    MR_METHOD(c, IsValid, mr::Public);
    MR_METHOD(c, GetRuntimeCall, mr::Public);
}

MR_DESCRIBE(OndrelEngine::Events::PersistentListenerGroup, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "PersistentListenerGroup").Serializable();
    MR_FIELD(c, listeners, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialize, mr::Public);
}

// FindMethod_Impl and GetDelegate are described as virtual to match the overrides in the derived
// events, on which EventSignature listeners depend.
MR_DESCRIBE(OndrelEngine::Events::OndrelEventBase, c)
{
    using OndrelEngine::Events::ListenerMode;
    using OndrelEngine::Events::MethodInfoRef;
    using OndrelEngine::Events::OndrelEventBase;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.Events", "OndrelEventBase").Serializable();
    // Sets the abstract flag on top of the attributes already present.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<OndrelEngine::ISerializationCallbackReceiver>();
    // The call list and its dirty flag are working state, rebuilt from persistentCalls, so they
    // are kept out of the saved data.
    MR_FIELD(c, calls, mr::Private).NonSerialized();
    MR_FIELD(c, persistentCalls, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, typeName, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, callsDirty, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnBeforeSerialize, mr::Public).Virtual();
    MR_METHOD(c, OnAfterDeserialize, mr::Public).Virtual();
    MR_METHOD(c, DirtyPersistentCalls, mr::Private);
    MR_METHOD(c, RebuildPersistentCallsIfNeeded, mr::Private);
    MR_METHOD(c, AddCall, mr::Internal);
    MR_METHOD(c, RemoveAllListeners, mr::Public);
    MR_METHOD(c, PrepareInvoke, mr::Internal);
    // FindMethod is overloaded, so each description spells out the signature to select one of
    // them.
    MR_METHOD_SIG(c, FindMethod, mr::Internal, MethodInfoRef(mr::Ref<OndrelEngine::Events::PersistentListener>));
    MR_METHOD_SIG(c, FindMethod, mr::Internal, MethodInfoRef(mr::String, mr::Ref<mr::Object>, ListenerMode, mr::Ref<System::Type>));
    MR_METHOD(c, FindMethod_Impl, mr::Protected).Virtual();
    MR_METHOD(c, GetDelegate, mr::Internal).Virtual();
    MR_STATIC_METHOD(c, GetValidMethodInfo, mr::Public);
    MR_STATIC_METHOD(c, GetObjectCall, mr::Private);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
