// The movie reader of the AVFoundation stand-in on arbitrary bytes: opening checks the whole
// stream, and every frame of a stream it accepted decodes within its buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AVFoundation/Y4MReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    Y4MMovie movie;
    std::string reason;
    if (!movie.Open(bytes, reason))
        return 0;
    // Accepted pictures are at most 4096 x 4096; decode only small ones to keep runs quick.
    const size_t pixels = static_cast<size_t>(movie.Width()) * static_cast<size_t>(movie.Height());
    if (pixels > 256 * 256)
        return 0;
    std::vector<uint8_t> bgra(pixels * 4);
    for (size_t i = 0; i < movie.FrameCount() && i < 8; ++i)
        movie.DecodeFrame(i, bgra.data());
    return 0;
}
