// The immediate-mode GUI's copy buffer: one process-wide text, not shared with the platform's
// pasteboard. Main thread.
#pragma once

#include "Runtime/Core/String.h"

core::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(const core::string& text);
