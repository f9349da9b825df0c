// Opens the input as a compressed movie through the movie reader's bounded custom AVIO context,
// then decodes its first frames (also after a jump back) and the start of its first sound track.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVFFmpegMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    AVFFmpegMovie movie;
    std::string reason;
    if (!movie.Open(AVMakeMemoryByteSource(bytes), reason))
        return 0;
    std::vector<uint8_t> frame(static_cast<size_t>(movie.Width()) * static_cast<size_t>(movie.Height()) * 4);
    int64_t index = 0;
    for (int i = 0; i < 3 && movie.DecodeNextFrame(frame.data(), &index, nullptr); ++i)
    {
    }
    movie.DecodeFrameAtTime(kCMTimeZero, frame.data(), &index, nullptr);
    if (!movie.AudioTracks().empty())
    {
        int blocks = 0;
        movie.DecodeAudio(0, 0.0, [&](const float* const*, int, double) { return ++blocks < 4; });
    }
    return 0;
}
