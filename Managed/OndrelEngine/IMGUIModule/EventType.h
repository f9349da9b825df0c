// The immediate-mode GUI's event kinds (OndrelEngine.EventType), modifier flags
// (OndrelEngine.EventModifiers) and control focus kinds (OndrelEngine.FocusType), as the engine
// stores them: signed 32-bit values. Plain values: any thread.
#pragma once

#include <cstdint>

#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
enum class EventType : int32_t
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
    DragExited = 15,
    ContextClick = 16,
    MouseEnterWindow = 20,
    MouseLeaveWindow = 21,
};

// Bit flags; 32 is ignored by event equality, 64 marks the keys of the function and arrow block.
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};

// How a control takes keyboard focus: a kind is focusable when it is odd or above 2.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

constexpr bool IsFocusable(FocusType kind)
{
    return (static_cast<int32_t>(kind) & 1) != 0 || static_cast<int32_t>(kind) > 2;
}
} // namespace OndrelEngine
