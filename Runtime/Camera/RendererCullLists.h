// The lists a camera's culling hands on: the five renderer lists it walks (flat arrays of scene
// entries with their world bounds) and, per list, the indices of the visible entries. Plain
// views over arrays their owners keep; read by culling jobs and render-node preparation.
#pragma once

#include <cstdint>

struct AABB;
struct RendererSceneEntry;

// The renderer lists in the order culling and render-node preparation walk them.
enum RendererListKind : int
{
    kStaticRendererList = 0,            // the renderer scene's static part (baked occlusion order)
    kDynamicRendererList = 1,           // the renderer scene's dynamic part
    kSceneIntermediateRendererList = 2, // intermediate renderers that live for the frame
    kCameraIntermediateRendererList = 3,
    kCustomCullRendererList = 4,        // supplied by the custom-cull module
    kRendererListCount = 5,
};

// One renderer list: entries and their world bounds, parallel, `count` of each.
struct RendererCullData
{
    const RendererSceneEntry* entries = nullptr;
    const AABB* bounds = nullptr;
    uint32_t count = 0;
};

// Indices into one renderer list: {data, size, capacity}.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t reservedSize = 0;
};
