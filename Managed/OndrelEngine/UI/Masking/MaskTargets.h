// What the masks drive: a ClipTarget is clipped by its nearest rect clip mask (it hands the target
// a clip rectangle in root-canvas space and culls it); a MaskTarget recomputes its stencil masking
// when a stencil mask above it changes. The maskable graphic is both. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace OndrelEngine::UI
{
class ClipTarget : public virtual mr::Interface
{
public:
    virtual mr::Ref<GameObject> GetTargetObject() = 0;
    // Picks the rect clip mask that clips it again.
    virtual void RefreshClipParent() = 0;
    virtual mr::Ref<RectTransform> GetTargetRect() = 0;
    // Culls the target when the rectangle is not valid or does not overlap it.
    virtual void ApplyCulling(Rect clipRect, bool valid) = 0;
    // Clips the target's drawing to the rectangle, or stops clipping when it is not valid.
    virtual void ApplyClipRect(Rect clipRect, bool valid) = 0;
};

class MaskTarget : public virtual mr::Interface
{
public:
    virtual void RefreshMasking() = 0;
};
} // namespace OndrelEngine::UI
