// The compressed-movie reader over FFmpeg: stream properties of generated clips, frames against
// ffmpeg's own decode (in order, backwards, from a region inside a larger file), sound, and the
// table of inputs it must refuse or survive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVFFmpegMovie.h"
#include "Tests/Support/VideoTestClips.h"

namespace
{
// Frames are BGRA with 4 bytes a pixel, so one frame takes 14400 * 4 = 57600 bytes.
constexpr size_t kClipPixels = 160 * 90;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// caller receives an empty path and goes on with it.
std::string ClipOrFail(VideoTestClip clip)
{
    std::string error;
    const std::string path = VideoTestClipPath(clip, &error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
}

// Opens a region of a file; a size of 0 means up to the end of the file. If the source cannot be
// made, Open is not called and the reason is the source's own. On success the movie owns the
// source.
bool OpenMovie(AVFFmpegMovie& movie, const std::string& path, uint64_t offset, uint64_t size, std::string& reason)
{
    std::unique_ptr<AVByteSource> source = AVMakeFileByteSource(path, offset, size, reason);
    return source && movie.Open(std::move(source), reason);
}

void ExpectFrameMatches(const std::vector<uint8_t>& reference, int64_t index, const std::vector<uint8_t>& frame)
{
    // Checked before the pointer arithmetic so that a short reference cannot be read past its end.
    // An ASSERT here leaves only this helper, not the test that called it.
    ASSERT_GE(reference.size(), static_cast<size_t>(index + 1) * kClipPixels * 4);
    const FrameDifference difference = CompareBGRA(reference.data() + static_cast<size_t>(index) * kClipPixels * 4, frame.data(), kClipPixels, 2);
    // Up to 14400 / 200 = 72 pixels may differ by more than the limit of 2, which allows for small
    // differences in colour conversion.
    EXPECT_LE(difference.pixelsBeyond, kClipPixels / 200) << "frame " << index << ", largest difference " << difference.largest;
}
} // namespace

TEST(AVFFmpegMovie, ClipsReportTheirStreams)
{
    struct Case
    {
        VideoTestClip clip;
        int channels;
    };
    for (const Case& c : {Case{VideoTestClip::kMP4, 1}, Case{VideoTestClip::kWebM, 1}, Case{VideoTestClip::kSixChannel, 6}, Case{VideoTestClip::kSilentMP4, 0}})
    {
        const std::string path = ClipOrFail(c.clip);
        AVFFmpegMovie movie;
        std::string reason;
        ASSERT_TRUE(OpenMovie(movie, path, 0, 0, reason)) << path << ": " << reason;
        EXPECT_EQ(movie.Width(), 160) << path;
        EXPECT_EQ(movie.Height(), 90) << path;
        EXPECT_NEAR(movie.FrameRate(), 25.0, 1e-6) << path;
        // One frame, 0.04 seconds, of tolerance covers containers whose length is not exactly 2
        // seconds.
        EXPECT_NEAR(CMTimeGetSeconds(movie.Duration()), 2.0, 1.0 / 25.0) << path;
        EXPECT_FALSE(movie.HasAlpha());
        if (c.channels == 0)
        {
            EXPECT_TRUE(movie.AudioTracks().empty());
            continue;
        }
        // Has to be an ASSERT, because the lines below index the first track.
        ASSERT_EQ(movie.AudioTracks().size(), 1u) << path;
        EXPECT_EQ(movie.AudioTracks()[0].channels, c.channels) << path;
        EXPECT_EQ(movie.AudioTracks()[0].sampleRate, 48000) << path;
    }
}

TEST(AVFFmpegMovie, FramesMatchFFmpegsDecodeInAnyOrderAndFromAFileRegion)
{
    const std::string path = ClipOrFail(VideoTestClip::kMP4);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(DecodeReferenceFrames(path, reference));
    // The clip again, 4096 bytes into a larger file with bytes after it.
    const std::string clip = ReadVideoTestFile(path);
    // The bytes on both sides show that positions are counted from the region's start and that
    // reading stops at its end, not at the file's.
    const std::string embedded = WriteVideoTestFile("embedded.bin", std::string(4096, 'x') + clip + std::string(777, 'y'));
    for (const auto& [file, offset, size] : {std::tuple{path, uint64_t{0}, uint64_t{0}}, std::tuple{embedded, uint64_t{4096}, uint64_t{clip.size()}}})
    {
        AVFFmpegMovie movie;
        std::string reason;
        ASSERT_TRUE(OpenMovie(movie, file, offset, size, reason)) << reason;
        std::vector<uint8_t> frame(kClipPixels * 4);
        // Frame 49 is the last of the 50. Going back from it to 12 and then to 0 forces the reader
        // to seek backwards and decode again from an earlier point.
        for (int64_t wanted : {0, 12, 49, 12, 0, 25})
        {
            int64_t index = -1;
            CMTime time = kCMTimeInvalid;
            ASSERT_TRUE(movie.DecodeFrameAtTime(CMTimeMake(wanted, 25), frame.data(), &index, &time)) << wanted;
            EXPECT_EQ(index, wanted);
            EXPECT_NEAR(CMTimeGetSeconds(time), static_cast<double>(wanted) / 25.0, 1e-6);
            ExpectFrameMatches(reference, wanted, frame);
        }
        // Between two frames the earlier one shows; the next frame follows the last one decoded.
        int64_t index = -1;
        // A frame lasts 40 ms, so frame 12 covers 480 to 519 ms. The time asked for is 519 ms, the
        // last millisecond before frame 13.
        ASSERT_TRUE(movie.DecodeFrameAtTime(CMTimeMake(12 * 40 + 39, 1000), frame.data(), &index, nullptr));
        EXPECT_EQ(index, 12);
        ASSERT_TRUE(movie.DecodeNextFrame(frame.data(), &index, nullptr));
        EXPECT_EQ(index, 13);
        ExpectFrameMatches(reference, 13, frame);
        // Two seconds would be frame 50, which does not exist; the last frame is not repeated.
        EXPECT_FALSE(movie.DecodeFrameAtTime(CMTimeMake(2, 1), frame.data(), &index, nullptr)) << "past the end";
        // Damaged packets are skipped and counted, so a count of 0 shows that no packet was
        // dropped along the way.
        EXPECT_EQ(movie.CorruptPacketCount(), 0u);
    }
}

TEST(AVFFmpegMovie, SoundDecodesToTheTone)
{
    const std::string path = ClipOrFail(VideoTestClip::kMP4);
    AVFFmpegMovie movie;
    std::string reason;
    ASSERT_TRUE(OpenMovie(movie, path, 0, 0, reason)) << reason;
    std::vector<float> left;
    // The samples are planar floats, one array per channel, and plane 0 is the first channel.
    // Returning true asks for the next block.
    ASSERT_TRUE(movie.DecodeAudio(0, 0.0, [&](const float* const* planes, int frames, double) {
        left.insert(left.end(), planes[0], planes[0] + frames);
        return true;
    }));
    // Two seconds would be 96000 samples; 91200 leaves room for what the codec trims. The loop
    // below reads up to sample 71999, so this must stop the test on failure.
    ASSERT_GT(left.size(), 48000u * 19 / 10);
    // Rising zero crossings over the middle second count the frequency.
    int crossings = 0;
    for (size_t i = 24000; i < 72000; ++i)
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
            ++crossings;
    // The window from 24000 to 72000 is one second at 48000 Hz, so the number of rising crossings
    // is the frequency in hertz. One may be gained or lost at the window's edges.
    EXPECT_NEAR(crossings, 440, 1);
    // The video still decodes after the sound moved the reader.
    std::vector<uint8_t> frame(kClipPixels * 4);
    int64_t index = -1;
    EXPECT_TRUE(movie.DecodeFrameAtTime(CMTimeMake(1, 1), frame.data(), &index, nullptr));
    EXPECT_EQ(index, 25);
}

TEST(AVFFmpegMovie, RefusesWhatIsNoPlayableMovie)
{
    const std::string clip = ReadVideoTestFile(ClipOrFail(VideoTestClip::kMP4));
    const std::string text = WriteVideoTestFile("notes.txt", "These are not the frames you are looking for.\n");
    // Keeping only the first third cuts off the index at the end of the file, without which the
    // packets cannot be located.
    const std::string truncated = WriteVideoTestFile("truncated.mp4", clip.substr(0, clip.size() / 3));
    const std::string empty = WriteVideoTestFile("empty.mp4", "");
    const std::string whole = WriteVideoTestFile("whole.mp4", clip);
    const std::string soundOnly = VideoTestClipFolder() + "/sound.m4a";
    ASSERT_TRUE(RunFFmpeg("-f lavfi -i sine=frequency=440 -t 0.5 -c:a aac '" + soundOnly + "'"));
    const std::string wide = VideoTestClipFolder() + "/wide.nut";
    // The picture is 16400 wide but only 2 high, so it passes the width limit while the file stays
    // small.
    ASSERT_TRUE(RunFFmpeg("-f lavfi -i color=size=16400x2:rate=25 -t 0.04 -c:v rawvideo -pix_fmt gray '" + wide + "'"));
    struct Case
    {
        std::string path;
        uint64_t offset;
        uint64_t size;
        const char* why;
    };
    const uint64_t length = clip.size();
    // In the overflow case the sum UINT64_MAX - 8 + 16 wraps round to 7, which looks like an end
    // inside the file, so a check on the plain sum would accept it.
    for (const Case& c : {
             Case{text, 0, 0, "a text file"},
             Case{truncated, 0, 0, "a truncated file"},
             Case{empty, 0, 0, "an empty file"},
             Case{whole, length, 0, "a region of no bytes at the end"},
             Case{whole, length + 1, 0, "a region starting past the end"},
             Case{whole, 16, length, "a region running past the end"},
             Case{whole, UINT64_MAX - 8, 16, "a region whose end overflows"},
             Case{soundOnly, 0, 0, "a movie without video"},
             Case{wide, 0, 0, "a picture wider than 16384"},
             Case{VideoTestClipFolder() + "/missing.mp4", 0, 0, "a missing file"},
         })
    {
        AVFFmpegMovie movie;
        std::string reason;
        EXPECT_FALSE(OpenMovie(movie, c.path, c.offset, c.size, reason)) << c.why;
        EXPECT_FALSE(reason.empty()) << c.why;
        std::vector<uint8_t> frame(kClipPixels * 4);
        // A movie that failed to open must still answer a decode request with false. The index and
        // time outputs are optional and may be null.
        EXPECT_FALSE(movie.DecodeFrameAtTime(kCMTimeZero, frame.data(), nullptr, nullptr)) << c.why;
    }
}

TEST(AVFFmpegMovie, DamagedPacketsAreSkippedWithoutStoppingTheDecode)
{
    std::string clip = ReadVideoTestFile(ClipOrFail(VideoTestClip::kMP4));
    // Overwrite stretches of the media data (after the first quarter, before the index at the end).
    for (size_t at = clip.size() / 4; at < clip.size() * 3 / 4; at += 997)
        for (size_t i = 0; i < 64 && at + i < clip.size(); ++i)
            clip[at + i] = static_cast<char>(0xA5 ^ i);
    // The damage replaces bytes in place, so the file's length and the packet offsets in its index
    // stay valid. The movie therefore opens, and the faults appear only while decoding.
    const std::string path = WriteVideoTestFile("damaged.mp4", clip);
    AVFFmpegMovie movie;
    std::string reason;
    ASSERT_TRUE(OpenMovie(movie, path, 0, 0, reason)) << reason;
    std::vector<uint8_t> frame(kClipPixels * 4);
    int decoded = 0;
    int64_t index = -1;
    // The clip has 50 frames, so the cap of 200 is reached only if the decoder fails to end; it
    // keeps such a fault from hanging the test.
    while (decoded < 200 && movie.DecodeNextFrame(frame.data(), &index, nullptr))
        ++decoded;
    EXPECT_LT(decoded, 200) << "the decode ends";
    // How many frames survive depends on which packets were hit, so the test asks only for at
    // least one.
    EXPECT_GT(decoded, 0);
    // The sound lies in the same damaged data. Its result is ignored, since the call only has to
    // return.
    movie.DecodeAudio(0, 0.0, [](const float* const*, int, double) { return true; });
}
