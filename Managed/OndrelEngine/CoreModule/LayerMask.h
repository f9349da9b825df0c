// OndrelEngine.LayerMask: a layer bit mask that converts to and from int unchanged, and the
// layer number of a layer name. Main thread (NameToLayer).
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
struct LayerMask
{
    int32_t m_Mask;

    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t intVal) { return LayerMask{intVal}; }
    // The layer number of the name; -1 for a name that is no layer (the empty name included).
    static int32_t NameToLayer(mr::String layerName);
};
} // namespace OndrelEngine
