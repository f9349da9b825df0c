// The video sound ring and its reader: whole-frame writes against the free space and the buffer's
// end (also with six channels, where a frame does not divide the capacity, over many wraps), and
// the reader's fades: silence from an empty ring, both parts of a wrapping read, short blocks,
// Flush, and the 64 silent frames that follow only an underrun.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "Modules/Audio/Public/VideoAudioData.h"

namespace
{
std::vector<float> Constant(size_t samples, float value)
{
    return std::vector<float>(samples, value);
}

// Frame n of c channels holds n × 8 + channel in each sample.
std::vector<float> Numbered(uint32_t first, uint32_t frames, uint32_t channels)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f) * channels + c] = static_cast<float>((first + f) * 8 + c);
    return samples;
}
} // namespace

TEST(VideoAudioRing, CapacityHoldsBetweenOneAndTwoSeconds)
{
    VideoAudioData stereo(2, 48000);
    EXPECT_EQ(stereo.GetRing().capacity, 524288u);
    VideoAudioData six(6, 48000);
    EXPECT_EQ(six.GetRing().capacity, 2097152u);
    VideoAudioData mono(1, 44100);
    EXPECT_EQ(mono.GetRing().capacity, 262144u);
}

TEST(VideoAudioRing, WritesTakeWholeFramesOfTheFreeSpace)
{
    VideoAudioData data(2, 48000);
    VideoAudioRingBuffer& ring = data.GetRing();
    const std::vector<float> block = Constant(1024, 0.5f);
    EXPECT_EQ(data.Write(block.data(), 1024), 1024u);
    EXPECT_EQ(ring.write.load(), 4096u);
    // 600 samples of space left (2,400 bytes): 600 go in, whole frames only.
    ring.read.store(0);
    ring.write.store(ring.capacity - 2400);
    EXPECT_EQ(data.Write(block.data(), 1024), 600u);
    EXPECT_EQ(ring.write.load() - ring.read.load(), ring.capacity);
    EXPECT_EQ(data.Write(block.data(), 1024), 0u) << "full";
    // Space that is not a whole frame: the write stops at the last whole frame and stays aligned.
    ring.read.store(4 + 8 * 3);
    EXPECT_EQ(data.Write(block.data(), 1024), 6u);
    EXPECT_EQ(ring.write.load(), ring.capacity + 24);
}

TEST(VideoAudioRing, SixChannelFramesSkipTheTailBeforeTheEndOnBothSides)
{
    VideoAudioData data(6, 48000);
    VideoAudioRingBuffer& ring = data.GetRing();
    const uint32_t start = ring.capacity - 16;
    ring.read.store(start);
    ring.write.store(start);
    const std::vector<float> frames = Numbered(0, 4, 6);
    EXPECT_EQ(data.Write(frames.data(), 24), 24u);
    EXPECT_EQ(ring.write.load(), start + 16 + 96) << "16 bytes skipped, then four frames from the start";
    EXPECT_EQ(ring.data[0], 0.0f);
    EXPECT_EQ(ring.data[6], 8.0f);
    std::vector<float> out(24, -1.0f);
    EXPECT_EQ(RingBufferReadFrames(ring, out.data(), 24, 6), 24u);
    EXPECT_EQ(out, frames);
    EXPECT_EQ(ring.read.load(), ring.write.load());
}

TEST(VideoAudioRing, AWrappingReadCopiesBothParts)
{
    VideoAudioData data(2, 48000);
    VideoAudioRingBuffer& ring = data.GetRing();
    ring.read.store(ring.capacity - 8 * 10); // ten stereo frames before the end
    ring.write.store(ring.read.load());
    const std::vector<float> frames = Numbered(0, 30, 2);
    ASSERT_EQ(data.Write(frames.data(), 60), 60u);
    std::vector<float> out(60);
    EXPECT_EQ(RingBufferReadFrames(ring, out.data(), 60, 2), 60u);
    EXPECT_EQ(out, frames);
}

TEST(VideoAudioRing, SixChannelsStayAlignedThroughAThousandWritesIntoAFullRing)
{
    // A small ring so that the writes wrap often: 24-byte frames do not divide 4,096 bytes.
    VideoAudioData data(6, 48000);
    VideoAudioRingBuffer& ring = data.GetRing();
    std::vector<float> small(1024);
    ring.data = small.data();
    ring.ownsData = false;
    ring.capacity = 4096;
    uint32_t nextWrite = 0;
    uint32_t nextRead = 0;
    std::vector<float> out(6 * 64);
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t frames = 37 + static_cast<uint32_t>(i % 11);
        const std::vector<float> block = Numbered(nextWrite, frames, 6);
        nextWrite += data.Write(block.data(), frames * 6) / 6;
        // The reader takes less than the writer offers, so the ring stays full and writes overflow.
        const uint32_t want = 6 * (29 + static_cast<uint32_t>(i % 7));
        const uint32_t got = RingBufferReadFrames(ring, out.data(), want, 6);
        for (uint32_t s = 0; s < got; ++s)
        {
            const uint32_t frame = nextRead + s / 6;
            ASSERT_EQ(out[s], static_cast<float>(frame * 8 + s % 6)) << "write " << i << " sample " << s;
        }
        nextRead += got / 6;
    }
    EXPECT_GT(nextRead, 1000u * 29);
    ring.data = nullptr;
}

TEST(VideoAudioReader, AnEmptyRingGivesSilenceAndLeavesTheFader)
{
    VideoAudioData data(2, 48000);
    std::vector<float> out(512, 9.0f);
    data.FillOutput(out.data(), 512, 2);
    EXPECT_EQ(out, std::vector<float>(512, 0.0f));
    EXPECT_TRUE(data.IsFadedOut());
}

TEST(VideoAudioReader, SixtyFourSilentFramesPrecedeTheFadeInOnlyAfterAnUnderrun)
{
    VideoAudioData data(2, 48000);
    const std::vector<float> ones = Constant(2 * 4000, 1.0f);
    ASSERT_EQ(data.Write(ones.data(), 2 * 4000), 2u * 4000);
    std::vector<float> out(2 * 1000);
    data.FillOutput(out.data(), 2 * 1000, 2);
    for (int frame = 0; frame < 64; ++frame)
        ASSERT_EQ(out[frame * 2], 0.0f) << frame;
    EXPECT_EQ(out[64 * 2], 0.0f) << "the fade-in starts at its own zero";
    EXPECT_GT(out[65 * 2], 0.0f);
    EXPECT_LT(out[100 * 2], 1.0f);
    EXPECT_EQ(out[128 * 2], 1.0f);
    EXPECT_FALSE(data.IsFadedOut());
    // The next block follows on without silence.
    data.FillOutput(out.data(), 2 * 1000, 2);
    EXPECT_EQ(out[0], 1.0f);
    // Running dry: the block ends on a fade-out, then silence; the flag is set.
    std::vector<float> rest(2 * 3000, 9.0f);
    data.FillOutput(rest.data(), 2 * 3000, 2);
    EXPECT_TRUE(data.IsFadedOut());
    // 4,000 frames held, 64 silent frames played instead of the first ones: 2,064 were left.
    EXPECT_EQ(rest[2 * 1999], 1.0f);
    EXPECT_LT(rest[2 * 2063], 0.01f);
    EXPECT_EQ(rest[2 * 2064], 0.0f);
    EXPECT_EQ(rest[2 * 2999 + 1], 0.0f);
}

TEST(VideoAudioReader, ShortBlocksFadeOverAllTheirFrames)
{
    std::vector<float> in = Constant(20, 1.0f);
    VideoAudioData::FadeIn(in.data(), 10, 2);
    EXPECT_EQ(in[0], 0.0f);
    for (int frame = 1; frame < 10; ++frame)
    {
        EXPECT_GT(in[frame * 2], in[(frame - 1) * 2]) << frame;
        EXPECT_EQ(in[frame * 2], in[frame * 2 + 1]);
    }
    EXPECT_GT(in[9 * 2], 0.9f);
    std::vector<float> outFade = Constant(20, 1.0f);
    VideoAudioData::FadeOut(outFade.data(), 10, 2);
    EXPECT_GT(outFade[0], 0.99f);
    EXPECT_LT(outFade[9 * 2], 0.01f);
    // A longer block is faded only over its last 64 frames.
    std::vector<float> longer = Constant(200, 1.0f);
    VideoAudioData::FadeOut(longer.data(), 100, 2);
    EXPECT_EQ(longer[35 * 2], 1.0f);
    EXPECT_LT(longer[99 * 2], 0.01f);
}

TEST(VideoAudioReader, AfterFlushTheOldSoundFadesOutAndTheNewFadesInAtOnce)
{
    VideoAudioData data(2, 48000);
    const std::vector<float> old = Constant(2 * 3000, 1.0f);
    ASSERT_EQ(data.Write(old.data(), 2 * 3000), 2u * 3000);
    std::vector<float> out(2 * 500);
    data.FillOutput(out.data(), 2 * 500, 2); // now playing: the flag is clear
    ASSERT_FALSE(data.IsFadedOut());
    data.Flush();
    EXPECT_EQ(data.GetFramesToDrop(), 3000 - (500 - 64)) << "the first block began with 64 silent frames";
    const std::vector<float> fresh = Constant(2 * 2000, -0.5f);
    ASSERT_EQ(data.Write(fresh.data(), 2 * 2000), 2u * 2000);
    data.FillOutput(out.data(), 2 * 500, 2);
    EXPECT_GT(out[0], 0.99f);
    EXPECT_GT(out[62 * 2], 0.0f) << "64 frames of the old sound fade out";
    EXPECT_LT(out[62 * 2], 0.01f);
    EXPECT_EQ(out[63 * 2], 0.0f);
    EXPECT_EQ(out[64 * 2], 0.0f) << "the new sound fades in from its first frame";
    EXPECT_LT(out[65 * 2], 0.0f);
    EXPECT_EQ(out[200 * 2], -0.5f);
    EXPECT_EQ(data.GetFramesToDrop(), 0);
    EXPECT_FALSE(data.IsFadedOut());
}
