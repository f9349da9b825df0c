// OndrelEngine.Rendering.AmbientMode: where ambient light comes from.
#pragma once

#include <cstdint>

namespace OndrelEngine::Rendering
{
enum class AmbientMode : int32_t
{
    Skybox = 0,
    Trilight = 1,
    Flat = 3,
    Custom = 4,
};
} // namespace OndrelEngine::Rendering
