#pragma once
// Log helpers of the serialization code: every message goes to the engine log with the
// mode that classifies it. Any thread may call them.
#include "Runtime/Logging/LogAssert.h"

/// Plain error entries.
constexpr int kSerializeLogError = 0x1;
/// The stream-corruption class of errors (out-of-range reads, short files).
constexpr int kSerializeLogCorruption = 0x8011;

void SerializeReport(const char* message, int mode, const char* file, int line);

#define SerializeError(message) SerializeReport((message), kSerializeLogError, __FILE__, __LINE__)
#define SerializeCorruption(message) SerializeReport((message), kSerializeLogCorruption, __FILE__, __LINE__)
