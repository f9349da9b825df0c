// The input layout of the 3D physics transfer fuzz target, shared with its seed writer: a class
// byte (which of the physics classes reads the data), then the layout of TypeTreeFuzzInput.h.
#pragma once

#include <cstdint>
#include <vector>

namespace physicsfuzz
{
enum Class : uint8_t
{
    kManager = 0,
    kBox = 1,
    kCapsule = 2,
    kSphere = 3,
    kRigidbody = 4,
    kClassCount = 5,
};

inline std::vector<uint8_t> Seed(Class which, const std::vector<uint8_t>& typeTreeSeed)
{
    std::vector<uint8_t> out = {static_cast<uint8_t>(which)};
    out.insert(out.end(), typeTreeSeed.begin(), typeTreeSeed.end());
    return out;
}
} // namespace physicsfuzz
