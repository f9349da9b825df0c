// The natives of OndrelEngine.TouchScreenKeyboard: each managed keyboard owns a native record of
// its request; the one system keyboard is the shell's, reached through its keyboard functions. A
// keyboard without a record (destroyed, or a null object) reads empty and inactive and ignores
// setters; the selection calls ask the shell regardless. Main thread, except Destroy, which the
// finalizer may call.
#include "Platform/ManagedRuntime/ClassRecord.h"
#include "PlatformDependent/iPhonePlayer/TouchScreenKeyboard.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace TouchScreenKeyboardBindings
{
// The managed arguments record: five 32-bit values.
struct ConstructorArguments
{
    // Handed to the shell as an int, while the four values below are flags for which any non-zero
    // value counts as true, so a stored 2 in secure still means true. Order and width must match
    // what the managed side fills in, 20 bytes in all.
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// The managed object's only field: the record's address (0 for none).
intptr_t& RecordField(ScriptingObjectPtr self)
{
    // The field sits directly after the object header. Returning a reference lets the same
    // accessor read and overwrite it, but self must not be null here.
    return *reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + mr::kObjectHeaderSize);
}

// Folds a null object and a cleared field into one null result, so the natives below need a single
// test.
TouchScreenKeyboardRecord* RecordOf(ScriptingObjectPtr self)
{
    return self != nullptr ? reinterpret_cast<TouchScreenKeyboardRecord*>(RecordField(self)) : nullptr;
}

// Gives the managed object a fresh record, then passes that record and the request to the shell.
void TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self, const ConstructorArguments* arguments, ScriptingObjectPtr text,
    ScriptingObjectPtr placeholder)
{
    // The code below relies on this raise not returning, because RecordField does no null check.
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    // Constructing again on the same object releases the earlier record first; otherwise
    // overwriting the field would leak it.
    if (TouchScreenKeyboardRecord* previous = RecordOf(self))
    {
        ::TouchScreenKeyboard_Destroy(previous);
        ONDREL_FREE(kMemDefault, previous);
    }
    void* memory = ONDREL_MALLOC_ALIGNED(kMemDefault, sizeof(TouchScreenKeyboardRecord), alignof(TouchScreenKeyboardRecord));
    // Built in place in engine memory, so it has to be released with ONDREL_FREE under the same
    // label, not with delete.
    auto* record = new (memory) TouchScreenKeyboardRecord();
    RecordField(self) = reinterpret_cast<intptr_t>(record);
    ::TouchScreenKeyboard_InternalConstructorHelper(record, Scripting::StringArgument(text).c_str(), static_cast<int>(arguments->keyboardType),
        arguments->autocorrection != 0, arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
        Scripting::StringArgument(placeholder).c_str());
}

// A second call finds the field at 0 and does nothing, so an explicit Destroy followed by the
// finalizer's releases the record once.
void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    if (TouchScreenKeyboardRecord* record = RecordOf(self))
    {
        // Cleared before the release, so that later calls on this object find no record instead of
        // a freed one.
        RecordField(self) = 0;
        ::TouchScreenKeyboard_Destroy(record);
        // Freed last, because the shell's function above still receives the record.
        ONDREL_FREE(kMemDefault, record);
    }
}

// The text is the shell's, not stored per object: two managed keyboards with records read the same
// string.
ScriptingObjectPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    // The string behind c_str() lives until the full expression ends, which covers the NewString
    // call.
    return Scripting::NewString(RecordOf(self) != nullptr ? TouchScreenKeyboard_GetText().c_str() : "");
}

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    if (RecordOf(self) != nullptr)
        TouchScreenKeyboard_SetText(Scripting::StringArgument(value).c_str());
}

// Takes no object, so it applies whether or not any keyboard has a record.
void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    TouchScreenKeyboard_SetHideInput(hidden);
}

bool TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    return RecordOf(self) != nullptr && TouchScreenKeyboard_GetActive();
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, bool active)
{
    if (RecordOf(self) != nullptr)
        TouchScreenKeyboard_SetActive(active);
}

// A destroyed keyboard reports false here, so a script waiting for done on one would never see it
// turn true.
bool TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    return RecordOf(self) != nullptr && TouchScreenKeyboard_GetDone();
}

bool TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return RecordOf(self) != nullptr && TouchScreenKeyboard_GetWasCanceled();
}

bool TouchScreenKeyboard_get_canGetSelection(ScriptingObjectPtr /*self*/)
{
    return TouchScreenKeyboard_GetCanGetSelection();
}

// Both outputs are zeroed first, so they are defined even if the shell writes neither. The
// pointers are dereferenced unchecked.
void TouchScreenKeyboard_GetSelectionInternal(ScriptingObjectPtr /*self*/, int32_t* start, int32_t* length)
{
    *start = 0;
    *length = 0;
    ::TouchScreenKeyboard_GetSelectionInternal(start, length);
}
} // namespace TouchScreenKeyboardBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_get_active, "OndrelEngine.TouchScreenKeyboard::get_active",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_get_active);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_get_canGetSelection, "OndrelEngine.TouchScreenKeyboard::get_canGetSelection",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_get_canGetSelection);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_get_done, "OndrelEngine.TouchScreenKeyboard::get_done",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_get_done);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_get_wasCanceled, "OndrelEngine.TouchScreenKeyboard::get_wasCanceled",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_get_wasCanceled);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_get_text, "OndrelEngine.TouchScreenKeyboard::get_text",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_get_text);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_Destroy, "OndrelEngine.TouchScreenKeyboard::Destroy",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_Destroy);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_GetSelectionInternal, "OndrelEngine.TouchScreenKeyboard::GetSelectionInternal",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_GetSelectionInternal);
// The doubled name is intended: the managed method's own name begins with the class name.
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper,
    "OndrelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_InternalConstructorHelper);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_set_active, "OndrelEngine.TouchScreenKeyboard::set_active",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_set_active);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_set_hideInput, "OndrelEngine.TouchScreenKeyboard::set_hideInput",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_set_hideInput);
ONDREL_INTERNAL_CALL_REGISTRATION(Register_TouchScreenKeyboard_set_text, "OndrelEngine.TouchScreenKeyboard::set_text",
    &TouchScreenKeyboardBindings::TouchScreenKeyboard_set_text);
