// OndrelEngine.RectTransform's members, bindings and descriptions.
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using RectTransformRef = mr::Ref<RectTransform>;

// The handlers run inside this call, on the calling thread, so values they reapply are in place
// when it returns.
void RectTransform::SendReapplyDrivenProperties(RectTransformRef driven)
{
    S().reapplyDrivenProperties.Invoke(driven);
}

// The binding returns nothing: it fills the local passed by reference, which is then handed back
// by value.
Rect RectTransform::get_rect()
{
    Rect value;
    MR_ICALL("OndrelEngine.RectTransform::INTERNAL_get_rect(OndrelEngine.Rect&)", void (*)(RectTransformRef, Rect&))(RectTransformRef(this), value);
    return value;
}

// The Vector2 properties share one binding shape: (this, Vector2&).
#define ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(name)                                                                                     \
    Vector2 RectTransform::get_##name()                                                                                                   \
    {                                                                                                                                     \
        Vector2 value;                                                                                                                    \
        MR_ICALL("OndrelEngine.RectTransform::INTERNAL_get_" #name "(OndrelEngine.Vector2&)", void (*)(RectTransformRef, Vector2&))(    \
            RectTransformRef(this), value);                                                                                               \
        return value;                                                                                                                     \
    }                                                                                                                                     \
    void RectTransform::set_##name(Vector2 value)                                                                                         \
    {                                                                                                                                     \
        MR_ICALL("OndrelEngine.RectTransform::INTERNAL_set_" #name "(OndrelEngine.Vector2&)", void (*)(RectTransformRef, Vector2&))(    \
            RectTransformRef(this), value);                                                                                               \
    }
// Each use expands to a getter and a setter. The argument is pasted into the method names and also
// into the binding text, so its spelling must match the engine's name exactly. The setter passes a
// reference to its own by-value parameter, not to the caller's vector.
ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(anchorMin)
ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(anchorMax)
ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(anchoredPosition)
ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(sizeDelta)
ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY(pivot)
#undef ONDREL_RECT_TRANSFORM_VECTOR2_PROPERTY

Vector2 RectTransform::get_offsetMin()
{
    // Steps back from the pivot point by the share of the size that lies before it. With
    // anchoredPosition (10, 20), sizeDelta (100, 50) and pivot (0.5, 0.5) this gives (10 - 50, 20
    // - 25) = (-40, -5).
    return get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot());
}

// Moves the minimum corner and leaves offsetMax where it was, by changing size and position
// together. From position (10, 20), size (100, 50) and pivot (0.5, 0.5), setting (-60, -5) gives
// offset (-20, 0), size (120, 50) and position (0, 20); offsetMax stays at (60, 45).
void RectTransform::set_offsetMin(Vector2 value)
{
    // The distance to move must be taken before either setter runs, since both change the values
    // it is computed from.
    const Vector2 offset = value - (get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot()));
    set_sizeDelta(get_sizeDelta() - offset);
    // The pivot point follows the moved corner only in part: fully at pivot 0, not at all at pivot
    // 1.
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, Vector2::get_one() - get_pivot()));
}

Vector2 RectTransform::get_offsetMax()
{
    // Adds the share of the size beyond the pivot. Position (10, 20), size (100, 50) and pivot
    // (0.5, 0.5) give (60, 45).
    return get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2::get_one() - get_pivot());
}

// The mirror of set_offsetMin: the size grows by the offset and the position moves by the pivot's
// share, so offsetMin stays put. With the same starting numbers, setting (80, 45) gives size (120,
// 50) and position (20, 20), and offsetMin remains (-40, -5).
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 offset = value - (get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2::get_one() - get_pivot()));
    set_sizeDelta(get_sizeDelta() + offset);
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, get_pivot()));
}

void RectTransform::GetLocalCorners(mr::Array<Vector3> corners)
{
    if (corners == nullptr || corners.get_Length() < 4)
    {
        Debug::LogError(mr::String::FromUtf8("Calling GetLocalCorners with an array that is null or has less than 4 elements."));
        return;
    }
    const Rect r = get_rect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_xMax(), y1 = r.get_yMax();
    // The order goes round the rectangle from (x, y) through (x, yMax), (xMax, yMax) and (xMax,
    // y). Elements after the fourth are left untouched.
    corners[0] = Vector3(x0, y0, 0.0f);
    corners[1] = Vector3(x0, y1, 0.0f);
    corners[2] = Vector3(x1, y1, 0.0f);
    corners[3] = Vector3(x1, y0, 0.0f);
}

void RectTransform::GetWorldCorners(mr::Array<Vector3> corners)
{
    // Checked here as well as in GetLocalCorners, so that the logged message names the method the
    // caller used and no transform runs on a missing or short array.
    if (corners == nullptr || corners.get_Length() < 4)
    {
        Debug::LogError(mr::String::FromUtf8("Calling GetWorldCorners with an array that is null or has less than 4 elements."));
        return;
    }
    // The caller's array first holds the local corners, and the loop then replaces each one in
    // place, so no temporary array is needed.
    GetLocalCorners(corners);
    const Matrix4x4 localToWorld = get_localToWorldMatrix();
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = localToWorld.MultiplyPoint(corners[i]);
}

// Collapses both anchors onto the chosen parent edge, then sets size and position along that
// edge's axis. Each vector is read, changed in one component and written back, which keeps the
// other axis as it was.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    // The index into the vectors: 1 (y) for Top and Bottom, 0 (x) otherwise.
    const int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchorValue = end ? 1.0f : 0.0f;

    Vector2 anchor = get_anchorMin();
    anchor.set_Item(axis, anchorValue);
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    anchor.set_Item(axis, anchorValue);
    set_anchorMax(anchor);

    Vector2 sizeDelta = get_sizeDelta();
    // With both anchors at the same value the parent's size adds nothing on this axis, so the size
    // delta is the size itself.
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 anchoredPosition = get_anchoredPosition();
    const float pivot = get_pivot()[axis];
    // At an end edge the inset runs in the negative direction. For size 100, inset 10 and pivot
    // 0.25, Right gives -10 - 75 = -85 and Left gives 10 + 25 = 35.
    anchoredPosition.set_Item(axis, end ? -inset - (1.0f - pivot) * size : inset + pivot * size);
    set_anchoredPosition(anchoredPosition);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int32_t i = static_cast<int32_t>(axis);
    Vector2 sizeDelta = get_sizeDelta();
    // The anchors already span part of the parent, so only the remainder goes into the size delta.
    // For a parent 800 wide with anchors at 0.25 and 0.75, a size of 500 stores 500 - 800 * 0.5 =
    // 100.
    sizeDelta.set_Item(i, size - GetParentSize()[i] * (get_anchorMax()[i] - get_anchorMin()[i]));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    mr::Ref<Transform> parentTransform = get_parent();
    mr::Object* object = parentTransform.ObjectStart();
    // The null test must come first because GetClass is called through the pointer. The class must
    // be RectTransform exactly, and op_Implicit rejects a parent whose engine object is gone. With
    // (0, 0) returned, SetSizeWithCurrentAnchors stores the requested size unchanged.
    if (object == nullptr || object->GetClass() != mr::ClassOf<RectTransform>() || !Object::op_Implicit(parentTransform))
        return Vector2(0.0f, 0.0f);
    return mr::Ref<RectTransform>::FromObject(object)->get_rect().get_size();
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::RectTransform::Edge, c)
{
    using Edge = OndrelEngine::RectTransform::Edge;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Edge")
        .Value("Left", Edge::Left)
        .Value("Right", Edge::Right)
        .Value("Top", Edge::Top)
        .Value("Bottom", Edge::Bottom);
}

MR_DESCRIBE_ENUM(OndrelEngine::RectTransform::Axis, c)
{
    using Axis = OndrelEngine::RectTransform::Axis;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Axis").Value("Horizontal", Axis::Horizontal).Value("Vertical", Axis::Vertical);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::RectTransform::ReapplyDrivenProperties, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ReapplyDrivenProperties");
}

MR_DESCRIBE(OndrelEngine::RectTransform, c)
{
    using OndrelEngine::RectTransform;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RectTransform")
        .Nested<RectTransform::Edge>()
        .Nested<RectTransform::Axis>()
        .Nested<RectTransform::ReapplyDrivenProperties>();
    // The delegate field is private; other code reaches the event through the public add and
    // remove methods.
    MR_STATIC_FIELD(c, reapplyDrivenProperties, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_reapplyDrivenProperties, mr::Public);
    MR_METHOD(c, remove_reapplyDrivenProperties, mr::Public);
    MR_METHOD(c, SendReapplyDrivenProperties, mr::Private);
    MR_PROPERTY_GET(c, rect);
    MR_PROPERTY(c, anchorMin);
    MR_PROPERTY(c, anchorMax);
    MR_PROPERTY(c, anchoredPosition);
    MR_PROPERTY(c, sizeDelta);
    MR_PROPERTY(c, pivot);
    MR_PROPERTY(c, offsetMin);
    MR_PROPERTY(c, offsetMax);
    MR_METHOD(c, GetLocalCorners, mr::Public);
    MR_METHOD(c, GetWorldCorners, mr::Public);
    MR_METHOD(c, SetInsetAndSizeFromParentEdge, mr::Public);
    MR_METHOD(c, SetSizeWithCurrentAnchors, mr::Public);
    MR_METHOD(c, GetParentSize, mr::Private);
}
