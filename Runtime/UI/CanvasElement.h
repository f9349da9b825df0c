// The records a canvas keeps for what it draws: one CanvasElement per registered renderer element
// (or nested-canvas placeholder), in hierarchy order, and the handle through which a renderer
// finds its element again. Written on the main thread; the canvas's batching jobs read the
// element list between the schedule and the batch fence.
#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

namespace UI
{
class Canvas;

// Materials and submeshes a renderer element draws at most.
constexpr int kMaxCanvasElementSubMeshes = 8;

// Where a renderer's element lives: the canvas whose list holds it (null while detached), its
// index there, the handle's own index in the canvas's handle list and its absolute depth.
struct CanvasElementHandle
{
    Canvas* owner = nullptr;
    int32_t elementIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return owner != nullptr; }
    void Detach()
    {
        owner = nullptr;
        elementIndex = -1;
        handleIndex = -1;
        absoluteDepth = -1;
    }
};

// A box kept as min and max; empty (min +infinity, max -infinity) by default.
struct CanvasBounds
{
    Vector3f min = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    Vector3f max = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());

    bool IsEmpty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    void Encapsulate(const CanvasBounds& other)
    {
        if (other.IsEmpty())
            return;
        min = Vector3f(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
        max = Vector3f(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
    }
};

// One element of a canvas's element list. What the flatten, the sort and the batching read of
// every element comes first, the submesh records (read one by one, as drawn) last: an element
// list is walked three times a rebuild.
struct CanvasElement
{
    // The canvas-space rectangle as (xmin, ymin, -xmax, -ymax) and (xmax, ymax, -xmin, -ymin).
    Vector4f overlapLow = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f overlapHigh = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t materials[kMaxCanvasElementSubMeshes] = {};
    int32_t drawCount = 0; // min(submesh count, material count, 8)
    int32_t mainTexture = 0;
    SharedMeshData* meshData = nullptr; // counted
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float inheritedAlpha = 1.0f;
    uint8_t alphaOnlyTexture = 0;
    uint8_t clippingEnabled = 0;
    uint8_t placeholder = 0; // stands for a nested canvas
    uint8_t flat = 1;        // lies in the canvas plane
    uint8_t cull = 0;
    Vector4f clipRect = Vector4f(0.0f, 0.0f, 0.0f, 0.0f); // x, y, width, height
    CanvasBounds canvasBounds;
    Matrix4x4f matrix = MathConstants::Identity4x4(); // renderer's local space to canvas space
    int32_t alphaTexture = 0;
    Vector4f texelSize = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t elementIndex = 0;
    CanvasBounds localBounds;
    // The renderer's game object, for the messages the canvas logs about this element.
    int32_t ownerInstanceID = 0;
    SubMesh subMeshes[kMaxCanvasElementSubMeshes];

    void ReleaseMesh()
    {
        if (meshData != nullptr)
            meshData->Release();
        meshData = nullptr;
    }
    // Canvas-space bounds, overlap forms and flat flag from the local bounds through the matrix.
    void UpdateCanvasBounds();
};
} // namespace UI
