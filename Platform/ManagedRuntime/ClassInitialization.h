// Static class initialisation: a class's static constructor runs once, before its statics are
// used. Safe across attached threads: a second thread waits, the initialising thread re-enters.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

namespace mr {

// True once the class's static constructor has run, or when it has none.
inline bool IsClassInitialized(const ManagedClass* klass)
{
    return !klass || !klass->m_StaticConstructor || klass->m_InitState.load(std::memory_order_acquire) == static_cast<int>(ClassInitState::kDone);
}

// The static constructor's run, for a class that IsClassInitialized does not yet answer for.
void RunClassInitialization(ManagedClass* klass);

// Runs the class's static constructor if it has not run. A constructor that throws gives
// System.TypeInitializationException to this caller only; the class counts as initialised. The
// check is inline: every access to a class's statics makes it.
inline void EnsureClassInitialized(ManagedClass* klass)
{
    if (!IsClassInitialized(klass)) [[unlikely]]
        RunClassInitialization(klass);
}

// Runs the static constructor if needed, then whether the class's statics may be used from now on
// without the check: the constructor has run to its end, or the described class has none (a
// re-entry from a running constructor, or a class not yet described, answers false).
inline bool StaticsReadyAfterInitialization(ManagedClass* klass)
{
    EnsureClassInitialized(klass);
    if (!klass)
        return false;
    if (klass->m_StaticConstructor)
        return klass->m_InitState.load(std::memory_order_acquire) == static_cast<int>(ClassInitState::kDone);
    return IsDescribed(klass);
}

}  // namespace mr
