// The natives of OndrelEngine.RectOffset's internal calls: the managed object's first field holds
// its engine record, made zeroed by Init and freed (and cleared) by Cleanup. Main thread and the
// finaliser thread (Cleanup).
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace RectOffsetBindings
{
// Reads and edits four integer edges in a native record reached through the managed object. Init
// has to run first, because the accessors go through OffsetOrRaise, which raises for a null object
// and for one with no record, the state Cleanup leaves behind. Cleanup itself treats a missing
// record as nothing to do. The totals and the inset rectangle are worked out from the edges on
// each call, so an edge change shows at once.
RectOffset& OffsetOrRaise(ScriptingObjectPtr self)
{
    // self is tested before the lookup, so a null object and a missing record end in the same
    // raise.
    RectOffset* offset = self != nullptr ? static_cast<RectOffset*>(Scripting::GetNativePtrFromWrapper(self)) : nullptr;
    // The raise must not return, as the dereference below relies on a non-null pointer.
    if (offset == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *offset;
}

void RectOffset_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    // The memory label has to match the one Cleanup deletes with; change both together.
    Scripting::SetCachedNativePtr(self, ONDREL_NEW(RectOffset, kMemScriptingNativeRuntime)());
}

// The pointer is cleared with the record, so no later call (another finaliser reaching this
// object, a second Cleanup) can use the freed memory.
void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    RectOffset* offset = static_cast<RectOffset*>(Scripting::GetNativePtrFromWrapper(self));
    // Already cleaned or never initialised: a quiet return, which is why OffsetOrRaise isn't used
    // here.
    if (offset == nullptr)
        return;
    // The local still holds the address, so the object can let go of the record before it is
    // freed.
    Scripting::SetCachedNativePtr(self, nullptr);
    DeleteObjectWithLabel(offset, kMemScriptingNativeRuntime);
}

// Edge is a member pointer fixed at compile time, so each registration below gets its own function
// and no edge index is passed at run time.
template <int32_t RectOffset::*Edge>
int32_t RectOffset_GetEdge(ScriptingObjectPtr self)
{
    return OffsetOrRaise(self).*Edge;
}

// The value is stored as given. A negative edge is accepted and makes Remove grow the rectangle on
// that side.
template <int32_t RectOffset::*Edge>
void RectOffset_SetEdge(ScriptingObjectPtr self, int32_t value)
{
    OffsetOrRaise(self).*Edge = value;
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffset& offset = OffsetOrRaise(self);
    return offset.left + offset.right;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffset& offset = OffsetOrRaise(self);
    return offset.top + offset.bottom;
}

void RectOffset_Remove(ScriptingObjectPtr self, const Rectf* rect, Rectf* result)
{
    const RectOffset& offset = OffsetOrRaise(self);
    // Copied first, so the reads don't depend on the writes and result may point to the same
    // rectangle as rect.
    const Rectf source = *rect;
    // With edges left 3, right 7, top 2, bottom 4, the rectangle (10, 20, 100, 50) becomes x 13, y
    // 22, width 90, height 44.
    result->x = source.x + static_cast<float>(offset.left);
    result->y = source.y + static_cast<float>(offset.top);
    // Not clamped at zero: a width of 5 with left 3 and right 7 gives -5.
    result->width = source.width - static_cast<float>(offset.left) - static_cast<float>(offset.right);
    result->height = source.height - static_cast<float>(offset.top) - static_cast<float>(offset.bottom);
}
} // namespace RectOffsetBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_Init, "OndrelEngine.RectOffset::Init", &RectOffsetBindings::RectOffset_Init);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_Cleanup, "OndrelEngine.RectOffset::Cleanup", &RectOffsetBindings::RectOffset_Cleanup);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_left, "OndrelEngine.RectOffset::get_left",
    &RectOffsetBindings::RectOffset_GetEdge<&RectOffset::left>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_set_left, "OndrelEngine.RectOffset::set_left",
    &RectOffsetBindings::RectOffset_SetEdge<&RectOffset::left>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_right, "OndrelEngine.RectOffset::get_right",
    &RectOffsetBindings::RectOffset_GetEdge<&RectOffset::right>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_set_right, "OndrelEngine.RectOffset::set_right",
    &RectOffsetBindings::RectOffset_SetEdge<&RectOffset::right>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_top, "OndrelEngine.RectOffset::get_top",
    &RectOffsetBindings::RectOffset_GetEdge<&RectOffset::top>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_set_top, "OndrelEngine.RectOffset::set_top",
    &RectOffsetBindings::RectOffset_SetEdge<&RectOffset::top>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_bottom, "OndrelEngine.RectOffset::get_bottom",
    &RectOffsetBindings::RectOffset_GetEdge<&RectOffset::bottom>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_set_bottom, "OndrelEngine.RectOffset::set_bottom",
    &RectOffsetBindings::RectOffset_SetEdge<&RectOffset::bottom>);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_horizontal, "OndrelEngine.RectOffset::get_horizontal",
    &RectOffsetBindings::RectOffset_get_horizontal);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_get_vertical, "OndrelEngine.RectOffset::get_vertical",
    &RectOffsetBindings::RectOffset_get_vertical);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_RectOffset_INTERNAL_CALL_Remove, "OndrelEngine.RectOffset::INTERNAL_CALL_Remove",
    &RectOffsetBindings::RectOffset_Remove);
