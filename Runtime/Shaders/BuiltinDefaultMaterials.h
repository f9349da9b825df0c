// The default material of each kind that a scripted render pipeline may supply: when the graphics
// settings name a pipeline, the kind's method on its script object answers; nothing is kept
// between calls, and every caller keeps its own fallback for a null answer. Main thread (it runs
// managed code).
#pragma once

#include <cstdint>

class Material;

enum BuiltinDefaultMaterialKind : uint32_t
{
    kBuiltinDefaultMaterial = 0,
    kBuiltinDefaultParticleMaterial = 1,
    kBuiltinDefaultLineMaterial = 2,
    kBuiltinDefaultTerrainMaterial = 3,
    kBuiltinDefaultUIMaterial = 4,
    kBuiltinDefaultUIOverdrawMaterial = 5,
    kBuiltinDefaultUIETC1SupportedMaterial = 6,
    kBuiltinDefault2DMaterial = 7,
    kBuiltinDefaultMaterialKindCount = 8,
};

// The pipeline's material of the kind, or null (no pipeline, no such method, an exception, a
// result that is not a material, a kind outside the table).
Material* GetBuiltinDefaultMaterial(uint32_t kind);
