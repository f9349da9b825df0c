/*
 * Keeps a stack of nested clip areas and derives from it, together with the GUI matrix, the local
 * mouse, the visible rect and the device's projection. An OnGUI call runs from BeginOnGUI, which
 * saves the screen mouse, to EndOnGUI, which restores it. In between, Push, Pop and SetMatrix
 * change the entries or the matrix and then call Apply, which recomputes the derived state from
 * the saved mouse, so errors do not add up from one change to the next. The device is touched on
 * repaint events.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIInputEvent.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kGUIClipTextureMatrixParam = 14; // "ondrel_GUIClipTextureMatrix"

// For column vectors: the result applies b first and then a.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            out.Get(r, c) = sum;
        }
    return out;
}

// The point (x, y, 0, 1) through m with perspective division; zero when w vanishes.
Vector2f MapPoint(const Matrix4x4f& m, Vector2f p)
{
    // The point has z = 0 and w = 1, so the third column drops out and the fourth is added
    // unscaled.
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

// x and y of the point through m, without perspective division.
Vector2f MapPointAffine(const Matrix4x4f& m, Vector2f p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3), m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

// Axis-aligned box around the four mapped corners, so a rotated rect grows to its bounds. A
// quarter turn takes (0, 0, 10, 4) to x from -4 to 0 and y from 0 to 10.
Rectf BoundsOfMappedRect(const Matrix4x4f& m, const Rectf& r)
{
    const Vector2f corners[4] = {MapPointAffine(m, Vector2f(r.x, r.y)), MapPointAffine(m, Vector2f(r.x + r.width, r.y)),
        MapPointAffine(m, Vector2f(r.x, r.y + r.height)), MapPointAffine(m, Vector2f(r.x + r.width, r.y + r.height))};
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vector2f& c : corners)
    {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rectf{x0, y0, x1 - x0, y1 - y0};
}

// The right and bottom edges are outside, so two areas that share an edge never both contain a
// point, and an empty rect contains none.
bool Contains(const Rectf& r, Vector2f p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float ColumnLength(const Matrix4x4f& m, int column)
{
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

bool AllFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// The pixel size the GUI draws into: the active render texture, else the display.
void GetTargetSize(float& width, float& height)
{
    // The size stays zero when there is neither a render texture nor a screen; LoadGUIProjection
    // then loads nothing.
    width = 0.0f;
    height = 0.0f;
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = static_cast<float>(target->GetWidth());
        height = static_cast<float>(target->GetHeight());
        return;
    }
    if (ScreenManager* screen = GetScreenManager())
    {
        width = static_cast<float>(screen->GetWidth());
        height = static_cast<float>(screen->GetHeight());
    }
}
} // namespace

const GUIClipEntry& GUIClipStack::DefaultEntry()
{
    // The scroll offset of 10000 cancels the corner at -10000, so the local origin lies at 0, 0.
    static const GUIClipEntry s_Default = {kDefaultRect, kDefaultRect, Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)};
    return s_Default;
}

GUIClipStack::GUIClipStack() : m_Entries(kMemDefault)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_CombinedMatrix.SetIdentity();
    m_CombinedInverse.SetIdentity();
}

void GUIClipStack::BeginOnGUI(GUIInputEvent& event)
{
    // Saved before Apply overwrites the event's position with the local one. A mouse at (50, 20)
    // with a delta of (5, 0) was at (45, 20) before.
    m_ScreenMouse = event.m_MousePosition;
    m_PreviousScreenMouse = m_ScreenMouse - event.m_Delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_CombinedMatrix.SetIdentity();
    m_CombinedInverse.SetIdentity();
    m_Entries.clear();
    m_TopRect = kDefaultRect;
    Apply(event);
}

void GUIClipStack::EndOnGUI(GUIInputEvent& event)
{
    // Leftover entries count as an error on live events only. After an ignored or used event they
    // stay until the next BeginOnGUI clears them.
    if (event.m_Type != GUIInputEvent::kIgnore && event.m_Type != GUIInputEvent::kUsed && !m_Entries.empty())
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        m_Entries.clear();
    }
    m_Scale = 1.0f;
    event.m_MousePosition = m_ScreenMouse;
    event.m_Delta = m_ScreenMouse - m_PreviousScreenMouse;
}

void GUIClipStack::Push(GUIInputEvent& event, const Rectf& r, Vector2f s, Vector2f ro, bool resetOffset)
{
    // A NaN size would poison every rect below this one: it pushes as an empty area.
    Rectf rect = r;
    if (!std::isfinite(rect.width) || !std::isfinite(rect.height))
        rect.width = rect.height = 0.0f;
    float left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    const GUIClipEntry* parent = GetTopEntry();
    if (parent != nullptr)
    {
        // Moves the rect into unclipped coordinates and cuts it to the parent. What is cut off at
        // the left or top goes into the scroll offset, so the local origin stays where it was.
        // Under a parent at x 100, 200 wide and unscrolled, a child at x -20, 50 wide, starts at
        // 80; it is cut to 100 to 130 with an offset of -20.
        const Rectf& pp = parent->physicalRect;
        left += pp.x + parent->scrollOffset.x;
        if (pp.x > left)
        {
            s.x += left - pp.x;
            left = pp.x;
        }
        top += pp.y + parent->scrollOffset.y;
        if (pp.y > top)
        {
            s.y += top - pp.y;
            top = pp.y;
        }
        bottom = std::min(bottom + pp.y + parent->scrollOffset.y, pp.y + pp.height);
        right = std::min(right + pp.x + parent->scrollOffset.x, pp.x + pp.width);
    }
    // An area wholly outside its parent would end before it starts; it becomes empty instead of
    // getting a negative size.
    right = std::max(left, right);
    bottom = std::max(top, bottom);
    const float width = right - left, height = bottom - top;
    const Vector2f parentGlobal = parent != nullptr ? parent->globalScrollOffset : Vector2f(0.0f, 0.0f);
    const Vector2f parentRender = parent != nullptr ? parent->renderOffset : Vector2f(0.0f, 0.0f);

    GUIClipEntry entry;
    entry.rect = r;
    if (!resetOffset)
    {
        entry.physicalRect = Rectf{left, top, width, height};
        entry.scrollOffset = s;
        entry.globalScrollOffset = parentGlobal + s;
        entry.renderOffset = parentRender + ro;
    }
    else
    {
        // The reset case replaces the passed scroll offset with the matrix translation divided by
        // its scale, and shrinks the area about its centre. Scale 2 and translation 50 give an
        // offset of about 25, and a width of 100 becomes about 50, moved right by 25. The small
        // addend avoids a division by zero at scale 0.
        const float ix = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        const float iy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        s = Vector2f(m_Matrix.Get(0, 3) * ix, m_Matrix.Get(1, 3) * iy);
        entry.physicalRect = Rectf{left + width * (1.0f - ix) * 0.5f, top + height * (1.0f - iy) * 0.5f, width * ix, height * iy};
        entry.scrollOffset = s;
        entry.globalScrollOffset = parentGlobal + s;
        entry.renderOffset = Vector2f(ro.x + s.x + left, ro.y + s.y + top);
    }
    m_Entries.push_back(entry);
    Apply(event);
}

void GUIClipStack::Pop(GUIInputEvent& event)
{
    if (m_Entries.empty())
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Entries.pop_back();
    // Brings mouse, visible rect and, on repaint, the projection back to the area that is now
    // innermost.
    Apply(event);
}

void GUIClipStack::SetMatrix(GUIInputEvent& event, const Matrix4x4f& matrix)
{
    // Non-finite entries can survive some inversions as "invertible": refuse them outright.
    Matrix4x4f inverse;
    if (!AllFinite(matrix) || !InvertMatrix4x4Full(matrix, inverse) || !AllFinite(inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    // Stored after all the tests, so a refused matrix leaves the previous pair in force.
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Apply(event);
}

// Undoes the GUI matrix, then subtracts the innermost area's local origin. With an identity
// matrix, a corner at x 100 and a scroll offset of -20, the point 130 becomes 50.
Vector2f GUIClipStack::Unclip(Vector2f point) const
{
    const Vector2f u = MapPoint(m_InverseMatrix, point);
    if (const GUIClipEntry* top = GetTopEntry())
        return Vector2f(u.x - (top->physicalRect.x + top->scrollOffset.x), u.y - (top->physicalRect.y + top->scrollOffset.y));
    return u;
}

// The order matters: the visible rect needs the combined inverse, CalculateMouse reads the visible
// rect when the stack is empty, and LoadGUIProjection passes that rect on as the clip rect.
void GUIClipStack::Apply(GUIInputEvent& event)
{
    m_CombinedMatrix = m_Matrix;
    if (!InvertMatrix4x4Full(m_CombinedMatrix, m_CombinedInverse))
        m_CombinedInverse.SetIdentity();
    // Mean length of the x and y axes: scales of 2 and 4 give 3.
    m_Scale = (ColumnLength(m_CombinedMatrix, 0) + ColumnLength(m_CombinedMatrix, 1)) * 0.5f;

    const GUIClipEntry* top = GetTopEntry();
    if (top == nullptr)
        m_VisibleRect = BoundsOfMappedRect(m_CombinedInverse, m_TopRect);
    else
    {
        const Rectf& tp = top->physicalRect;
        // In local coordinates the area's corner is the negated scroll offset: an offset of -20
        // puts it at 20.
        Rectf visible{-top->scrollOffset.x, -top->scrollOffset.y, tp.width, tp.height};
        bool haveVisible = false;
        if (tp.width > 0.00001f)
        {
            const Rectf box = BoundsOfMappedRect(m_CombinedInverse, m_TopRect);
            if (box.height > 0.00001f && box.width > 0.00001f && tp.height > 0.00001f)
            {
                // Takes the outermost rect, already mapped back through the matrix, into the
                // area's local coordinates, so the two can be intersected below.
                const float x0 = box.x - (tp.x + top->scrollOffset.x);
                const float y0 = box.y - (tp.y + top->scrollOffset.y);
                const float vx = std::max(visible.x, x0);
                const float vy = std::max(visible.y, y0);
                // Rects that miss each other give a negative size here, which
                // CalculateGUIClipTextureMatrix treats as empty.
                visible = Rectf{vx, vy, std::min(x0 + box.width, visible.x + visible.width) - vx, std::min(y0 + box.height, visible.y + visible.height) - vy};
                haveVisible = true;
            }
        }
        m_VisibleRect = haveVisible ? visible : Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    }

    CalculateMouse(event);

    if (event.m_Type == GUIInputEvent::kRepaint)
        LoadGUIProjection(top != nullptr ? *top : DefaultEntry());
}

void GUIClipStack::CalculateMouse(GUIInputEvent& event)
{
    event.m_MousePosition = Unclip(m_ScreenMouse);
    // Unlike the event's mouse, this point stays in unclipped GUI coordinates, the ones
    // physicalRect uses.
    const Vector2f m = MapPoint(m_CombinedInverse, m_ScreenMouse);
    if (const GUIClipEntry* top = GetTopEntry())
        m_MouseInClip = Contains(top->physicalRect, m);
    else
    {
        const Rectf& v = m_VisibleRect;
        const Rectf& d = kDefaultRect;
        // With no area pushed, the mouse is tested against the box around the visible and the
        // default rect if they overlap, else against the visible rect alone.
        const bool overlap = v.x < d.x + d.width && d.x < v.x + v.width && v.y < d.y + d.height && d.y < v.y + v.height;
        if (overlap)
        {
            const float x0 = std::min(v.x, d.x), y0 = std::min(v.y, d.y);
            const float x1 = std::max(v.x + v.width, d.x + d.width), y1 = std::max(v.y + v.height, d.y + d.height);
            m_MouseInClip = Contains(Rectf{x0, y0, x1 - x0, y1 - y0}, m);
        }
        else
            m_MouseInClip = Contains(v, m);
    }
    // A scroll wheel's delta is the scroll amount, not a movement.
    if (event.m_Type != GUIInputEvent::kScrollWheel)
        event.m_Delta = event.m_MousePosition - Unclip(m_PreviousScreenMouse);
}

void GUIClipStack::LoadGUIProjection(const GUIClipEntry& top)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const float w = std::max(top.physicalRect.width, 0.0f), h = std::max(top.physicalRect.height, 0.0f);
    const Vector2f o(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y);
    float targetW = 0.0f, targetH = 0.0f;
    GetTargetSize(targetW, targetH);
    // The target size is a divisor below.
    if (targetW <= 0.0f || targetH <= 0.0f)
        return;
    // The area's share of the target. The projection below spans the area's size, so the size
    // cancels out: 200 of 800 gives 0.25, and 0.25 / 200 is 1/800 of the view, one pixel per unit
    // at one pixel per point.
    const Vector3f k(w / targetW, h / targetH, 1.0f);
    const Vector2f p = MapPoint(m_CombinedMatrix, o);
    Matrix4x4f placement;
    placement.SetScale(k);
    placement.Get(0, 3) = k.x * p.x;
    placement.Get(1, 3) = k.y * p.y;

    device->SetViewport(RectInt{0, 0, static_cast<int32_t>(std::lround(targetW)), static_cast<int32_t>(std::lround(targetH))});

    // Where the area's corner lands under the matrix. Starting the projection there puts that
    // corner at p.
    const Vector2f q = MapPoint(m_CombinedMatrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const float left = k.x * q.x, topEdge = k.y * q.y;
    const float ppp = m_PixelsPerPoint != nullptr && *m_PixelsPerPoint > 0.0f ? *m_PixelsPerPoint : 1.0f;
    Matrix4x4f ortho;
    // The larger y is passed as the bottom, so y grows downwards on screen.
    ortho.SetOrtho(left, left + top.physicalRect.width / ppp, topEdge + top.physicalRect.height / ppp, topEdge, -1.0f, 100.0f);
    device->SetProjectionMatrix(Multiply(ortho, Multiply(placement, m_CombinedMatrix)));
    device->SetViewMatrix(MathConstants::Identity4x4());
    SetGUIClipRect(m_VisibleRect);
}

// Scales and shifts x and y separately, while the third row gives 1 for any point.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& r)
{
    Matrix4x4f k;
    k.SetIdentity();
    k.Get(2, 2) = 0.0f;
    k.Get(2, 3) = 1.0f;
    // An empty (or NaN-sized) rect would give 0 x infinity: map every point onto the border instead.
    if (!(r.width > 0.0f) || !(r.height > 0.0f) || !std::isfinite(r.x) || !std::isfinite(r.y))
    {
        k.Get(0, 0) = 0.0f;
        k.Get(1, 1) = 0.0f;
        k.Get(0, 3) = -1.0f;
        k.Get(1, 3) = -1.0f;
        return k;
    }
    // 0.875 is 14/16 and 0.0625 is 1/16. For x 100 and width 200 the scale is 0.004375 and the
    // shift -0.375, so 100 maps to 0.0625 and 300 to 0.9375.
    k.Get(0, 0) = 0.875f / r.width;
    k.Get(1, 1) = 0.875f / r.height;
    k.Get(0, 3) = 0.0625f - r.x * k.Get(0, 0);
    k.Get(1, 3) = 0.0625f - r.y * k.Get(1, 1);
    return k;
}

void SetGUIClipRect(const Rectf& rect)
{
    // The current rect is recorded even when there is no device to take the matrix.
    SetCurrentGUIClipRect(rect);
    if (GfxDevice* device = GetGfxDevice())
        device->GetBuiltinParamValues().GetWritableMatrixParam(kGUIClipTextureMatrixParam) = CalculateGUIClipTextureMatrix(rect);
}
