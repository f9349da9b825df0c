// Static class initialisation: a class's static constructor runs once, before its statics are
// used. Safe across attached threads: a second thread waits, the initialising thread re-enters.
#pragma once

#include "Platform/ManagedRuntime/ClassRecord.h"

namespace mr {

// Runs the class's static constructor if it has not run. A constructor that throws gives
// System.TypeInitializationException to this caller only; the class counts as initialised.
void EnsureClassInitialized(ManagedClass* klass);
bool IsClassInitialized(const ManagedClass* klass);

}  // namespace mr
