// The list of statically linked engine modules: each names itself on its classes' type records
// and hooks its initialisation, second hook and clean-up into core callback lists 0, 1 and 2.
// Runs once on the main thread during engine initialisation, after the types are numbered.
#pragma once

#include <cstddef>

struct CoreCallbackLists;

constexpr size_t kStaticallyLinkedModuleCount = 16;

// Stamps module names and appends each module's three hooks, in list order.
void RegisterStaticallyLinkedModules(CoreCallbackLists& lists);
void RegisterStaticallyLinkedModules();

// A module's own start-up, second hook and clean-up, installed from its source file's static
// initialisation before registration runs; they replace the row's empty hooks. False for a
// name that is not in the list.
using StaticallyLinkedModuleHook = void (*)();
bool SetStaticallyLinkedModuleHooks(const char* name, StaticallyLinkedModuleHook initialize, StaticallyLinkedModuleHook secondHook,
    StaticallyLinkedModuleHook cleanup);

// The name stamped by module `index` (0-based), or null when it keeps "Core".
const char* GetStaticallyLinkedModuleName(size_t index);

struct TypeRecord;
// The named module's records of the classes this engine does not register (no object of them
// can exist), with their count in `count`; null and 0 for another name.
const TypeRecord* GetStaticallyLinkedModuleUnregisteredTypes(const char* name, size_t& count);
