// The transfers between a material's two forms of property values: the saved properties (what is
// stored, as authored) and the built property sheet (what passes read, colours converted), the
// merge of one material's saved properties into another's, and the name-sorted views the writer
// stores so that stored data does not depend on the run's property id numbering. Main thread.
#pragma once

#include <utility>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shaders/Material.h"

// Writes every saved value whose property the sheet holds (floats, colours as vectors, textures
// with their scale and offset; a texture that no longer exists binds as none).
void ApplySavedProperties(const OndrelPropertySheet& saved, ShaderPropertySheet& sheet);
// Adds to the saved properties every property of the source (the shader's defaults) they lack,
// values read back as authored; companion vectors are never saved. True when it added anything.
bool AddMissingSavedProperties(OndrelPropertySheet& saved, const ShaderPropertySheet& source);
// Copies into the target every source entry whose id the target's map of that kind lacks.
void MergeMissingSavedProperties(OndrelPropertySheet& target, const OndrelPropertySheet& source);

// The entries of one map sorted by property name, compared byte-wise.
void GetSortedTexEnvs(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, OndrelTexEnv>>& out);
void GetSortedFloats(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, float>>& out);
void GetSortedColors(const OndrelPropertySheet& saved, dynamic_array<std::pair<int32_t, ColorRGBAf>>& out);

// The texture a saved entry names when it exists and is a texture, else null.
Texture* ResolveSavedTexture(const PPtr<Texture>& texture);
