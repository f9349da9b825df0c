// OndrelEngine.RectTransform: a Transform placed by anchors in its parent's rectangle, an anchored
// position, a size delta and a pivot; offsets, corners, edge insets and sizes along an axis built
// on them; the Edge and Axis enumerations; and the static reapplyDrivenProperties event through
// which the engine asks layout code to apply driven values again (delegate type
// RectTransform/ReapplyDrivenProperties). Main thread (the event's add and remove: any attached
// thread).
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Event.h"

namespace OndrelEngine
{
class RectTransform : public Transform
{
    MR_CLASS(RectTransform, Transform)
public:
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    class ReapplyDrivenProperties : public mr::Delegate<void(mr::Ref<RectTransform>)>
    {
        MR_CLASS(ReapplyDrivenProperties, System::MulticastDelegate)
    };

private:
    struct Statics
    {
        mr::Event<ReapplyDrivenProperties> reapplyDrivenProperties;
    };
    MR_STATICS(Statics)

public:
    void ctor() { Base::ctor(); }

    // Add and remove combine with compare-and-exchange; a result of another delegate type
    // throws InvalidCastException.
    static void add_reapplyDrivenProperties(mr::Ref<ReapplyDrivenProperties> value) { S().reapplyDrivenProperties.Add(value); }
    static void remove_reapplyDrivenProperties(mr::Ref<ReapplyDrivenProperties> value) { S().reapplyDrivenProperties.Remove(value); }
    // Called by the engine by name: runs the event's handlers with driven.
    static void SendReapplyDrivenProperties(mr::Ref<RectTransform> driven);

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);

    // corners needs at least four elements; otherwise an error is logged and nothing written.
    void GetLocalCorners(mr::Array<Vector3> corners);
    void GetWorldCorners(mr::Array<Vector3> corners);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // An axis other than 0 and 1 throws IndexOutOfRangeException.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

private:
    // The parent's rectangle size when the parent is a live RectTransform, else (0, 0).
    Vector2 GetParentSize();
};
} // namespace OndrelEngine
