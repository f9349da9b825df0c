/*
 * Draws a line in three steps: leave unless this is the repaint event, clip the end points to the
 * open group, then issue them through a cached material. The clip switch and bounds are
 * class-wide, so BeginGroup and EndGroup must be called in pairs around the lines they affect. The
 * material is also shared, and is built by the first line that survives clipping.
 */
#include "Game/Analytics/GuiLineDrawer.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"

namespace Brelloq
{
void GuiLineDrawer::BeginGroup(OndrelEngine::Rect position)
{
    Statics& s = S();
    s.clippingEnabled = true;
    // Inside a GUI group coordinates count from the group's own corner, so the bounds start at 0
    // and take only the size from position. One set of bounds is held, not a stack.
    s.clippingBounds = OndrelEngine::Rect(0.0f, 0.0f, position.m_Width, position.m_Height);
    OndrelEngine::GUI::OpenGroup(position);
}

void GuiLineDrawer::EndGroup()
{
    OndrelEngine::GUI::CloseGroup();
    Statics& s = S();
    s.clippingBounds = OndrelEngine::Rect(0.0f, 0.0f, static_cast<float>(OndrelEngine::Screen::get_width()),
        static_cast<float>(OndrelEngine::Screen::get_height()));
    s.clippingEnabled = false;
}

// For bounds (0, 0, 100, 50) and a line from (-50, 25) to (150, 25), dx is 200: the left edge
// gives enter = 50 / 200 = 0.25, the right edge leave = 150 / 200 = 0.75, and the ends become (0,
// 25) and (100, 25). When the result is false, a and b are unchanged.
bool GuiLineDrawer::ClipSegment(OndrelEngine::Rect bounds, OndrelEngine::Vector2& a, OndrelEngine::Vector2& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // For each edge, p is the segment's motion across it and q the start's distance inside it.
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - bounds.m_XMin, bounds.m_XMin + bounds.m_Width - a.x, a.y - bounds.m_YMin, bounds.m_YMin + bounds.m_Height - a.y};
    float enter = 0.0f;
    float leave = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        // This test also keeps the division below from dividing by zero; a segment of zero length
        // takes this branch for all four edges.
        if (p[i] == 0.0f)
        {
            // Parallel to this edge: wholly outside it, or no limit from it.
            if (q[i] < 0.0f)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        // A negative p means the line crosses this edge inwards, so it can only raise enter; a
        // positive one can only lower leave. Once the two would pass each other, nothing is
        // inside.
        if (p[i] < 0.0f)
        {
            if (t > leave)
                return false;
            if (t > enter)
                enter = t;
        }
        else
        {
            if (t < enter)
                return false;
            if (t < leave)
                leave = t;
        }
    }
    // b is computed from the old start too, so a must be copied before it is overwritten.
    const OndrelEngine::Vector2 start = a;
    a = OndrelEngine::Vector2(start.x + enter * dx, start.y + enter * dy);
    b = OndrelEngine::Vector2(start.x + leave * dx, start.y + leave * dy);
    return true;
}

mr::Ref<OndrelEngine::Material> GuiLineDrawer::GetLineMaterial()
{
    Statics& s = S();
    // The engine object can be gone while the reference is still set; the material is then built
    // again.
    if (s.lineMaterial && OndrelEngine::Object::op_Implicit(s.lineMaterial))
        return s.lineMaterial;
    mr::Ref<OndrelEngine::Shader> shader = OndrelEngine::Resources::GetBuiltinResource<OndrelEngine::Shader>(mr::String::FromUtf8(kLineShaderPath));
    if (!shader)
    {
        // The shader is looked up again on later calls, but the error is logged once.
        if (!s.reportedNoShader)
            OndrelEngine::Debug::LogError(mr::String::FromUtf8("GuiLineDrawer: the line shader is missing; no lines are drawn"));
        s.reportedNoShader = true;
        return nullptr;
    }
    s.lineMaterial = mr::New<OndrelEngine::Material>(shader);
    s.lineMaterial->set_hideFlags(static_cast<OndrelEngine::HideFlags>(kHideAndDontSave));
    shader->set_hideFlags(static_cast<OndrelEngine::HideFlags>(kHideAndDontSave));
    return s.lineMaterial;
}

void GuiLineDrawer::DrawLine(OndrelEngine::Vector2 a, OndrelEngine::Vector2 b, OndrelEngine::Color color)
{
    mr::Ref<OndrelEngine::Event> current = OndrelEngine::Event::get_current();
    if (!current || current->get_type() != kRepaintEvent)
        return;
    Statics& s = S();
    // a and b are this call's own copies, so clipping does not move the caller's points.
    if (s.clippingEnabled && !ClipSegment(s.clippingBounds, a, b))
        return;
    mr::Ref<OndrelEngine::Material> material = GetLineMaterial();
    if (!material)
        return;
    // Immediate-mode vertices are drawn with the pass that is current, so it is set before Begin.
    material->SetPass(0);
    OndrelEngine::GL::Begin(OndrelEngine::GL::LINES);
    OndrelEngine::GL::Color(color);
    OndrelEngine::GL::Vertex3(a.x, a.y, 0.0f);
    OndrelEngine::GL::Vertex3(b.x, b.y, 0.0f);
    OndrelEngine::GL::End();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GuiLineDrawer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GuiLineDrawer");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, clippingEnabled, mr::Private);
    MR_STATIC_FIELD(c, clippingBounds, mr::Private);
    MR_STATIC_FIELD(c, lineMaterial, mr::Private);
    MR_STATIC_FIELD(c, reportedNoShader, mr::Private);
    MR_STATIC_METHOD(c, BeginGroup, mr::Public);
    MR_STATIC_METHOD(c, EndGroup, mr::Public);
    MR_STATIC_METHOD(c, DrawLine, mr::Public);
    MR_STATIC_METHOD(c, GetLineMaterial, mr::Public);
}
