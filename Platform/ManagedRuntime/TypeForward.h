// Type forwards: an assembly image that names a class living in another image, so that a lookup
// by (namespace, name) in either image finds the one class. Declared from static initialisers
// (MR_TYPE_FORWARD), read by class lookups on any thread afterwards.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace mr {

// Declares `imageName` (listed like any assembly image) and forwards the class `target` from it.
bool DeclareTypeForward(const char* imageName, ManagedClass* target);
// The forwarded class of (namespace, name) in the image, or null.
ManagedClass* FindForwardedClass(const ManagedImage* image, const char* nameSpace, const char* name);

}  // namespace mr

// At global scope in one .cpp: MR_TYPE_FORWARD("Module.dll", Namespace::Class);
#define MR_TYPE_FORWARD(imageName, T) \
    static const bool MR_CONCAT(s_MrTypeForward, __COUNTER__) = ::mr::DeclareTypeForward(imageName, ::mr::ClassOf<T>())
