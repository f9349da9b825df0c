// The managed runtime's handles as engine code sees them: opaque pointers to classes, methods,
// fields, types, images and objects (null means missing). Engine headers include this, never the
// runtime's own headers. The handles are plain values, usable on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

namespace mr
{
struct ManagedClass;
struct MethodInfo;
struct FieldInfo;
struct ManagedType;
struct ManagedImage;
struct ManagedAssembly;
struct ManagedThread;
class StringObject;
class ArrayObject;
} // namespace mr
struct MirrakDomain;

using ScriptingClassPtr = mr::ManagedClass*;
using ScriptingMethodPtr = const mr::MethodInfo*;
using ScriptingFieldPtr = mr::FieldInfo*;
using ScriptingTypePtr = const mr::ManagedType*;
using ScriptingImagePtr = const mr::ManagedImage*;
using ScriptingAssemblyPtr = const mr::ManagedAssembly*;
using ScriptingStringPtr = mr::StringObject*;
using ScriptingArrayPtr = mr::ArrayObject*;
using ScriptingExceptionPtr = ScriptingObjectPtr;
using ScriptingDomainPtr = MirrakDomain*;
using ScriptingThreadPtr = mr::ManagedThread*;
