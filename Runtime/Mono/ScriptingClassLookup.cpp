/*
 * Turns text names into runtime class and method handles, keeps two process-wide lists of class
 * cache callbacks, and wraps the runtime's reflection calls. Class searches go through
 * FindClassInAssembly, except the corlib ones, which ask the corlib image directly. Method
 * searches by name end in FindMethodWithFilter, which walks from a class to its parents, and a
 * class that was not found passes through it as null. The OrLogError variants add one logged error
 * to a miss and still return null, so their callers must check the result. The callback lists are
 * filled by registration, run as a whole, and can be cut back to an earlier mark.
 */
#include "Runtime/Mono/ScriptingClassLookup.h"

#include <cstring>
#include <string>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Built on the first call, so a registration made while other static objects are being constructed
// still finds a ready list.
CallbackArray& ClassCacheInitializers()
{
    static CallbackArray list;
    return list;
}

CallbackArray& ClassCacheReleasers()
{
    static CallbackArray list;
    return list;
}

// Null must not reach a %s in the error messages, and a miss caused by a null name still has to be
// logged.
const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Looks at the types nested directly in outer, by simple name; deeper levels take one call each.
// The iterator starts null and carries the runtime's position between calls, so it must not be
// reset inside the loop.
ScriptingClassPtr FindNestedClass(ScriptingClassPtr outer, const std::string& name)
{
    void* iterator = nullptr;
    while (ScriptingClassPtr nested = mirrak_class_get_nested_types(outer, &iterator))
    {
        if (name == mirrak_class_get_name(nested))
            return nested;
    }
    return nullptr;
}
} // namespace

// Finds the outermost class through its assembly, then goes down one nested level per '/'. For
// "A/B/C" the first slash is at 1, giving "A"; then start 2 and slash 3 give "B"; then start 4 and
// no further slash give "C", and the loop ends.
ScriptingClassPtr Scripting::FindClassInAssembly(const char* assembly, const char* nameSpace, const char* className)
{
    // An empty namespace is let through, as classes may have none; an empty class name is refused.
    if (assembly == nullptr || nameSpace == nullptr || className == nullptr || *className == 0)
        return nullptr;
    // A name without nesting needs no string copy.
    if (std::strchr(className, '/') == nullptr)
        return ClassFromAssembly(assembly, nameSpace, className);
    const std::string path = className;
    size_t start = 0;
    size_t slash = path.find('/');
    ScriptingClassPtr klass = ClassFromAssembly(assembly, nameSpace, path.substr(0, slash).c_str());
    // A level that is missing sets klass to null and ends the walk, so a partly matching path
    // gives null and not the last class found. The slash is npos once the last segment has been
    // used.
    while (klass != nullptr && slash != std::string::npos)
    {
        start = slash + 1;
        slash = path.find('/', start);
        klass = FindNestedClass(klass, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    }
    return klass;
}

// Null arguments also end here as a miss and are logged as empty text: a null assembly gives
// "Unable to find type []Space.Name".
ScriptingClassPtr Scripting::GetClassOrLogError(const char* assembly, const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = FindClassInAssembly(assembly, nameSpace, className);
    if (klass == nullptr)
        ErrorString(Format("Unable to find type [%s]%s.%s", OrEmpty(assembly), OrEmpty(nameSpace), OrEmpty(className)));
    return klass;
}

// A missing class needs no check of its own: FindMethod given a null class has no level to search
// and returns null.
ScriptingMethodPtr Scripting::FindMethodInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return FindMethod(FindClassInAssembly(assembly, nameSpace, className), methodName, -1);
}

// The same message covers a missing class and a missing method, so the log alone does not tell
// which of the two failed.
ScriptingMethodPtr Scripting::GetMethodOrLogError(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingMethodPtr method = FindMethodInAssembly(assembly, nameSpace, className, methodName);
    if (method == nullptr)
        ErrorString(Format("Unable to find method %s in [%s]%s.%s", OrEmpty(methodName), OrEmpty(assembly), OrEmpty(nameSpace), OrEmpty(className)));
    return method;
}

// Asks the corlib image directly, without an assembly name. The class name is handed over whole:
// "Outer/Inner" is not split here as it is in FindClassInAssembly.
ScriptingClassPtr Scripting::GetCorlibClassOrLogError(const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = className != nullptr ? mirrak_class_from_name(mirrak_get_corlib(), OrEmpty(nameSpace), className) : nullptr;
    if (klass == nullptr)
        ErrorString(Format("Unable to find corlib type %s.%s", OrEmpty(nameSpace), OrEmpty(className)));
    return klass;
}

// Repeats the class lookup instead of calling GetCorlibClassOrLogError, so that a missing class
// logs one error and not two.
ScriptingMethodPtr Scripting::GetCorlibMethodOrLogError(const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = className != nullptr ? mirrak_class_from_name(mirrak_get_corlib(), OrEmpty(nameSpace), className) : nullptr;
    ScriptingMethodPtr method = FindMethod(klass, methodName, -1);
    if (method == nullptr)
        ErrorString(Format("Unable to find method %s in corlib %s.%s", OrEmpty(methodName), OrEmpty(nameSpace), OrEmpty(className)));
    return method;
}

ScriptingMethodPtr Scripting::FindMethod(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return FindMethodWithFilter(klass, name, parameterCount, 0, nullptr);
}

// Searches klass first and then each parent, so a method declared in the derived class wins over
// one of the same name further up. Within a class the first match in the runtime's order is taken,
// which matters for overloads when parameterCount is -1. On a miss isInstance is left as it was,
// so the caller must not read it unless a method came back.
ScriptingMethodPtr Scripting::FindMethodWithFilter(ScriptingClassPtr klass, const char* name, int parameterCount, int filter, bool* isInstance)
{
    if (name == nullptr)
        return nullptr;
    // The this-class bit is left out of the mask because it limits the walk and not the kind of
    // method: a filter of 8 gives 8 & 7 = 0, so any kind is accepted.
    const bool anyKind = (filter & (kMethodFilterInstanceOnly | kMethodFilterStaticOnly | kMethodFilterNoParameters)) == 0;
    for (ScriptingClassPtr k = klass; k != nullptr; k = mirrak_class_get_parent(k))
    {
        // Each class needs a fresh iterator, since the position belongs to the class being listed.
        void* iterator = nullptr;
        while (ScriptingMethodPtr method = mirrak_class_get_methods(k, &iterator))
        {
            if (std::strcmp(mirrak_method_get_name(method), name) != 0)
                continue;
            // The sign is tested before the cast; otherwise -1 would turn into 4294967295 and
            // match no method.
            const uint32_t count = mirrak_method_get_param_count(method);
            if (parameterCount >= 0 && count != static_cast<uint32_t>(parameterCount))
                continue;
            if (mirrak_method_is_generic(method))
                continue; // a generic definition without an instantiation has no code
            const bool instance = mirrak_method_is_instance(method);
            // The bits add up: 5 asks for an instance method without parameters. Instance-only and
            // static-only together (3) reject every method.
            if (!anyKind)
            {
                if ((filter & kMethodFilterInstanceOnly) && !instance)
                    continue;
                if ((filter & kMethodFilterStaticOnly) && instance)
                    continue;
                if ((filter & kMethodFilterNoParameters) && count != 0)
                    continue;
            }
            if (isInstance != nullptr)
                *isInstance = instance;
            return method;
        }
        // Tested after the class's own methods have been seen, so klass itself is always searched
        // before the walk is cut off.
        if (filter & kMethodFilterThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

ScriptingMethodPtr Scripting::FindMethodByName(ScriptingClassPtr klass, const char* name)
{
    return FindMethod(klass, name, -1);
}

ScriptingMethodPtr Scripting::FindMethodInAssemblyByName(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return FindMethodInAssembly(assembly, nameSpace, className, methodName);
}

// The parents are searched unless filter holds the this-class bit, which keeps the search in klass
// despite the name.
ScriptingMethodPtr Scripting::FindMethodUpHierarchy(ScriptingClassPtr klass, const char* name, int filter)
{
    return FindMethodWithFilter(klass, name, -1, filter, nullptr);
}

// With C deriving from B and B from A, a stopClass of A searches C, then B, and never A. Each step
// needs the this-class filter, or the search of C would itself climb past stopClass. A stopClass
// that is null or not an ancestor lets the walk run to the root.
ScriptingMethodPtr Scripting::FindDeclaredMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr k = klass; k != nullptr && k != stopClass; k = mirrak_class_get_parent(k))
    {
        if (ScriptingMethodPtr method = FindMethodWithFilter(k, name, -1, kMethodFilterThisClassOnly, nullptr))
            return method;
    }
    return nullptr;
}

// Both tests are needed: one catches open definitions, the other instantiations such as Box<int>.
// If Box<int> derives from Holder<int> and that from Item, the result is Item. Reaching stopClass
// returns stopClass itself, generic or not; running out of parents returns null.
ScriptingClassPtr Scripting::GetFirstNonGenericAncestor(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    ScriptingClassPtr k = klass;
    while (k != nullptr && k != stopClass && (mirrak_class_is_generic(k) || mirrak_class_is_inflated(k)))
        k = mirrak_class_get_parent(k);
    return k;
}

// The two callbacks are checked and added independently and either may be null, so the lists can
// differ in length. That is why a mark holds a count for each.
void Scripting::RegisterClassCacheCallbacks(ClassCacheCallback initialize, ClassCacheCallback release)
{
    if (initialize != nullptr && !ClassCacheInitializers().IsRegistered(initialize))
        ClassCacheInitializers().Register(initialize);
    if (release != nullptr && !ClassCacheReleasers().IsRegistered(release))
        ClassCacheReleasers().Register(release);
}

void Scripting::RunClassCacheInitializers()
{
    ClassCacheInitializers().Invoke();
}

void Scripting::RunClassCacheReleasers()
{
    ClassCacheReleasers().Invoke();
}

// A mark is just two counts. It stays meaningful only while the entries registered before it
// remain registered.
Scripting::ClassCacheMark Scripting::MarkClassCaches()
{
    return ClassCacheMark{ClassCacheInitializers().GetNumRegistered(), ClassCacheReleasers().GetNumRegistered()};
}

void Scripting::ForgetClassCachesSince(const ClassCacheMark& mark)
{
    // Newest first. Entries are plain functions (registered without user data); the count must
    // fall with each removal, or the walk stops.
    CallbackArray& releasers = ClassCacheReleasers();
    // With a mark of 3 and 5 releasers registered, entries 4 and 3 are run and removed, and the
    // walk ends at a count of 3. The count is read again each round because the removal changes
    // it.
    for (uint32_t count = releasers.GetNumRegistered(); count > mark.releasers; count = releasers.GetNumRegistered())
    {
        // The pointer is copied out first, since the entry is gone after Unregister and both calls
        // need it.
        const auto release = reinterpret_cast<ClassCacheCallback>(releasers.GetEntry(count - 1).function);
        release();
        releasers.Unregister(release);
        if (releasers.GetNumRegistered() >= count)
            break;
    }
    CallbackArray& initializers = ClassCacheInitializers();
    // Initialisers are dropped without being called; the caches they fill have been released just
    // above.
    for (uint32_t count = initializers.GetNumRegistered(); count > mark.initializers; count = initializers.GetNumRegistered())
    {
        initializers.Unregister(reinterpret_cast<ClassCacheCallback>(initializers.GetEntry(count - 1).function));
        if (initializers.GetNumRegistered() >= count)
            break;
    }
}

// ---- thin queries ----

const char* Scripting::GetClassName(ScriptingClassPtr klass) { return mirrak_class_get_name(klass); }
const char* Scripting::GetClassNamespace(ScriptingClassPtr klass) { return mirrak_class_get_namespace(klass); }
ScriptingClassPtr Scripting::GetParentClass(ScriptingClassPtr klass) { return mirrak_class_get_parent(klass); }
ScriptingClassPtr Scripting::GetDeclaringClass(ScriptingClassPtr klass) { return mirrak_class_get_declaring_type(klass); }
ScriptingImagePtr Scripting::GetClassImage(ScriptingClassPtr klass) { return mirrak_class_get_image(klass); }
const char* Scripting::GetClassAssemblyName(ScriptingClassPtr klass) { return mirrak_class_get_assemblyname(klass); }
uint32_t Scripting::GetClassFlags(ScriptingClassPtr klass) { return mirrak_class_get_flags(klass); }
int32_t Scripting::GetClassInstanceSize(ScriptingClassPtr klass) { return mirrak_class_instance_size(klass); }
int32_t Scripting::GetClassValueSize(ScriptingClassPtr klass) { return mirrak_class_value_size(klass, nullptr); }
bool Scripting::IsValueType(ScriptingClassPtr klass) { return mirrak_class_is_valuetype(klass); }
bool Scripting::IsEnum(ScriptingClassPtr klass) { return mirrak_class_is_enum(klass); }
bool Scripting::IsAbstract(ScriptingClassPtr klass) { return mirrak_class_is_abstract(klass); }
bool Scripting::IsInterface(ScriptingClassPtr klass) { return mirrak_class_is_interface(klass); }
bool Scripting::IsGenericDefinition(ScriptingClassPtr klass) { return mirrak_class_is_generic(klass); }
bool Scripting::IsGenericInstance(ScriptingClassPtr klass) { return mirrak_class_is_inflated(klass); }
// The last argument makes interfaces count, which sets this apart from ClassHasParent.
bool Scripting::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent) { return mirrak_class_is_subclass_of(klass, parent, true); }
bool Scripting::ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent) { return mirrak_class_has_parent(klass, parent); }
bool Scripting::IsAssignableFrom(ScriptingClassPtr klass, ScriptingClassPtr from) { return mirrak_class_is_assignable_from(klass, from); }
bool Scripting::ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass) { return mirrak_class_has_attribute(klass, attributeClass); }
// The class is turned into a runtime type first, and that into the managed type object; a null
// class stops before either step.
ScriptingObjectPtr Scripting::ClassToSystemType(ScriptingClassPtr klass) { return klass != nullptr ? mirrak_type_get_object(mirrak_class_get_type(klass)) : nullptr; }
ScriptingClassPtr Scripting::ClassFromSystemType(ScriptingObjectPtr type) { return type != nullptr ? mirrak_class_from_system_type(static_cast<MirrakObject*>(type)) : nullptr; }
ScriptingClassPtr Scripting::GetObjectClass(ScriptingObjectPtr object) { return mirrak_object_get_class(static_cast<MirrakObject*>(object)); }
ScriptingMethodPtr Scripting::GetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method) { return mirrak_object_get_virtual_method(static_cast<MirrakObject*>(object), method); }
ScriptingImagePtr Scripting::GetCorlibImage() { return mirrak_get_corlib(); }
ScriptingTypePtr Scripting::GetClassType(ScriptingClassPtr klass) { return mirrak_class_get_type(klass); }
ScriptingTypePtr Scripting::GetEnumBaseType(ScriptingClassPtr klass) { return mirrak_class_enum_basetype(klass); }

const char* Scripting::GetMethodName(ScriptingMethodPtr method) { return mirrak_method_get_name(method); }
ScriptingClassPtr Scripting::GetMethodClass(ScriptingMethodPtr method) { return mirrak_method_get_class(method); }
int Scripting::GetMethodParameterCount(ScriptingMethodPtr method) { return static_cast<int>(mirrak_method_get_param_count(method)); }
// A negative index is caught before the cast, which would make -1 into 4294967295.
ScriptingTypePtr Scripting::GetMethodParameterType(ScriptingMethodPtr method, int index)
{
    return index < 0 ? nullptr : mirrak_method_get_param(method, static_cast<uint32_t>(index));
}
ScriptingTypePtr Scripting::GetMethodReturnType(ScriptingMethodPtr method) { return mirrak_method_get_return_type(method); }
bool Scripting::IsInstanceMethod(ScriptingMethodPtr method) { return mirrak_method_is_instance(method); }
bool Scripting::MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass) { return mirrak_method_has_attribute(method, attributeClass); }

const char* Scripting::GetFieldName(ScriptingFieldPtr field) { return mirrak_field_get_name(field); }
uint32_t Scripting::GetFieldFlags(ScriptingFieldPtr field) { return mirrak_field_get_flags(field); }
ScriptingClassPtr Scripting::GetFieldParent(ScriptingFieldPtr field) { return mirrak_field_get_parent(field); }
uint32_t Scripting::GetFieldOffset(ScriptingFieldPtr field) { return mirrak_field_get_offset(field); }
ScriptingTypePtr Scripting::GetFieldType(ScriptingFieldPtr field) { return mirrak_field_get_type(field); }
ScriptingFieldPtr Scripting::GetFieldFromName(ScriptingClassPtr klass, const char* name) { return mirrak_class_get_field_from_name(klass, name); }
bool Scripting::FieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attributeClass) { return mirrak_field_has_attribute(field, attributeClass); }
// The value is written through out and no size is passed, so the buffer must be large enough for
// the field's type.
void Scripting::GetFieldStaticValue(ScriptingFieldPtr field, void* out) { mirrak_field_static_get_value(field, out); }

int Scripting::GetTypeKind(ScriptingTypePtr type) { return mirrak_type_get_type(type); }
char* Scripting::GetTypeName(ScriptingTypePtr type) { return mirrak_type_get_name(type); }
ScriptingClassPtr Scripting::GetClassFromType(ScriptingTypePtr type) { return mirrak_class_from_mirrak_type(type); }
// An array type gives the class of its elements, other types their own class.
ScriptingClassPtr Scripting::GetClassOrElementClassFromType(ScriptingTypePtr type) { return mirrak_class_get_element_class(mirrak_class_from_mirrak_type(type)); }

// The vector is not cleared, so a caller can gather a class and then its parents into one list;
// one that reuses a vector must empty it first.
void Scripting::CollectMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    void* iterator = nullptr;
    while (ScriptingMethodPtr method = mirrak_class_get_methods(klass, &iterator))
        out.push_back(method);
}

void Scripting::CollectFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    void* iterator = nullptr;
    while (ScriptingFieldPtr field = mirrak_class_get_fields(klass, &iterator))
        out.push_back(field);
}

void Scripting::CollectNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    void* iterator = nullptr;
    while (ScriptingClassPtr nested = mirrak_class_get_nested_types(klass, &iterator))
        out.push_back(nested);
}
