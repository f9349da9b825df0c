#pragma once
// Where an object's bulk data lives in a separate resource file. A plain value: owned and used
// by one thread at a time.
#include <cstdint>

#include "Runtime/Core/String.h"

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};
