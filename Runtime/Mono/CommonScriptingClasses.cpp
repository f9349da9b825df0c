/*
 * Fills and empties the record of core-library classes and methods that engine code reads instead
 * of searching by name each time. Filling first lets the registered class caches refill, then
 * looks up each handle; emptying first lets those caches release, then zeroes the record. A class
 * that is not found leaves null in its field, so users have to test a handle that may be missing.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"

#include <cstring>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"

namespace
{
ScriptingClassPtr CorlibClass(const char* nameSpace, const char* name)
{
    return mirrak_class_from_name(mirrak_get_corlib(), nameSpace, name);
}
} // namespace

void Scripting::InitializeCommonClasses(CommonScriptingClasses& c)
{
    RunClassCacheInitializers();
    // The image is reached through a class known to live in it, so a missing class leaves the
    // image null too.
    ScriptingClassPtr engineObject = FindClassInAssembly(kCoreModuleAssemblyName, "OndrelEngine", "Object");
    c.engineCoreImage = engineObject != nullptr ? mirrak_class_get_image(engineObject) : nullptr;
    c.iEnumerator = CorlibClass("System.Collections", "IEnumerator");
    c.systemObject = CorlibClass("System", "Object");
    c.systemType = CorlibClass("System", "Type");
    c.valueType = CorlibClass("System", "ValueType");
    c.attribute = CorlibClass("System", "Attribute");
    c.string = CorlibClass("System", "String");
    c.int32 = CorlibClass("System", "Int32");
    c.single = CorlibClass("System", "Single");
    c.doubleType = CorlibClass("System", "Double");
    c.sByte = CorlibClass("System", "SByte");
    c.byteType = CorlibClass("System", "Byte");
    c.charType = CorlibClass("System", "Char");
    c.intPtr = CorlibClass("System", "IntPtr");
    c.uInt16 = CorlibClass("System", "UInt16");
    c.uInt32 = CorlibClass("System", "UInt32");
    c.uInt64 = CorlibClass("System", "UInt64");
    c.int16 = CorlibClass("System", "Int16");
    c.int64 = CorlibClass("System", "Int64");
    c.uInt64 = CorlibClass("System", "UInt64");
    c.boolean = CorlibClass("System", "Boolean");
    c.multicastDelegate = CorlibClass("System", "MulticastDelegate");
    c.attributeUsageAttribute = CorlibClass("System", "AttributeUsageAttribute");
    c.hashtable = CorlibClass("System.Collections", "Hashtable");
    c.arrayList = CorlibClass("System.Collections", "ArrayList");
    c.iList = CorlibClass("System.Collections", "IList");
    c.iDictionary = CorlibClass("System.Collections", "IDictionary");
    c.dateTime = CorlibClass("System", "DateTime");
    c.fixedBufferAttribute = CorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    // The -1 accepts any parameter count. The method handles come from the interface stored above,
    // so iEnumerator has to be filled first.
    c.iEnumeratorMoveNext = FindMethod(c.iEnumerator, "MoveNext", -1);
    c.iEnumeratorGetCurrent = FindMethod(c.iEnumerator, "get_Current", -1);
    // Only the method is kept; the record has no field for its declaring interface.
    c.iDisposableDispose = FindMethod(CorlibClass("System", "IDisposable"), "Dispose", -1);
    c.enumType = CorlibClass("System", "Enum");
    // An array class is made from its element class and a rank, so it can be requested only once
    // single has been found.
    c.singleArray = c.single != nullptr ? mirrak_array_class_get(c.single, 1) : nullptr;
}

void Scripting::CleanupCommonClasses(CommonScriptingClasses& c)
{
    RunClassCacheReleasers();
    // Clearing bytes is enough because the record holds nothing but raw handles, and it puts each
    // one back to the null that means missing.
    std::memset(&c, 0, sizeof(c));
}
