// CullResults: what one camera's culling hands its render (visible renderers as render nodes,
// lights, probes, shadow-culling data). The render manager makes one per camera on the stack,
// culls into it and destroys it after the render; culling fills it in. Main thread.
#pragma once

#include <cstdint>

class Camera;

struct CullResults
{
    CullResults() = default;
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // The camera culled into these results; null until a cull ran.
    Camera* camera = nullptr;
};
