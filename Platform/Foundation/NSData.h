// Whole-file reads of the framework stand-in (the platform's data-with-contents-of-file), for
// the property lists, profiles and scripts the stand-ins read. Any thread.
#pragma once

#include <cstdint>
#include <string>

/// Reads the file into `out`. False when it cannot be opened or read, or holds more than
/// `maximumSize` bytes (then `out` holds at most maximumSize + 1 bytes).
bool ReadContentsOfFile(const std::string& path, std::string& out, uint64_t maximumSize = UINT64_MAX);
