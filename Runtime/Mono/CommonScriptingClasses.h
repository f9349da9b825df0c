// The core library's classes and methods the engine uses, looked up once into a record held by
// the script manager (null means missing). Filled by the manager's set-up, after every registered
// class cache has been refilled; emptied when the manager goes. Main thread.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct CommonScriptingClasses
{
    ScriptingImagePtr engineCoreImage; // the image of the core module's OndrelEngine.Object
    ScriptingClassPtr enumType;
    ScriptingClassPtr iEnumerator;
    ScriptingClassPtr systemObject;
    ScriptingClassPtr systemType;
    ScriptingClassPtr valueType;
    ScriptingClassPtr attribute;
    ScriptingClassPtr fixedBufferAttribute;
    ScriptingClassPtr intPtr;
    ScriptingClassPtr uInt16;
    ScriptingClassPtr uInt32;
    ScriptingClassPtr uInt64;
    ScriptingClassPtr int16;
    ScriptingClassPtr int32;
    ScriptingClassPtr int64;
    ScriptingClassPtr boolean;
    ScriptingClassPtr multicastDelegate;
    ScriptingClassPtr attributeUsageAttribute;
    ScriptingClassPtr hashtable;
    ScriptingClassPtr arrayList;
    ScriptingClassPtr dateTime;
    ScriptingClassPtr iDictionary;
    ScriptingClassPtr iList;
    ScriptingClassPtr sByte;
    ScriptingClassPtr byteType;
    ScriptingClassPtr charType;
    ScriptingClassPtr string;
    ScriptingClassPtr single;
    ScriptingClassPtr singleArray; // Single[], rank 1
    ScriptingClassPtr doubleType;
    ScriptingMethodPtr iEnumeratorMoveNext;
    ScriptingMethodPtr iEnumeratorGetCurrent;
    ScriptingMethodPtr iDisposableDispose;
};
static_assert(sizeof(CommonScriptingClasses) == 33 * sizeof(void*), "33 handles");

namespace Scripting
{
// Runs every registered class-cache initialiser, then fills the record.
void InitializeCommonClasses(CommonScriptingClasses& classes);
// Runs every registered class-cache releaser, then zeroes the record.
void CleanupCommonClasses(CommonScriptingClasses& classes);
} // namespace Scripting

// The record inside the script manager; an empty record while there is none.
const CommonScriptingClasses& GetCommonScriptingClasses();
