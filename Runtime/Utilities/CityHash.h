// CityHash64 (version 1.1): the unseeded 64-bit hash of cache keys and content identities.
// Any length and any alignment; pure function, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* data, size_t length);
