/*
 * Holds the one registered system, null until set; the setter returns the previous pointer, so a
 * caller can put it back later.
 */
#include "Runtime/Shaders/ProceduralMaterialSystem.h"

namespace
{
IProceduralMaterialSystem* g_ProceduralMaterialSystem = nullptr;
} // namespace

IProceduralMaterialSystem* GetProceduralMaterialSystem()
{
    return g_ProceduralMaterialSystem;
}

IProceduralMaterialSystem* SetProceduralMaterialSystem(IProceduralMaterialSystem* system)
{
    IProceduralMaterialSystem* previous = g_ProceduralMaterialSystem;
    g_ProceduralMaterialSystem = system;
    return previous;
}
