// The immediate-mode GUI's edge offsets: how far each side of a rectangle is moved (borders,
// margins, paddings, overflows). A plain value; any thread.
#pragma once

#include <cstdint>

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    bool operator==(const RectOffset& o) const { return left == o.left && right == o.right && top == o.top && bottom == o.bottom; }
};
