// GuiLineDrawer: straight coloured lines for GUI code, drawn with the GL immediate lines during the
// repaint event only, optionally clipped to the group begun through it (Liang–Barsky clipping in the
// group's own coordinates). The game offers it to GUI code and does not call it itself. Main thread,
// inside a GUI pass.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class GuiLineDrawer : public mr::Object
{
    MR_CLASS(GuiLineDrawer, mr::Object)
public:
    // The built-in shader of plain vertex-coloured geometry.
    static constexpr const char* kLineShaderPath = "Internal-Colored.shader";
    static constexpr int32_t kRepaintEvent = 7;
    static constexpr int32_t kHideAndDontSave = 61;

    struct Statics
    {
        bool clippingEnabled;
        OndrelEngine::Rect clippingBounds;
        mr::Ref<OndrelEngine::Material> lineMaterial; // made on first use
        bool reportedNoShader;                       // the missing shader is logged once
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // A GUI group whose lines are clipped to (0, 0, width, height) of the group.
    static void BeginGroup(OndrelEngine::Rect position);
    // Ends the group; lines are no longer clipped (the bounds become the screen).
    static void EndGroup();
    // One line from a to b in the colour, in the repaint event only; nothing when clipped away.
    static void DrawLine(OndrelEngine::Vector2 a, OndrelEngine::Vector2 b, OndrelEngine::Color color);
    // Clips the segment a–b to bounds in place; false when nothing of it lies inside (edges count
    // as inside). A segment of zero length is kept when its point is inside.
    static bool ClipSegment(OndrelEngine::Rect bounds, OndrelEngine::Vector2& a, OndrelEngine::Vector2& b);
    // The line material, made on first use; null (logged once) when the shader is missing.
    static mr::Ref<OndrelEngine::Material> GetLineMaterial();
};
} // namespace Brelloq
