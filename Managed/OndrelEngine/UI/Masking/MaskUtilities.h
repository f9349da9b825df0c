// OndrelEngine.UI.MaskUtilities: the hierarchy searches the stencil mask, the maskable graphic and
// the rect clip mask share: which canvas bounds a mask's effect (a canvas that overrides sorting is
// drawn apart from its parents, so masks above it do not reach below it), how many stencil masks
// lie above an object, which rect clip mask clips a target and which masks above a rect clip mask
// bound its rectangle, and the notifications sent down a subtree when a mask changes. Also the two
// destruction helpers of objects the library made. Lists come from the pool and go back on every
// path. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Masking/MaskTargets.h"

namespace OndrelEngine::UI
{
class RectClipMask;

class MaskUtilities : public mr::Object
{
    MR_CLASS(MaskUtilities, mr::Object)
public:
    using ClipMaskList = System::Collections::Generic::List<mr::Ref<RectClipMask>>;

    // Every MaskTarget below the origin's object (not on it) refreshes its masking.
    static void NotifyStencilStateChanged(mr::Ref<Component> origin);
    // Every ClipTarget below the origin's object (not on it) picks its clip parent again.
    static void NotifyClipStateChanged(mr::Ref<Component> origin);
    // The nearest canvas at or above that overrides sorting, else the topmost; null without one.
    static mr::Ref<Transform> FindSortRoot(mr::Ref<Transform> start);
    // Effective stencil masks on the ancestors of the transform, up to and including stop.
    static int32_t GetStencilDepth(mr::Ref<Transform> transform, mr::Ref<Transform> stop);
    static bool IsSelfOrDescendant(mr::Ref<Transform> ancestor, mr::Ref<Transform> t);
    static mr::Ref<RectClipMask> GetClipMaskFor(mr::Ref<ClipTarget> target);
    // The masks that bound the clip mask's rectangle, outermost first, ending with itself.
    static void GetClipMasksAbove(mr::Ref<RectClipMask> clipMask, mr::Ref<ClipMaskList> result);

    // While the game runs a game object is detached first and destroyed at the end of the frame;
    // outside play at once.
    static void DestroyObject(mr::Ref<OndrelEngine::Object> object);
    // At once in the editor, at the end of the frame on the device.
    static void DestroyObjectNow(mr::Ref<OndrelEngine::Object> object);
};
} // namespace OndrelEngine::UI
