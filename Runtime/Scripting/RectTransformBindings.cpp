// The natives of OndrelEngine.RectTransform's internal calls: each turns the managed `this` into
// the engine RectTransform (NullReferenceException for a null or destroyed one) and reads or sets
// one rectangle property; the setters lay the rectangle out again. Main thread.
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/RectTransform.h"

namespace RectTransformBindings
{
// Carries rectangle values between script and the engine transform, one property per native, with
// no state of its own. Each native resolves its object through Self, so the null and destroyed
// check lives in one place. Getters fill the caller's out reference and setters read from a const
// one, so the vectors and the rectangle aren't returned by value.
UI::RectTransform& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<UI::RectTransform>(self);
}

// The right-hand side runs first, so if Self raises, out is left untouched. There is no matching
// setter: script changes the rectangle through the anchors, position, size delta and pivot below.
void RectTransform_get_rect(ScriptingObjectPtr self, Rectf& out) { out = Self(self).GetRect(); }
void RectTransform_get_anchorMin(ScriptingObjectPtr self, Vector2f& out) { out = Self(self).GetAnchorMin(); }
// Passed on as it comes; nothing here compares it with anchorMax or limits its range, and the same
// holds for the other setters.
void RectTransform_set_anchorMin(ScriptingObjectPtr self, const Vector2f& value) { Self(self).SetAnchorMin(value); }
void RectTransform_get_anchorMax(ScriptingObjectPtr self, Vector2f& out) { out = Self(self).GetAnchorMax(); }
void RectTransform_set_anchorMax(ScriptingObjectPtr self, const Vector2f& value) { Self(self).SetAnchorMax(value); }
void RectTransform_get_anchoredPosition(ScriptingObjectPtr self, Vector2f& out) { out = Self(self).GetAnchoredPosition(); }
void RectTransform_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f& value) { Self(self).SetAnchoredPosition(value); }
void RectTransform_get_sizeDelta(ScriptingObjectPtr self, Vector2f& out) { out = Self(self).GetSizeDelta(); }
void RectTransform_set_sizeDelta(ScriptingObjectPtr self, const Vector2f& value) { Self(self).SetSizeDelta(value); }
void RectTransform_get_pivot(ScriptingObjectPtr self, Vector2f& out) { out = Self(self).GetPivot(); }
void RectTransform_set_pivot(ScriptingObjectPtr self, const Vector2f& value) { Self(self).SetPivot(value); }
} // namespace RectTransformBindings

// Builds the registration's identifier and its managed name from one token: INTERNAL_get_rect
// gives Register_RectTransform_INTERNAL_get_rect and
// "OndrelEngine.RectTransform::INTERNAL_get_rect". The function is a separate argument because the
// natives' names lack the INTERNAL_ prefix.
#define ONDREL_RECT_TRANSFORM_ICALL(method, function)                                                                      \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectTransform_##method, "OndrelEngine.RectTransform::" #method,             \
        &RectTransformBindings::function)
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_rect, RectTransform_get_rect);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_anchorMin, RectTransform_get_anchorMin);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_set_anchorMin, RectTransform_set_anchorMin);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_anchorMax, RectTransform_get_anchorMax);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_set_anchorMax, RectTransform_set_anchorMax);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_anchoredPosition, RectTransform_get_anchoredPosition);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_set_anchoredPosition, RectTransform_set_anchoredPosition);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_sizeDelta, RectTransform_get_sizeDelta);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_set_sizeDelta, RectTransform_set_sizeDelta);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_get_pivot, RectTransform_get_pivot);
ONDREL_RECT_TRANSFORM_ICALL(INTERNAL_set_pivot, RectTransform_set_pivot);
#undef ONDREL_RECT_TRANSFORM_ICALL
