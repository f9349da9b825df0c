// The interfaces the engine offers native plug-ins, each a pointer published under a 128-bit
// identifier given as two 64-bit words; a plug-in looks one up by the same words. One
// process-wide registry; any thread (guarded by its lock).
#pragma once

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

/// Publishes (or, with null, withdraws) the interface under the identifier.
void RegisterPluginInterface(PluginInterfaceGUID guid, void* interfacePointer);
/// The interface published under the identifier, or null.
void* GetPluginInterface(PluginInterfaceGUID guid);
