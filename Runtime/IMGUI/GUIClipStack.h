// The immediate-mode GUI's clip stack of one display: nested clip areas (groups, scroll views,
// windows), the GUI matrix and its inverse, the event's mouse expressed in the innermost area's
// local coordinates, and, on repaint, the viewport, projection and clip texture matrix loaded
// into the graphics device. Lives inside a DisplayGUIState. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

struct GUIInputEvent;

struct GUIClipEntry
{
    Rectf physicalRect;          // in unclipped GUI coordinates, cut to the parent's
    Rectf rect;                  // as pushed, in the parent's local coordinates
    Vector2f scrollOffset;       // local origin relative to physicalRect's corner
    Vector2f globalScrollOffset; // this entry's and its parents' scroll offsets
    Vector2f renderOffset;       // this entry's and its parents' render offsets
};

class GUIClipStack
{
public:
    /// The outermost area: large enough for any screen.
    static constexpr Rectf kDefaultRect = {-10000.0f, -10000.0f, 40000.0f, 40000.0f};
    static const GUIClipEntry& DefaultEntry();

    GUIClipStack();

    /// Starts an OnGUI call: saves the event's screen mouse, resets matrices and entries.
    void BeginOnGUI(GUIInputEvent& event);
    /// Ends an OnGUI call: reports and drops unbalanced pushes, puts the mouse back in screen terms.
    void EndOnGUI(GUIInputEvent& event);
    void Push(GUIInputEvent& event, const Rectf& rect, Vector2f scrollOffset, Vector2f renderOffset, bool resetOffset);
    void Pop(GUIInputEvent& event);
    /// Refuses (with the error) a matrix that has no finite inverse.
    void SetMatrix(GUIInputEvent& event, const Matrix4x4f& matrix);
    /// Drops every entry (after a managed exception).
    void Clear() { m_Entries.clear(); }

    float GetScale() const { return m_Scale; }
    Vector2f Unclip(Vector2f point) const;
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInClip() const { return m_MouseInClip; }
    size_t GetCount() const { return m_Entries.size(); }
    const GUIClipEntry* GetTopEntry() const { return m_Entries.empty() ? nullptr : &m_Entries.back(); }

    /// The display whose size frames the projection when no render texture is active, and its
    /// pixels per point; set by the owning display state.
    void SetDisplay(int displayIndex, const float* pixelsPerPoint)
    {
        m_DisplayIndex = displayIndex;
        m_PixelsPerPoint = pixelsPerPoint;
    }

private:
    void Apply(GUIInputEvent& event);
    void CalculateMouse(GUIInputEvent& event);
    void LoadGUIProjection(const GUIClipEntry& top);

    dynamic_array<GUIClipEntry> m_Entries;
    float m_Scale = 1.0f;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Matrix4x4f m_CombinedMatrix;
    Matrix4x4f m_CombinedInverse;
    Vector2f m_ScreenMouse;
    Vector2f m_PreviousScreenMouse;
    Rectf m_VisibleRect = {0.0f, 0.0f, 0.0f, 0.0f};
    Rectf m_TopRect = kDefaultRect;
    bool m_MouseInClip = false;
    int m_DisplayIndex = 0;
    const float* m_PixelsPerPoint = nullptr;
};

/// The clip texture matrix for a rect in local GUI coordinates: maps the rect onto the inner 14 x 14
/// texels of the 16 x 16 clip texture. An empty rect gets a matrix that maps every point onto the
/// transparent border.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
/// Writes CalculateGUIClipTextureMatrix into the device's built-in clip matrix (when a device exists).
void SetGUIClipRect(const Rectf& rect);
