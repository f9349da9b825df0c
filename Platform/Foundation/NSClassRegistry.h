// Classes found by name at run time, as the platform's runtime finds them: an application
// registers a class under a name so that code which only knows the name (kept in a setting) can
// make instances of it. A made object is checked for its kind by the caller. Any thread.
#pragma once

#include <string>

#include "Platform/Foundation/NSObject.h"

/// Makes a new, not yet initialised instance of the class.
using NSClassFactory = NSRef<NSObject> (*)();

/// Adds (or replaces) a class under its name.
void NSRegisterClass(const std::string& name, NSClassFactory factory);
/// Forgets a class (tests).
void NSUnregisterClass(const std::string& name);
/// The class's factory, or null when no class has that name.
NSClassFactory NSClassFromString(const std::string& name);
