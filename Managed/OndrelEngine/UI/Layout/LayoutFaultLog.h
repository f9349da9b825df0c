// Stored settings and layout sources can hold values no setter would let through (NaN, a zero
// ratio, an enumeration value out of range). The layout components read them as a defined value
// and say so once per component and cause, so a broken scene logs one line, not one per frame.
// Main thread.
#pragma once

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace OndrelEngine::UI
{
// Logs text as a warning with the component as context, unless `cause` (one bit) was reported
// by this component already.
inline void ReportLayoutFaultOnce(int32_t& reported, int32_t cause, mr::Ref<Object> context, const char* text)
{
    if ((reported & cause) != 0)
        return;
    reported |= cause;
    Debug::LogWarning(mr::String::FromUtf8(text), context);
}

inline bool IsFiniteSize(float value)
{
    return std::isfinite(value);
}
} // namespace OndrelEngine::UI
