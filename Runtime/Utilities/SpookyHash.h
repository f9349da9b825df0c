// SpookyHash version 2, 128-bit: content hashes built from one or several values. Any length and
// any alignment; pure function, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the seeds from hash1 and hash2 and writes the two halves of the result back into them
// (hash1 holds the first 64 bits). To hash several values, start from (0, 0) and feed each value
// with the previous result as seeds.
void SpookyHash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
