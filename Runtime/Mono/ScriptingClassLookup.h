// Finding managed classes and methods by text (assembly file, namespace, class, method), the
// registry of class caches refilled and released with the script manager, and the thin queries
// over the runtime's class, method, field and type records (null inputs give null, 0 or false).
// Lookups run on the main thread once the assemblies are loaded; the queries on attached threads.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

namespace Scripting
{
// Filter bits of the method searches.
enum MethodFilter : int
{
    kMethodFilterInstanceOnly = 1,
    kMethodFilterStaticOnly = 2,
    kMethodFilterNoParameters = 4,
    kMethodFilterThisClassOnly = 8,
};

// The class name may be a path of nested classes, outermost first: "Outer/Inner".
ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* nameSpace, const char* className);
// The same; a miss logs "Unable to find type [assembly]namespace.class".
ScriptingClassPtr GetClassOrLogError(const char* assembly, const char* nameSpace, const char* className);
// The first method of the name with any parameter count, parents searched.
ScriptingMethodPtr FindMethodInAssembly(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr GetMethodOrLogError(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingClassPtr GetCorlibClassOrLogError(const char* nameSpace, const char* className);
ScriptingMethodPtr GetCorlibMethodOrLogError(const char* nameSpace, const char* className, const char* methodName);

// parameterCount -1: any. Parents are searched.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int parameterCount = -1);
// Filter bits as above; isInstance (optional) tells whether the found method is an instance method.
ScriptingMethodPtr FindMethodWithFilter(ScriptingClassPtr klass, const char* name, int parameterCount, int filter, bool* isInstance = nullptr);
ScriptingMethodPtr FindMethodByName(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindMethodInAssemblyByName(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr FindMethodUpHierarchy(ScriptingClassPtr klass, const char* name, int filter);
inline ScriptingMethodPtr FindMethodInClassOrParents(ScriptingClassPtr klass, const char* name, int filter)
{
    return FindMethodUpHierarchy(klass, name, filter);
}
// Each class from klass up, stopping before stopClass, searched on its own.
ScriptingMethodPtr FindDeclaredMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// Up from klass while the class is generic and is not stopClass.
ScriptingClassPtr GetFirstNonGenericAncestor(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Class caches: an initialiser and a releaser each, registered once (repeats are ignored).
using ClassCacheCallback = void (*)();
void RegisterClassCacheCallbacks(ClassCacheCallback initialize, ClassCacheCallback release);
void RunClassCacheInitializers();
void RunClassCacheReleasers();
// A point in the registrations, and a return to it: the caches registered since are released and
// forgotten, so that scripts of another domain fill (and register) them again on first use rather
// than every later domain refilling them from assemblies it may not load.
struct ClassCacheMark
{
    uint32_t initializers = 0;
    uint32_t releasers = 0;
};
ClassCacheMark MarkClassCaches();
void ForgetClassCachesSince(const ClassCacheMark& mark);

// ---- thin queries ----
const char* GetClassName(ScriptingClassPtr klass); // without the namespace
const char* GetClassNamespace(ScriptingClassPtr klass);
ScriptingClassPtr GetParentClass(ScriptingClassPtr klass);
ScriptingClassPtr GetDeclaringClass(ScriptingClassPtr klass);
ScriptingImagePtr GetClassImage(ScriptingClassPtr klass);
const char* GetClassAssemblyName(ScriptingClassPtr klass);
uint32_t GetClassFlags(ScriptingClassPtr klass); // type attribute bits (0x2000 Serializable)
int32_t GetClassInstanceSize(ScriptingClassPtr klass);
int32_t GetClassValueSize(ScriptingClassPtr klass);
bool IsValueType(ScriptingClassPtr klass);
bool IsEnum(ScriptingClassPtr klass);
bool IsAbstract(ScriptingClassPtr klass);
bool IsInterface(ScriptingClassPtr klass);
bool IsGenericDefinition(ScriptingClassPtr klass);
bool IsGenericInstance(ScriptingClassPtr klass);
// Derives from (or is, or implements) parent.
bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent);
// Derives from (or is) parent, interfaces left out.
bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent);
bool IsAssignableFrom(ScriptingClassPtr klass, ScriptingClassPtr from);
bool ClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
ScriptingObjectPtr ClassToSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type);
ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object);
ScriptingMethodPtr GetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
ScriptingImagePtr GetCorlibImage();
ScriptingTypePtr GetClassType(ScriptingClassPtr klass);
ScriptingTypePtr GetEnumBaseType(ScriptingClassPtr klass);

const char* GetMethodName(ScriptingMethodPtr method);
ScriptingClassPtr GetMethodClass(ScriptingMethodPtr method);
int GetMethodParameterCount(ScriptingMethodPtr method);
ScriptingTypePtr GetMethodParameterType(ScriptingMethodPtr method, int index);
ScriptingTypePtr GetMethodReturnType(ScriptingMethodPtr method);
bool IsInstanceMethod(ScriptingMethodPtr method);
bool MethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);

const char* GetFieldName(ScriptingFieldPtr field);
uint32_t GetFieldFlags(ScriptingFieldPtr field); // access in the low 3 bits (6 public), 0x10 static, 0x20 init-only, 0x80 not serialized
ScriptingClassPtr GetFieldParent(ScriptingFieldPtr field);
uint32_t GetFieldOffset(ScriptingFieldPtr field); // counted with the 16-byte object header
ScriptingTypePtr GetFieldType(ScriptingFieldPtr field);
ScriptingFieldPtr GetFieldFromName(ScriptingClassPtr klass, const char* name);
// The field carries an attribute of that class or of one derived from it (klass is not used).
bool FieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
void GetFieldStaticValue(ScriptingFieldPtr field, void* out);

int GetTypeKind(ScriptingTypePtr type); // 0x11 value type, 0x12 class, 0x15 generic instance, 0x1d array, ...
// "Namespace.Name"; the caller frees the text with free().
char* GetTypeName(ScriptingTypePtr type);
ScriptingClassPtr GetClassFromType(ScriptingTypePtr type);
ScriptingClassPtr GetClassOrElementClassFromType(ScriptingTypePtr type);

// Append every method, field or nested class of the class itself, in the runtime's order.
void CollectMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);
void CollectFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
void CollectNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
} // namespace Scripting
