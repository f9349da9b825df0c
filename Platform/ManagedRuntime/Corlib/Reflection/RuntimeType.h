// The runtime side of System.Type: member searches by binding flags over the class records, and
// generic instances made at run time. Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

#include <string>
#include <vector>

namespace mr {

using BindingFlags = System::Reflection::BindingFlags;
// A class's name without namespace; arrays as "Element[]".
std::string ShortClassName(const ManagedClass* klass);

// Members of k that a search with these flags sees, most derived class first and in declaration
// order within a class. A search needs Instance and/or Static and Public and/or NonPublic;
// inherited members come unless DeclaredOnly, inherited static ones only with FlattenHierarchy,
// private ones of base classes never; a base member hidden by a derived one of the same
// signature (methods) or name (fields, properties) is left out. name null: every name.
// Constructors and generic method definitions are never among the methods.
std::vector<const MethodInfo*> FindMethods(ManagedClass* k, System::Reflection::BindingFlags flags, const std::string* name, bool ignoreCase = false);
std::vector<const FieldInfo*> FindFields(ManagedClass* k, System::Reflection::BindingFlags flags, const std::string* name, bool ignoreCase = false);
std::vector<const PropertyInfo*> FindProperties(ManagedClass* k, System::Reflection::BindingFlags flags, const std::string* name, bool ignoreCase = false);
// The constructors declared by k itself.
std::vector<const MethodInfo*> FindConstructors(ManagedClass* k, System::Reflection::BindingFlags flags);

// The instance of a generic definition over these arguments: the compiled one when it exists;
// for reference-type arguments, one record per argument list made from the definition's shared
// instance (RegisterSharedGenericInstance); otherwise a record whose methods have no code (calls
// raise ExecutionEngineException). Null when def is not a definition or the count is wrong.
ManagedClass* FindOrMakeGenericInstance(ManagedClass* def, const std::vector<ManagedClass*>& arguments);

}  // namespace mr
