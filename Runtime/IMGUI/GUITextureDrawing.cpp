#include "Runtime/IMGUI/GUITextureDrawing.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
GUIDrawRecorder* g_Recorder = nullptr;
Rectf g_ClipRect = {0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

GUIDrawRecorder* SetGUIDrawRecorder(GUIDrawRecorder* recorder)
{
    GUIDrawRecorder* previous = g_Recorder;
    g_Recorder = recorder;
    return previous;
}

void DrawGUITexture(const Rectf& screenRect, int32_t textureID, const Rectf& sourceRect, int32_t left, int32_t right, int32_t top,
    int32_t bottom, const ColorRGBAf& color, GUIMaterialKind material)
{
    if (textureID == 0)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (g_Recorder != nullptr)
        g_Recorder->OnTexture(GUITextureDraw{screenRect, textureID, sourceRect, left, right, top, bottom, color, material, g_ClipRect});
}

void DrawGUIText(const TextRendering::TextMeshGenerator& generator, Vector2f position, int32_t fontTextureID)
{
    if (g_Recorder != nullptr)
        g_Recorder->OnText(GUITextDraw{&generator, position, fontTextureID, g_ClipRect});
}

void SetCurrentGUIClipRect(const Rectf& rect)
{
    g_ClipRect = rect;
}

const Rectf& GetCurrentGUIClipRect()
{
    return g_ClipRect;
}

Rectf GUIRoundRectToPixels(const Rectf& r)
{
    const float x0 = std::round(r.x), y0 = std::round(r.y);
    const float x1 = std::round(r.x + r.width), y1 = std::round(r.y + r.height);
    return Rectf{x0, y0, x1 - x0, y1 - y0};
}

Vector2f GUIRoundPointToPixels(Vector2f p)
{
    return Vector2f(std::round(p.x), std::round(p.y));
}
