/*
 * Clips and culls a set of targets against one rectangle without touching materials. Targets enter
 * and leave through AddTarget() and RemoveTarget(), and ApplyClipping() does the work: it
 * refreshes the list of masks that contribute, intersects their rectangles, and sends the result
 * to the targets. Two flags link these steps: clipMasksDirty asks for the mask list to be rebuilt,
 * and forceClip asks for the rectangle to be sent even if it is unchanged. The canvas and the rect
 * transform are looked up on demand and cached.
 */
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace OndrelEngine::UI
{
namespace
{
// Needs four corners in which 0 and 2 are diagonally opposite: (10, 20) and (110, 70) give x 10, y
// 20, width 100 and height 50. The size is negative if corner 2 lies left of or below corner 0.
Rect FromCorners(const Vector3* c)
{
    return Rect(c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y);
}
} // namespace

void RectCornerClipper::ctor()
{
    Base::ctor();
    worldCorners = mr::Array<Vector3>::New(4);
    canvasCorners = mr::Array<Vector3>::New(4);
}

// Goes through world space: the corners are taken in world coordinates and then converted into the
// canvas's local space. Both arrays are reused, so each call overwrites the corners of the one
// before.
Rect RectCornerClipper::GetCanvasRect(mr::Ref<RectTransform> rect, mr::Ref<Canvas> canvas)
{
    if (IsNull(canvas) || IsNull(rect))
        return Rect();
    rect->GetWorldCorners(worldCorners);
    mr::Ref<Transform> space = canvas->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        canvasCorners.Data()[i] = space->InverseTransformPoint(worldCorners.Data()[i]);
    return FromCorners(canvasCorners.Data());
}

void RectClipMask::ctor()
{
    cornerClipper = mr::New<RectCornerClipper>();
    clipTargets = mr::New<TargetSet>();
    clipMasks = mr::New<MaskList>();
    clipSources = mr::New<ClipRectMath::MaskList>();
    corners = mr::Array<Vector3>::New(4);
    Base::ctor();
}

// The result is kept until OnCanvasHierarchyChanged() clears it. If no canvas is found the cache
// stays null, and the next call searches again.
mr::Ref<Canvas> RectClipMask::get_canvas()
{
    if (IsNull(cachedCanvas))
    {
        mr::Ref<System::Collections::Generic::List<mr::Ref<Canvas>>> canvases = ListPool<mr::Ref<Canvas>>::Get();
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        // The last canvas of the list is taken; an empty list gives null rather than an index of
        // -1.
        cachedCanvas = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1) : nullptr;
        ListPool<mr::Ref<Canvas>>::Release(canvases);
    }
    return cachedCanvas;
}

Rect RectClipMask::get_CanvasRect()
{
    return cornerClipper->GetCanvasRect(get_rectTransform(), get_canvas());
}

mr::Ref<RectTransform> RectClipMask::get_rectTransform()
{
    if (IsNull(cachedRect))
        cachedRect = GetComponent<RectTransform>();
    return cachedRect;
}

// The root canvas's own rectangle in its local space, the space of the clip rectangle, so that a
// clip rectangle scrolled off a screen-space canvas is seen to lie outside it. Without a canvas,
// the mask's own world rectangle.
Rect RectClipMask::get_RootCanvasRect()
{
    mr::Ref<Canvas> canvas = get_canvas();
    mr::Ref<Transform> root = canvas.ObjectStart() != nullptr ? canvas->get_rootCanvas()->get_transform() : nullptr;
    // A root transform that is not a RectTransform gives null here. The mask's own corners are
    // then used instead, and are still converted into the root's space below.
    mr::Ref<RectTransform> rootRect = mr::As<RectTransform>(mr::Ref<mr::Object>::FromObject(root.ObjectStart()));
    (IsNull(rootRect) ? get_rectTransform() : rootRect)->GetWorldCorners(corners);
    Vector3* c = corners.Data();
    if (!IsNull(root))
        for (int32_t i = 0; i < 4; ++i)
            c[i] = root->InverseTransformPoint(c[i]);
    return FromCorners(c);
}

// The set holds a target once however often it is added. forceClip is needed because the rectangle
// may not have changed since the last pass, and the newcomer would otherwise not receive it.
void RectClipMask::AddTarget(mr::Ref<ClipTarget> target)
{
    if (target.ObjectStart() == nullptr)
        return;
    clipMasksDirty = true;
    clipTargets->Add(target);
    forceClip = true;
}

void RectClipMask::RemoveTarget(mr::Ref<ClipTarget> target)
{
    if (target.ObjectStart() == nullptr)
        return;
    clipMasksDirty = true;
    // Clipping is switched off on the target itself, since later passes no longer reach it once it
    // has left the set. This happens even if the target is not in the set, which matters after
    // OnDisable() has emptied it.
    target->ApplyClipRect(Rect(), false);
    clipTargets->Remove(target);
    forceClip = true;
}

// Without a canvas nothing is sent and both flags stay set, so the pending work is done in the
// first pass that finds one.
void RectClipMask::ApplyClipping()
{
    mr::Ref<Canvas> canvas = get_canvas();
    if (canvas.ObjectStart() == nullptr)
        return;
    if (clipMasksDirty)
    {
        MaskUtilities::GetClipMasksAbove(mr::Ref<RectClipMask>(this), clipMasks);
        clipSources->Clear();
        // The same masks are held again as rectangle sources, the form that FindClipRect() takes.
        // Both lists are therefore refreshed together.
        for (int32_t i = 0; i < clipMasks->get_Count(); ++i)
            clipSources->Add(mr::Ref<ClipRectSource>(clipMasks->get_Item(i).get()));
        clipMasksDirty = false;
    }
    bool valid = false;
    const Rect clipRect = ClipRectMath::FindClipRect(clipSources, valid);
    const RenderMode rootMode = canvas->get_rootCanvas()->get_renderMode();
    const bool screenSpace = rootMode == RenderMode::ScreenSpaceOverlay || rootMode == RenderMode::ScreenSpaceCamera;
    // Only the two screen-space modes are tested against the root canvas. In any other mode the
    // mask counts as visible, and the targets are judged by the clip rectangle alone.
    const bool visible = !screenSpace || RectsOverlap(clipRect, get_RootCanvasRect());
    // Compared exactly, without a tolerance: even the smallest shift of an edge counts as a change
    // and is sent on.
    const bool changed = clipRect.m_XMin != lastClipRect.m_XMin || clipRect.m_YMin != lastClipRect.m_YMin ||
                         clipRect.m_Width != lastClipRect.m_Width || clipRect.m_Height != lastClipRect.m_Height;

    // A target's listener may disable a graphic, which leaves the set: the walk is over a copy.
    mr::Ref<TargetList> targets = ListPool<mr::Ref<ClipTarget>>::Get();
    mr::Ref<ClipTarget> item;
    for (int32_t cursor = 0; TargetSet::StepEnumeration(clipTargets.get(), cursor, item);)
        targets->Add(item);
    try
    {
        for (int32_t i = 0; i < targets->get_Count(); ++i)
        {
            mr::Ref<ClipTarget> target = targets->get_Item(i);
            // Sending the rectangle is skipped when nothing changed and no target was added or
            // removed since the last completed pass.
            if (changed || forceClip)
                target->ApplyClipRect(clipRect, valid);
            mr::Ref<MaskableUiGraphic> graphic = mr::As<MaskableUiGraphic>(mr::Ref<mr::Object>::FromObject(target.ObjectStart()));
            // With an unchanged rectangle, a graphic whose renderer has not moved keeps its cull
            // state. Targets that are not a MaskableUiGraphic are not skipped and get the culling
            // call in each pass.
            if (!IsNull(graphic) && !changed && !graphic->get_canvasRenderer()->get_hasMoved())
                continue;
            if (!visible)
                target->ApplyCulling(Rect(), false);
            else
                target->ApplyCulling(clipRect, valid);
        }
    }
    catch (...)
    {
        // The pooled list goes back even if a listener throws. lastClipRect and forceClip are not
        // updated in that case, so the next pass sends the pending rectangle again.
        ListPool<mr::Ref<ClipTarget>>::Release(targets);
        throw;
    }
    ListPool<mr::Ref<ClipTarget>>::Release(targets);
    // Recorded only after the walk, because it stands for the rectangle that the targets have
    // received.
    lastClipRect = clipRect;
    forceClip = false;
}

bool RectClipMask::IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera)
{
    // A disabled mask does not restrict hits, so it accepts every point.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void RectClipMask::OnEnable()
{
    Base::OnEnable();
    clipMasksDirty = true;
    // Registration comes before the announcement, so the mask is already known to the clip
    // registry when targets react to it.
    ClipRegistry::Register(mr::Ref<ClipperElement>(this));
    MaskUtilities::NotifyClipStateChanged(mr::Ref<Component>(this));
}

void RectClipMask::OnDisable()
{
    Base::OnDisable();
    // The set is emptied without resetting the targets. A graphic that still has this mask as its
    // parent is reset when its UpdateClipParent() finds the mask inactive and calls
    // RemoveTarget().
    clipTargets->Clear();
    clipMasks->Clear();
    clipSources->Clear();
    ClipRegistry::Unregister(mr::Ref<ClipperElement>(this));
    MaskUtilities::NotifyClipStateChanged(mr::Ref<Component>(this));
}

void RectClipMask::OnTransformParentChanged()
{
    Base::OnTransformParentChanged();
    // A new parent can put other rect masks above this one, so the list is collected again in the
    // next pass.
    clipMasksDirty = true;
}

void RectClipMask::OnCanvasHierarchyChanged()
{
    // Cleared before the base call so that code running there does not get the old canvas from
    // get_canvas().
    cachedCanvas = nullptr;
    Base::OnCanvasHierarchyChanged();
    clipMasksDirty = true;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::RectCornerClipper, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RectCornerClipper");
    MR_CTOR(c, ctor);
    MR_FIELD(c, worldCorners, mr::Private);
    MR_FIELD(c, canvasCorners, mr::Private);
    MR_METHOD(c, GetCanvasRect, mr::Public);
}

// The three interfaces match the roles of the class: driven by the clip registry, rectangle source
// for masks, and filter for pointer hits. No field is marked for serialization, as all of them are
// runtime state.
MR_DESCRIBE(OndrelEngine::UI::RectClipMask, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "RectClipMask");
    c.Implements<OndrelEngine::UI::ClipperElement>();
    c.Implements<OndrelEngine::UI::ClipRectSource>();
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_CTOR(c, ctor);
    MR_FIELD(c, cornerClipper, mr::Private);
    MR_FIELD(c, cachedRect, mr::Private);
    MR_FIELD(c, clipTargets, mr::Private);
    MR_FIELD(c, clipMasksDirty, mr::Private);
    MR_FIELD(c, clipMasks, mr::Private);
    MR_FIELD(c, lastClipRect, mr::Private);
    MR_FIELD(c, forceClip, mr::Private);
    MR_FIELD(c, cachedCanvas, mr::Private);
    MR_FIELD(c, corners, mr::Private);
    MR_FIELD(c, clipSources, mr::Private);
    MR_PROPERTY_GET(c, canvas);
    MR_PROPERTY_GET(c, CanvasRect);
    MR_PROPERTY_GET(c, rectTransform);
    MR_PROPERTY_GET(c, RootCanvasRect);
    MR_METHOD(c, AddTarget, mr::Public);
    MR_METHOD(c, RemoveTarget, mr::Public);
    MR_METHOD(c, ApplyClipping, mr::Public).Virtual();
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}
