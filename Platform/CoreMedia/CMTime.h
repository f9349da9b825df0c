// Times and sample buffers of the CoreMedia stand-in. A time is a rational number of seconds
// (value / timescale) with flags (bit 0: valid) and an epoch; a sample buffer carries one decoded
// picture and its presentation time. Any thread.
#pragma once

#include <cstdint>

#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NSObject.h"

enum CMTimeFlags : uint32_t
{
    kCMTimeFlags_Valid = 1,
};

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

inline constexpr CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
inline constexpr CMTime kCMTimeInvalid = {0, 0, 0, 0};

inline CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    return CMTime{value, timescale, timescale > 0 ? kCMTimeFlags_Valid : 0u, 0};
}
/// The seconds at the timescale, rounded to the nearest unit (a timescale of 1 gives whole seconds).
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
inline bool CMTimeIsValid(const CMTime& time)
{
    return (time.flags & kCMTimeFlags_Valid) != 0 && time.timescale > 0;
}
/// 0 for an invalid time.
double CMTimeGetSeconds(const CMTime& time);
/// -1, 0 or 1; invalid times are equal to each other and earlier than any valid one.
int32_t CMTimeCompare(const CMTime& a, const CMTime& b);

class CMSampleBuffer : public NSObject
{
public:
    CMSampleBuffer(NSRef<CVPixelBuffer> image, CMTime presentationTime) : m_Image(std::move(image)), m_Time(presentationTime) {}
    const char* ClassName() const override { return "CMSampleBuffer"; }
    CVPixelBuffer* ImageBuffer() const { return m_Image.Get(); }
    CMTime PresentationTimeStamp() const { return m_Time; }

private:
    NSRef<CVPixelBuffer> m_Image;
    CMTime m_Time;
};
using CMSampleBufferRef = CMSampleBuffer*;
