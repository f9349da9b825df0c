// The pairing of managed method names with native internal calls. Each bound name has one
// registration routine, Register_<Class>_<Method>, in the file of its native function, attached to
// the list of managed names from a static initialiser (ONDREL_INTERNAL_CALL_REGISTRATION).
// RegisterAllInternalCalls runs the attached routines in list order while the managed runtime
// starts (main thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace Scripting
{
// Registers a native function under its managed name ("OndrelEngine.Component::get_transform"),
// recording its call shape so that a binding calling it with another shape is caught.
template <class F>
void RegisterInternalCall(const char* name, F function)
{
    mr::RegisterInternalCall(name, function);
}
} // namespace Scripting

// The generated list: "Namespace.Class::method" names, grouped by class, in registration order.
constexpr size_t kInternalCallCount = 629;
const char* GetInternalCallName(size_t index);
// The name's position in the list, -1 when it is not listed.
int FindInternalCallIndex(const char* name);

using InternalCallRegistrationRoutine = void (*)();

// One registration routine per listed name. The process-wide list is one instance; tests make
// their own. Constant-initialised, so it is usable from static initialisers.
class InternalCallRegistrationList
{
public:
    constexpr InternalCallRegistrationList() = default;

    // False with an error for a name the list does not hold, or one that already has a routine
    // (the first stays; the attempt is counted for the binding audit).
    bool Attach(const char* name, InternalCallRegistrationRoutine routine);
    InternalCallRegistrationRoutine GetRoutine(size_t index) const { return index < kInternalCallCount ? m_Routines[index] : nullptr; }
    // How often a routine was attached for the name at index (more than 1: attached twice).
    uint32_t GetAttachCount(size_t index) const { return index < kInternalCallCount ? m_AttachCounts[index] : 0; }
    size_t GetAttachedCount() const;
    // Calls every attached routine in list order; returns how many ran.
    size_t RegisterAll() const;

private:
    InternalCallRegistrationRoutine m_Routines[kInternalCallCount] = {};
    uint16_t m_AttachCounts[kInternalCallCount] = {};
};

InternalCallRegistrationList& GetInternalCallRegistrationList();
bool AttachInternalCallRegistration(const char* name, InternalCallRegistrationRoutine routine);
// Runs the process-wide list's routines in list order (before the runtime initialises); returns how many ran.
size_t RegisterAllInternalCalls();

// Defines the registration routine `Routine` of one internal call and attaches it to the list:
// ONDREL_INTERNAL_CALL_REGISTRATION(Register_Component_get_transform,
//     "OndrelEngine.Component::get_transform", &Component_Get_Custom_PropTransform)
#define ONDREL_INTERNAL_CALL_REGISTRATION(Routine, managedName, function)                            \
    void Routine() { Scripting::RegisterInternalCall(managedName, function); }                       \
    [[maybe_unused]] static const bool s_InternalCallAttached_##Routine = AttachInternalCallRegistration(managedName, &Routine)
