// The pairing of managed method names with native internal calls. Classes attach their native
// functions by full name from static initialisers; RegisterAllInternalCalls hands every attached
// one to the scripting bridge's registrar while the managed runtime starts (main thread).
#pragma once

#include <cstddef>

namespace Scripting
{
// What the scripting bridge offers for binding: one registration per managed name.
class IInternalCallRegistrar
{
public:
    virtual ~IInternalCallRegistrar() {}
    virtual void RegisterInternalCall(const char* name, const void* function) = 0;
};

// Returns the previous registrar; without one, registrations are dropped.
IInternalCallRegistrar* SetInternalCallRegistrar(IInternalCallRegistrar* registrar);
IInternalCallRegistrar* GetInternalCallRegistrar();
void RegisterInternalCall(const char* name, const void* function);
} // namespace Scripting

// The generated list: "Namespace.Class::method" names in registration order.
constexpr size_t kInternalCallCount = 619;
const char* GetInternalCallName(size_t index);

// Binds the native function for a listed name (null unbinds). Returns the previous function, or
// null (with an error) for a name that is not in the list.
const void* AttachInternalCallImplementation(const char* name, const void* function);
const void* GetInternalCallImplementation(const char* name);
// Number of listed names without a native function yet.
size_t GetUnimplementedInternalCallCount();

// Registers every listed name that has a native function, in list order; returns how many.
size_t RegisterAllInternalCalls();
