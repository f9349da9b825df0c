// OndrelEngine.UIVertex: the engine's vertex record of UI and text meshes. The native text
// generator and canvas code read and write it in exactly this layout: 76 bytes, fields packed
// without gaps. Its statics are the plain vertex a UI mesh starts from (white, normal facing the
// viewer, tangent along x). A plain value: any attached thread.
#pragma once

#include <cstddef>

#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/TextRenderingModule/TextRenderingModuleAssembly.h"

namespace OndrelEngine
{
struct UIVertex
{
    using Self = UIVertex;
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;
    Vector4 tangent;

    // White (255, 255, 255, 255).
    static Color32 get_plainColor();
    // (1, 0, 0, -1).
    static Vector4 get_plainTangent();
    // Position and texture coordinates 0, normal (0, 0, -1), the plain colour and tangent.
    static UIVertex get_plainVertex();
    static void cctor();
};
static_assert(sizeof(UIVertex) == 76, "the native text and canvas code read UI vertices in this layout");
static_assert(offsetof(UIVertex, normal) == 12 && offsetof(UIVertex, color) == 24 && offsetof(UIVertex, uv0) == 28 &&
                  offsetof(UIVertex, uv1) == 36 && offsetof(UIVertex, uv2) == 44 && offsetof(UIVertex, uv3) == 52 &&
                  offsetof(UIVertex, tangent) == 60,
    "the native text and canvas code read UI vertices in this layout");

struct UIVertexStatics
{
    Color32 s_PlainColor;
    Vector4 s_PlainTangent;
    UIVertex s_PlainVertex;
};
UIVertexStatics& UIVertexStaticsStorage();
} // namespace OndrelEngine
