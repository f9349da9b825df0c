// The renderer the renderer-transfer fuzz target reads into, shared with its seed writer: the
// Renderer base alone (no subclass fields), made outside the object registry. Its input is the
// fuzzed-type-tree layout of Fuzz/Support/TypeTreeFuzzInput.h.
#pragma once

#include "Runtime/Camera/Renderer.h"

namespace rendererfuzz
{
class FuzzedRenderer : public Renderer
{
public:
    explicit FuzzedRenderer(MemLabelId label) : Renderer(label, kRendererMesh, kCreateObjectDefault) {}
};

// Where the stored form of a renderer keeps its material count: after the game-object reference
// (12 bytes), the seven settings bytes with their padding (8), the lightmap indices (4) and the two
// tiling offsets (32).
constexpr size_t kMaterialCountOffset = 56;
} // namespace rendererfuzz
