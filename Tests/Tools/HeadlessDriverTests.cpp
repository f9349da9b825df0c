// The headless driver as a user runs it: its options (checked before the engine starts, errors on
// standard error), the demo's frames on the OpenGL ES device (dumped and hashed, the same in every
// run on the virtual clock), the null device, and memory that stays flat over a long run.
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/SanitizerBuild.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/AudioKitTestTools.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Tools/ProgramRunner.h"


namespace
{
using ProgramRunner::HeadlessDriver;
using ProgramRunner::SummaryField;

std::string Time(const std::string& output)
{
    const size_t at = output.find("\ntime: ");
    return at == std::string::npos ? std::string() : output.substr(at + 7, output.find('\n', at + 7) - at - 7);
}

TEST(HeadlessDriver, OptionsAreCheckedBeforeTheEngineStarts)
{
    const std::string demo = ProgramRunner::DemoBundle();
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        const char* error; // the first line on standard error
    } rows[] = {
        {{}, 2, "OndrelHeadlessRun: --bundle is required"},
        {{"--bundle"}, 2, "OndrelHeadlessRun: --bundle needs a value"},
        {{"--bundle", demo, "--frames"}, 2, "OndrelHeadlessRun: --frames needs a value"},
        {{"--bundle", demo, "--frames", "99999999999999999999"}, 2,
            "OndrelHeadlessRun: --frames: 99999999999999999999 is out of range (0 to 10000000)"},
        {{"--bundle", demo, "--frames", "10000001"}, 2, "OndrelHeadlessRun: --frames: 10000001 is out of range (0 to 10000000)"},
        {{"--bundle", demo, "--frames", "-1"}, 2, "OndrelHeadlessRun: --frames: -1 is out of range (0 to 10000000)"},
        {{"--bundle", demo, "--frames", "12x"}, 2, "OndrelHeadlessRun: --frames: \"12x\" is not a whole number"},
        {{"--bundle", demo, "--fps", "0"}, 2, "OndrelHeadlessRun: --fps: 0 is out of range (1 to 1000)"},
        {{"--bundle", demo, "--fps", "30", "--realtime"}, 2, "OndrelHeadlessRun: --fps and --realtime exclude each other"},
        {{"--bundle", demo, "--frame-dump", "5"}, 2, "OndrelHeadlessRun: --frame-dump needs two values (N DIR)"},
        {{"--bundle", demo, "--frame-dump", "0", "/tmp"}, 2, "OndrelHeadlessRun: --frame-dump: 0 is out of range (1 to 1000000)"},
        {{"--bundle", demo, "--bogus"}, 2, "OndrelHeadlessRun: unknown option --bogus"},
        {{"--bundle", demo, "--events"}, 2, "OndrelHeadlessRun: --events needs a value"},
        {{"--bundle", demo, "--events", ""}, 2, "OndrelHeadlessRun: --events needs a file"},
        {{"--bundle", demo, "--events", "/nonexistent/touches.events"}, 2, "OndrelHeadlessRun: /nonexistent/touches.events: cannot be read"},
        {{"--bundle", demo, "--print-camera", ""}, 2, "OndrelHeadlessRun: --print-camera needs a camera's object name"},
        {{"--bundle", demo, "--scene"}, 2, "OndrelHeadlessRun: --scene needs a value"},
        {{"--bundle", demo, "--scene", ""}, 2, "OndrelHeadlessRun: --scene needs a scene's name"},
        {{"--bundle", demo, "--home", ""}, 2, "OndrelHeadlessRun: --home needs a folder"},
        {{"--bundle", demo, "--audio-capture"}, 2, "OndrelHeadlessRun: --audio-capture needs a value"},
        {{"--bundle", demo, "--audio-capture", ""}, 2, "OndrelHeadlessRun: --audio-capture needs a file"},
        {{"--bundle", demo, "--audio-capture", "/tmp/a.wav", "--realtime"}, 2, "OndrelHeadlessRun: --audio-capture and --realtime exclude each other"},
        {{"--bundle", demo, "--audio-capture", "/nonexistent/a/sound.wav"}, 2, "OndrelHeadlessRun: /nonexistent/a/sound.wav: cannot be written"},
        {{"--bundle", demo, "--home", "/nonexistent/a/b"}, 2, "OndrelHeadlessRun: cannot make the folders under --home \"/nonexistent/a/b\""},
        {{"--bundle", "/nonexistent/bundle"}, 1, "   the bundle folder /nonexistent/bundle does not exist"},
        {{"--bundle", "/tmp"}, 1, "   the data folder /tmp/Data does not exist"},
    };
    for (const auto& row : rows)
    {
        std::vector<std::string> arguments = {HeadlessDriver()};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const ProgramRunner::Result run = ProgramRunner::Run(arguments);
        SCOPED_TRACE(row.error);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), row.error);
        EXPECT_EQ(run.out, "") << "errors go to standard error only";
        if (row.status == 2)
        {
            EXPECT_NE(run.err.find("\nusage: OndrelHeadlessRun --bundle DIR"), std::string::npos) << run.err;
        }
    }
    const ProgramRunner::Result help = ProgramRunner::Run({HeadlessDriver(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: OndrelHeadlessRun --bundle DIR", 0), 0u) << help.out;
    for (const char* option : {"--scene NAME", "--home DIR"})
        EXPECT_NE(help.out.find(std::string("\n  ") + option), std::string::npos) << option << " is listed";
    EXPECT_EQ(help.err, "");
}

// Frames advance the game clock by one refresh each: after a scene load the first frame does
// not advance and the second takes the fixed 0.02 s, so N frames at R per second end at
// 0.02 + (N - 2) / R; the clock itself advanced N / R (600 frames: 10 s).
TEST(HeadlessDriver, TheVirtualClockMakesRunsRepeatExactly)
{
    const struct
    {
        std::vector<std::string> arguments;
        double time; // negative: follows the wall clock
        bool sameAsFirst;
    } rows[] = {
        {{"--frames", "600"}, 0.02 + 598.0 / 60.0, true},
        {{"--frames", "600"}, 0.02 + 598.0 / 60.0, true}, // a second run: the same time and frame
        {{"--frames", "90", "--fps", "30"}, 0.02 + 88.0 / 30.0, false},
        {{"--frames", "60", "--realtime"}, -1.0, false},
    };
    std::string firstHash;
    for (const auto& row : rows)
    {
        std::vector<std::string> arguments = {HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--print-scene"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const auto started = std::chrono::steady_clock::now();
        const ProgramRunner::Result run = ProgramRunner::Run(arguments);
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        SCOPED_TRACE(row.arguments[1] + " frames " + (row.arguments.size() > 2 ? row.arguments[2] : ""));
        ASSERT_EQ(run.status, 0) << run.err;
        const double time = std::atof(Time(run.out).c_str());
        if (row.time >= 0.0)
            EXPECT_NEAR(time, row.time, 0.0005) << Time(run.out);
        else
        {
            // A real-time run's game clock cannot run ahead of the wall clock that measured the
            // whole program; on a quick run this also tells it from the virtual clock (0.987 s).
            EXPECT_GT(time, 0.0) << Time(run.out);
            EXPECT_LE(time, wallSeconds) << "the game clock followed the wall clock";
        }
        const std::string hash = SummaryField(run.out, "frame hash");
        EXPECT_EQ(hash.size(), 16u) << run.out;
        if (firstHash.empty())
            firstHash = hash;
        if (row.sameAsFirst)
        {
            EXPECT_EQ(hash, firstHash) << "a run repeats the same pictures";
        }
    }
}

// The demo's frame 10 as the dump writes it: the lit cubes and their shadows on the textured ground, the same as the golden; the
// summary's hash is that of the dumped pixels. Batch mode draws the same frames.
TEST(HeadlessDriver, FrameDumpsMatchTheGoldenAndTheHash)
{
    for (const char* mode : {"", "-batchmode"})
    {
        SCOPED_TRACE(mode);
        TemporaryFolder folder;
        std::vector<std::string> arguments = {HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--frames", "10", "--frame-dump", "5",
            folder / "made/here"};
        if (mode[0] != 0)
            arguments.push_back(mode);
        const ProgramRunner::Result run = ProgramRunner::Run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(folder.Exists("made/here/frame-000005.png"));
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GoldenImage::ReadPNG(folder / "made/here/frame-000010.png", width, height, pixels));
        EXPECT_EQ(width, 1334) << "the demo's landscape screen";
        EXPECT_EQ(height, 750);
        const GoldenImage::Comparison golden =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Player"), "DemoFrame10", width, height, pixels.data());
        EXPECT_TRUE(golden.matches) << golden.message;
        char hash[24];
        std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(XXH64(pixels.data(), pixels.size(), 0)));
        EXPECT_EQ(SummaryField(run.out, "frame hash"), hash);
    }
}

// The Spray's sparks as its particle renderer draws them at frame 120 (100 frames after its
// keeper plays it: a ring of 12 camera-facing dots, 1.7 m out), cut from the frame around the
// ring's upper half, the same picture on one job worker and on four; every system's whole state
// (count, positions, velocities, ages, colours, seeds) hashes the same on both.
TEST(HeadlessDriver, TheDemoParticlesDrawTheirGoldenOnOneAndOnFourWorkers)
{
    // The region of the 1334 x 750 frame the sparks cover, in rows from the top.
    constexpr int kLeft = 560, kTop = 160, kWidth = 500, kHeight = 280;
    std::string stateLines[2];
    for (int run = 0; run < 2; ++run)
    {
        const char* workers = run == 0 ? "1" : "4";
        SCOPED_TRACE(workers);
        TemporaryFolder folder;
        ProgramRunner::Options options;
        options.environment.push_back(std::string("ONDREL_PROCESSOR_COUNT=") + workers);
        const ProgramRunner::Result driven = ProgramRunner::Run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--frames",
                                                                    "120", "--frame-dump", "120", folder / "frames", "--print-scene"},
            options);
        ASSERT_EQ(driven.status, 0) << driven.err;
        for (size_t at = driven.out.find("final: particle state "); at != std::string::npos;
             at = driven.out.find("final: particle state ", at + 1))
            stateLines[run] += driven.out.substr(at, driven.out.find('\n', at) - at + 1);
        EXPECT_NE(stateLines[run].find("final: particle state Spray: 12 particles, "), std::string::npos) << driven.out;
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(GoldenImage::ReadPNG(folder / "frames/frame-000120.png", width, height, pixels));
        ASSERT_EQ(width, 1334);
        ASSERT_EQ(height, 750);
        // Rows are bottom-up.
        std::vector<uint8_t> region(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
        {
            const int sourceRow = height - kTop - kHeight + y;
            std::memcpy(&region[size_t(y) * kWidth * 4], &pixels[(size_t(sourceRow) * width + kLeft) * 4], size_t(kWidth) * 4);
        }
        const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/ParticleSystem"), "DemoParticles",
            kWidth, kHeight, region.data(), {2, 255, 5});
        EXPECT_TRUE(golden.matches) << golden.message;
    }
    EXPECT_EQ(stateLines[0], stateLines[1]) << "one worker and four simulate alike";
}

TEST(HeadlessDriver, NoFramesAndTheNullDevice)
{
    const ProgramRunner::Result none = ProgramRunner::Run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--frames", "0"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(SummaryField(none.out, "scene"), "Assets/Scenes/Demo.scene") << "the loaded scene is reported without a frame";
    // The described objects (a resource prefab is none of the scene's) and the cloud bridge's
    // callback object, which the Ledger makes as the scene loads; the game's task runner and the
    // Porter's copy of the prefab, the application start-up's singletons and persistent prefab come
    // with the first frame.
    EXPECT_EQ(SummaryField(none.out, "objects"), "130");
    EXPECT_EQ(SummaryField(none.out, "frame hash"), "none");

    const ProgramRunner::Result null = ProgramRunner::Run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--frames", "5", "-nographics"});
    ASSERT_EQ(null.status, 0) << null.err;
    EXPECT_EQ(SummaryField(null.out, "frames"), "5");
    EXPECT_EQ(SummaryField(null.out, "frame hash"), "none") << "the null device shows nothing";
    EXPECT_EQ(null.out.find("Renderer: llvmpipe"), std::string::npos) << "no OpenGL ES device was made";
}

// --scene starts another scene of the data folder (by name or path) and the default stays the
// first; a name the data folder does not hold ends the run before a scene loads. --home makes the
// player's folders under it, and the preferences the demo's first frame saves land there.
TEST(HeadlessDriver, SceneAndHomeChooseWhatARunStartsAndWhereItStores)
{
    TemporaryFolder folder;
    const std::string home = folder / "home";
    const struct
    {
        std::vector<std::string> scene;
        const char* loaded;
    } rows[] = {
        {{}, "Assets/Scenes/Demo.scene"},
        {{"--scene", "Annex"}, "Assets/Scenes/Annex.scene"},
        {{"--scene", "Assets/Scenes/Annex.scene"}, "Assets/Scenes/Annex.scene"},
    };
    for (const auto& row : rows)
    {
        std::vector<std::string> arguments = {HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--frames", "0", "--home", home};
        arguments.insert(arguments.end(), row.scene.begin(), row.scene.end());
        const ProgramRunner::Result run = ProgramRunner::Run(arguments);
        SCOPED_TRACE(row.loaded);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(SummaryField(run.out, "scene"), row.loaded);
    }
    for (const char* made : {"home/Documents", "home/Library", "home/Library/Caches"})
        EXPECT_TRUE(folder.Exists(made)) << made;
    EXPECT_TRUE(folder.Exists("home/Library/Preferences")) << "the Ledger saves its progress as the demo scene loads";

    const ProgramRunner::Result missing =
        ProgramRunner::Run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--scene", "Nowhere", "--home", home});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("   the data folder holds no scene \"Nowhere\"\n"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out.find("frames: "), std::string::npos) << "no frame ran";
}

// 100,000 frames: the resident set after the last is within 2 MB of the one after frame 30,000.
// The first minutes of the demo are not flat by design: its timed sequences (flows, tweens, cues,
// the analytics sends) run then, and the managed collector, which reserves its heap up front,
// takes fresh pages of it for their garbage until it first collects, so the set can climb a few
// MB before it settles, later the less garbage a frame makes. The dumps mark the frames; the run goes on
// past the last mark so the process is still alive when it is measured. Mesa's rasteriser
// hands each frame to its worker threads at about 0.45 ms whatever the size, so the run draws
// a small screen on the calling thread: 100,000 frames take seconds, the engine's work per
// frame is the same.
TEST(HeadlessDriver, MemoryStaysFlatOverAHundredThousandFrames)
{
#if defined(ONDREL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer holds freed memory back, so the resident set grows by design";
#endif
    TemporaryFolder folder;
    folder.Write("small.txt", "screen-width = 90\nscreen-height = 160\n");
    ProgramRunner::Options options;
    options.environment = {"LP_NUM_THREADS=0"};
    ProgramRunner::Background run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--device", folder / "small.txt", "--frames",
                                      "101000", "--frame-dump", "1000", folder / "frames", "-batchmode"},
        folder / "output.txt", options);
    ASSERT_GT(run.Pid(), 0);
    ASSERT_TRUE(ProgramRunner::WaitForFile(folder / "frames/frame-030000.png", 300.0)) << folder.Read("output.txt");
    const long early = ProgramRunner::ResidentKilobytes(run.Pid());
    ASSERT_TRUE(ProgramRunner::WaitForFile(folder / "frames/frame-100000.png", 600.0)) << folder.Read("output.txt");
    const long late = ProgramRunner::ResidentKilobytes(run.Pid());
    ASSERT_EQ(run.Wait(120.0), 0) << folder.Read("output.txt");
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    // Growth is what a leak shows; a set that shrinks is the kernel taking back clean pages of an
    // idle mapping when the machine is short of memory.
    EXPECT_LE(late - early, 2048L) << "resident set after frame 30,000: " << early << " kB, after frame 100,000: " << late << " kB";
    std::printf("[ soak ] resident set after frame 30,000: %ld kB, after frame 100,000: %ld kB\n", early, late);
}
} // namespace

namespace
{
// The samples of a WAV file, as floats in -1..1 (16-bit PCM or 32-bit float), and its format.
struct WavSamples
{
    int channels = 0;
    int rate = 0;
    std::vector<float> frames; // interleaved
};

bool ReadWav(const std::string& bytes, WavSamples& wav)
{
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    int format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr(at, 4);
        const size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (size > bytes.size() - body)
            return false;
        if (id == "fmt " && size >= 16)
        {
            format = static_cast<int>(u16(body));
            wav.channels = static_cast<int>(u16(body + 2));
            wav.rate = static_cast<int>(u32(body + 4));
            bits = static_cast<int>(u16(body + 14));
        }
        else if (id == "data" && format == 3 && bits == 32)
        {
            wav.frames.resize(size / 4);
            std::memcpy(wav.frames.data(), bytes.data() + body, wav.frames.size() * 4);
        }
        else if (id == "data" && format == 1 && bits == 16)
        {
            for (size_t i = 0; i + 1 < size; i += 2)
                wav.frames.push_back(static_cast<float>(static_cast<int16_t>(u16(body + i))) / 32768.0f);
        }
        at = body + size + (size & 1);
    }
    return wav.channels > 0 && wav.rate > 0 && !wav.frames.empty();
}

// The root mean square of one channel over [first, first + count) frames.
double ChannelRms(const WavSamples& wav, int channel, size_t first, size_t count)
{
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
    {
        const double v = wav.frames[i * static_cast<size_t>(wav.channels) + static_cast<size_t>(channel)];
        sum += v * v;
    }
    return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

// The demo's sound scene, run for 300 frames with its audio mixed on the virtual clock into a
// file: its conductor's calls come out as its table says, and the mix holds exactly what they
// should sound. Cue 4 (0.2 s of a 440 Hz tone) at volume 0.5 measures half the clip's own RMS;
// the same cue asked for 0.1 s later is held back and adds no onset, while the third, half a second
// after the first, sounds; the loop sounds at its faded-in level and is silent once stopped.
TEST(HeadlessDriver, TheSoundSceneSoundsItsCuesAndLoopAsItsTableSays)
{
    TemporaryFolder folder;
    const std::string capture = folder / "sound.wav";
    const ProgramRunner::Result run = ProgramRunner::Run({HeadlessDriver(), "--bundle", ProgramRunner::DemoBundle(), "--scene", "Sound", "--frames", "300",
        "--home", folder / "home", "--audio-capture", capture, "-batchmode"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SummaryField(run.out, "scene"), "Assets/Scenes/Sound.scene");

    // The run's log holds the start-up's own lines, the conductor's reports and nothing else.
    const char* const allowed[] = {"Loading player data from ", "Initialize engine version: ", "Renderer: ", "Vendor: ", "Version: ", "GLES: ",
        "OPENGL LOG: Creating OpenGL ES ", "UnloadTime: ", "AppHelpers: the scene has its UI event system", "Stowaway: ", "Bandmaster: ",
        "Brelloq.", "OndrelEngine.SetupCoroutine:", "(Filename: ", "frames: "};
    std::vector<std::string> reports;
    size_t from = 0;
    while (from < run.out.size())
    {
        const size_t end = std::min(run.out.find('\n', from), run.out.size());
        const std::string line = run.out.substr(from, end - from);
        from = end + 1;
        if (line.empty() || line == " ")
            continue;
        EXPECT_TRUE(std::any_of(std::begin(allowed), std::end(allowed), [&](const char* start) { return line.rfind(start, 0) == 0; }))
            << "a line no good run prints: " << line;
        if (line.rfind("Bandmaster: ", 0) == 0)
            reports.push_back(line.substr(12));
    }
    const std::vector<std::string> table = {
        "update 30 cue 4 sounds",
        "update 36 cue 4 held back",
        "update 60 cue 4 sounds",
        "update 100 turns the vane",
        "update 120 adds a loop user: users 1, loop player on",
        "update 121 fades the loop from 0.00 to 0.80",
        "update 190 loop source playing at volume 0.80, clip Loop",
        "update 190 vane at 90.0 degrees",
        "update 191 turns the vane",
        "update 200 fades the loop from 0.80 to 0.00",
        "update 270 loop source playing at volume 0.00, clip Loop",
        "update 270 vane at 180.0 degrees",
        "update 271 removes a loop user: users 0, loop player off",
        "update 272 removes a loop user: users 0, loop player off",
        "update 273 loop source stopped at volume 0.00, clip Loop",
    };
    EXPECT_EQ(reports, table);

    WavSamples mix, clip;
    ASSERT_TRUE(ReadWav(folder.Read("sound.wav"), mix)) << "the capture is a finished WAV file";
    ASSERT_TRUE(ReadWav(audiokittest::ReadFile(TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/Sounds/tone440.wav")), clip));
    ASSERT_EQ(mix.channels, 2);
    const size_t frames = mix.frames.size() / 2;
    const double rate = mix.rate;
    // 300 frames at 60 a second: five seconds, to within the last block.
    EXPECT_NEAR(static_cast<double>(frames) / rate, 5.0, 0.05);
    // Update u runs in frame u; its sounds start in the blocks mixed after it, from (u - 1) / 60 s.
    const auto at = [&](double update) { return static_cast<size_t>((update - 1.0) / 60.0 * rate); };
    size_t onset = 0;
    while (onset < frames && mix.frames[onset * 2] == 0.0f)
        ++onset;
    ASSERT_LT(onset, frames);
    EXPECT_GE(onset, at(29)) << "nothing sounds before the first cue";
    EXPECT_LE(onset, at(31));
    const size_t clipFrames = static_cast<size_t>(0.2 * rate);
    const size_t margin = static_cast<size_t>(0.01 * rate);
    const double clipRms = ChannelRms(clip, 0, 0, clip.frames.size());
    EXPECT_NEAR(audiokittest::Decibels(ChannelRms(mix, 0, onset + margin, clipFrames - 2 * margin) / (0.5 * clipRms)), 0.0, 0.5);
    // From the clip's end (a little resampling slack) to just before the third cue: the held-back
    // cue would have sounded on to 0.3 s after the first.
    const size_t second = at(60);
    EXPECT_LT(ChannelRms(mix, 0, onset + clipFrames + margin, second - margin - (onset + clipFrames + margin)), 1e-4) << "a second onset";
    size_t third = second - margin;
    while (third < frames && mix.frames[third * 2] == 0.0f)
        ++third;
    EXPECT_LE(third, at(61));
    EXPECT_NEAR(audiokittest::Decibels(ChannelRms(mix, 0, third + margin, clipFrames - 2 * margin) / (0.5 * clipRms)), 0.0, 0.5);
    // The loop at its faded-in level, and nothing after its toggle stopped it.
    EXPECT_GT(ChannelRms(mix, 0, at(185), at(199) - at(185)), 0.01) << "the loop sounds";
    EXPECT_LT(ChannelRms(mix, 0, at(275), frames - at(275)), 1e-5) << "the loop stopped";
}
} // namespace
