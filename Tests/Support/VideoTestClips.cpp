/*
 * Builds short movie clips on demand by running the ffmpeg command and keeps their paths in a map,
 * so a clip already made is returned without encoding again. The clips, the reference decodes and
 * the files tests write share one temporary folder, created at first use. One mutex guards the
 * folder name and the map. The reference decoders run ffmpeg into a raw file in that folder, then
 * read the whole file back into memory.
 */
#include "Tests/Support/VideoTestClips.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace
{
std::mutex g_ClipMutex;
std::string g_Folder;
std::map<VideoTestClip, std::string> g_Clips;

// Registered with atexit only once the folder exists. The error code overload keeps a failed
// removal from throwing during exit.
void RemoveClipFolder()
{
    if (!g_Folder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(g_Folder, ignored);
    }
}

// The caller must hold g_ClipMutex. A failed mkdtemp leaves g_Folder empty, so the next call tries
// again.
std::string FolderLocked()
{
    if (g_Folder.empty())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ondrel-video-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
        {
            g_Folder = made;
            std::atexit(RemoveClipFolder);
        }
    }
    return g_Folder;
}

bool HasEncoder(const std::string& name)
{
    static std::string encoders;
    static std::once_flag once;
    // The encoder list is read once per process; if ffmpeg cannot be run it stays empty and every
    // lookup fails.
    std::call_once(once, [] {
        if (std::FILE* pipe = ::popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r"))
        {
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                encoders.append(buffer, got);
            ::pclose(pipe);
        }
    });
    // The spaces around the name demand a whole word: "libvpx" does not match an entry
    // "libvpx-vp9".
    return encoders.find(" " + name + " ") != std::string::npos;
}

// Single-quotes text for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

constexpr const char* kPicture = "-f lavfi -i testsrc2=size=160x90:rate=25";
constexpr const char* kTone = "-f lavfi -i sine=frequency=440:sample_rate=48000";
} // namespace

bool RunFFmpeg(const std::string& arguments)
{
    // The -y option lets a repeated decode overwrite its earlier output instead of failing.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string VideoTestClipFolder()
{
    std::lock_guard<std::mutex> lock(g_ClipMutex);
    return FolderLocked();
}

std::string VideoTestClipPath(VideoTestClip clip, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_ClipMutex);
    auto found = g_Clips.find(clip);
    if (found != g_Clips.end())
        return found->second;
    // Calls FolderLocked because VideoTestClipFolder would lock the non-recursive mutex a second
    // time.
    const std::string folder = FolderLocked();
    if (folder.empty())
    {
        if (error)
            *error = "no temporary folder for the clips";
        return {};
    }
    const bool h264 = HasEncoder("libx264") && HasEncoder("aac");
    const bool vp8 = HasEncoder("libvpx") && HasEncoder("libvorbis");
    std::string name;
    std::string codecs;
    std::string sound = kTone;
    std::string extra;
    switch (clip)
    {
    case VideoTestClip::kMP4:
    case VideoTestClip::kSixChannel:
    case VideoTestClip::kSilentMP4:
        name = clip == VideoTestClip::kMP4 ? "clip.mp4" : clip == VideoTestClip::kSixChannel ? "clip6.mp4" : "silent.mp4";
        codecs = h264 ? "-c:v libx264 -pix_fmt yuv420p -c:a aac" : "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a mp2";
        if (!h264)
            std::fprintf(stderr, "[video clips] libx264 or aac is missing: %s uses mpeg4 and mp2\n", name.c_str());
        // The tone source has one channel; this makes ffmpeg mix it up to six.
        if (clip == VideoTestClip::kSixChannel)
            extra = "-ac 6";
        break;
    case VideoTestClip::kWebM:
        name = vp8 ? "clip.webm" : "clip.mkv";
        codecs = vp8 ? "-c:v libvpx -b:v 1M -c:a libvorbis" : "-c:v mpeg4 -q:v 2 -pix_fmt yuv420p -c:a mp2";
        if (!vp8)
            std::fprintf(stderr, "[video clips] libvpx or libvorbis is missing: the WebM clip is mpeg4 and mp2 in Matroska\n");
        break;
    }
    const std::string path = folder + "/" + name;
    std::string arguments = std::string(kPicture) + " ";
    // Without the tone input there is no sound stream, so the audio codec option has nothing to
    // encode.
    if (clip != VideoTestClip::kSilentMP4)
        arguments += sound + " ";
    arguments += "-t 2 " + codecs + " " + extra + " " + Quote(path);
    if (!RunFFmpeg(arguments))
    {
        if (error)
            *error = "ffmpeg could not make " + name;
        return {};
    }
    // Only a finished clip is recorded, so a failed one is attempted again on the next call.
    g_Clips[clip] = path;
    return path;
}

bool DecodeReferenceFrames(const std::string& path, std::vector<uint8_t>& frames)
{
    const std::string out = VideoTestClipFolder() + "/reference-" + std::filesystem::path(path).filename().string() + ".bgra";
    if (!RunFFmpeg("-i " + Quote(path) + " -pix_fmt bgra -f rawvideo " + Quote(out)))
        return false;
    // A file that cannot be opened reads as an empty string, which the last line reports as
    // failure.
    const std::string bytes = ReadVideoTestFile(out);
    frames.assign(bytes.begin(), bytes.end());
    return !frames.empty();
}

bool DecodeReferenceAudio(const std::string& path, int channels, std::vector<float>& samples)
{
    const std::string out = VideoTestClipFolder() + "/reference-" + std::filesystem::path(path).filename().string() + ".f32";
    if (!RunFFmpeg("-i " + Quote(path) + " -vn -ac " + std::to_string(channels) + " -f f32le " + Quote(out)))
        return false;
    const std::string bytes = ReadVideoTestFile(out);
    // Counts whole floats only: 10 bytes give 2 samples and the last 2 bytes are dropped. The
    // bytes are copied unchanged, so the host must be little-endian like f32le.
    samples.resize(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)), reinterpret_cast<char*>(samples.data()));
    return !samples.empty();
}

std::string WriteVideoTestFile(const std::string& name, const std::string& bytes)
{
    const std::string path = VideoTestClipFolder() + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadVideoTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both buffers must hold pixels * 4 bytes. A pixel counts once, by its worst channel, alpha
// included: differences of 1, 0, 3 and 0 with tolerance 2 add one to pixelsBeyond and make largest
// at least 3.
FrameDifference CompareBGRA(const uint8_t* a, const uint8_t* b, size_t pixels, int tolerance)
{
    FrameDifference difference;
    for (size_t i = 0; i < pixels; ++i)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(static_cast<int>(a[i * 4 + c]) - static_cast<int>(b[i * 4 + c])));
        difference.largest = std::max(difference.largest, worst);
        if (worst > tolerance)
            ++difference.pixelsBeyond;
    }
    return difference;
}
