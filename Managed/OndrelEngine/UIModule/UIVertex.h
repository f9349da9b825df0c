// OndrelEngine.UIVertex: the engine's vertex record of UI meshes. The native canvas code reads and
// writes it in exactly this layout: 76 bytes, fields packed without gaps.
#pragma once

#include <cstddef>

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"

namespace OndrelEngine
{
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;
    Vector4 tangent;
};
static_assert(sizeof(UIVertex) == 76, "the native canvas code reads UI vertices in this layout");
static_assert(offsetof(UIVertex, normal) == 12 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
                  offsetof(UIVertex, uv1) == 36 && offsetof(UIVertex, uv2) == 44 && offsetof(UIVertex, uv3) == 52 &&
                  offsetof(UIVertex, tangent) == 60,
    "the native canvas code reads UI vertices in this layout");
} // namespace OndrelEngine
