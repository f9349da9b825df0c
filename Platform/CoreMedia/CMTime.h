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
    kCMTimeFlags_PositiveInfinity = 4,
    kCMTimeFlags_NegativeInfinity = 8,
    kCMTimeFlags_Indefinite = 16,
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
inline constexpr CMTime kCMTimePositiveInfinity = {0, 1, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};
inline constexpr CMTime kCMTimeNegativeInfinity = {0, 1, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};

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
/// Valid and neither infinite nor indefinite.
inline bool CMTimeIsNumeric(const CMTime& time)
{
    return CMTimeIsValid(time) && (time.flags & (kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity | kCMTimeFlags_Indefinite)) == 0;
}
/// 0 for an invalid time; ± infinity for the infinite times.
double CMTimeGetSeconds(const CMTime& time);
/// The time times an integer, at its own timescale (a time that is not numeric is returned as it is).
CMTime CMTimeMultiply(const CMTime& time, int32_t multiplier);
/// The time times a number, at its own timescale, rounded to the nearest unit.
CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier);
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
