// Property-name identifiers: the CRC-32 of a name's UTF-8 bytes. Pure; any thread.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/ManagedStringSpan.h"

/// 0 for a null or empty string; otherwise the CRC-32 of the text's UTF-8 bytes.
uint32_t PropertyNameFromString(const ManagedStringSpan& name);
