// Movie clips for the video tests, made at test time by the ffmpeg command in a temporary folder
// of the process (removed at exit), and ffmpeg's own decode of them as the reference. The main clip
// is 160 x 90 at 25 frames per second for 2 s with a 440 Hz sine at 48 kHz; when the installed
// ffmpeg lacks a codec the clip falls back to mpeg4 video and mp2 sound, and says so once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class VideoTestClip
{
    kMP4,        // H.264 and AAC (one channel) in MPEG-4 (mpeg4 and mp2 when H.264 or AAC is missing)
    kWebM,       // VP8 and Vorbis in WebM (mpeg4 and mp2 in Matroska when either is missing)
    kSixChannel, // the MPEG-4 clip with 6-channel sound
    kSilentMP4,  // the MPEG-4 clip without sound
};

/// The clip's path; empty (with a test failure's message in `error`) when ffmpeg could not make it.
std::string VideoTestClipPath(VideoTestClip clip, std::string* error = nullptr);
/// The temporary folder the clips are in.
std::string VideoTestClipFolder();
/// ffmpeg's decode of the clip to BGRA frames, one after another (width × height × 4 bytes each).
bool DecodeReferenceFrames(const std::string& path, std::vector<uint8_t>& frames);
/// ffmpeg's decode of the clip's first sound track to interleaved 32-bit floats at its own rate.
bool DecodeReferenceAudio(const std::string& path, int channels, std::vector<float>& samples);
/// Runs ffmpeg with the arguments (each already quoted as the shell needs). True on exit status 0.
bool RunFFmpeg(const std::string& arguments);
/// Writes bytes to a new file in the clip folder; its path.
std::string WriteVideoTestFile(const std::string& name, const std::string& bytes);
std::string ReadVideoTestFile(const std::string& path);

/// Frames that differ by more than `tolerance` in any channel, and the worst channel difference.
struct FrameDifference
{
    size_t pixelsBeyond = 0;
    int largest = 0;
};
FrameDifference CompareBGRA(const uint8_t* a, const uint8_t* b, size_t pixels, int tolerance);
