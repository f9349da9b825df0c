// Random bytes from the operating system, for random identifiers. Any thread.
#pragma once

#include <cstddef>

/// Fills `bytes` with `count` random bytes; false when the system source failed.
bool GetRandomBytes(void* bytes, size_t count);
