// A managed string as the scripting bridge hands it over: its UTF-16 characters and length.
// Valid only while the managed string lives.
#pragma once

#include <cstddef>
#include <cstdint>

struct ManagedStringSpan
{
    const uint16_t* chars = nullptr; // null for a null managed string
    size_t length = 0;

    bool IsNull() const { return chars == nullptr; }
};
