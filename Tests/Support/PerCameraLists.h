// Test access to the cameras' own intermediate renderers, kept in the process-wide per-camera
// render data map. Tests run without the engine's start-up, so the helpers that queue make the map
// when it is not there yet; the ones that only look create nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"

namespace PerCameraLists
{
// The camera's list, made (with the map) when absent.
inline IntermediateRendererList& Get(int32_t cameraID)
{
    if (GetPerCameraRenderDataMap() == nullptr)
        CreatePerCameraRenderDataMap();
    return GetPerCameraRenderDataMap()->GetOrCreate(cameraID);
}

// How many renderers the camera has queued; 0 without a list.
inline size_t Count(int32_t cameraID)
{
    PerCameraRenderDataMap* map = GetPerCameraRenderDataMap();
    if (map == nullptr)
        return 0;
    PerCameraRenderDataMap::Bucket* bucket = map->Find(cameraID);
    return bucket != map->End() ? bucket->value->size() : 0;
}

// Destroys the renderers the camera queued; its list stays.
inline void Clear(int32_t cameraID)
{
    if (PerCameraRenderDataMap* map = GetPerCameraRenderDataMap())
        map->ResizeCameraList(cameraID, 0);
}
} // namespace PerCameraLists
