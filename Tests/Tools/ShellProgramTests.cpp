// brelloq as a user runs it: the bundle it finds without --bundle, relative and bad bundles with
// their own lines, frame dumps of the demo equal to the golden, each log line once, and the
// rendering interface list falling back from Metal to OpenGL ES on this machine.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tests/Tools/ProgramRunner.h"

namespace
{
using ProgramRunner::Shell;

int CountLines(const std::string& text, const std::string& line)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string l; std::getline(lines, l);)
        count += l == line ? 1 : 0;
    return count;
}

bool HasLineStartingWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

// The demo's frame 10 in a dump folder matches the shell's golden (the shell's surface draws with
// the quality level's multisampling, which the headless driver's screen does not have).
void ExpectDemoFrame10(const std::string& path)
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GoldenImage::ReadPNG(path, width, height, pixels)) << path;
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Player"), "ShellDemoFrame10", width, height, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

// A copy of the demo with one thing broken.
std::string BrokenDemo(const TemporaryFolder& folder, const std::string& name, void (*breakIt)(const std::string& bundle))
{
    const std::string bundle = folder / name;
    std::filesystem::copy(ProgramRunner::DemoBundle(), bundle, std::filesystem::copy_options::recursive);
    breakIt(bundle);
    return bundle;
}

TEST(ShellProgram, BundlesFoundGivenAndBroken)
{
    TemporaryFolder folder;
    const std::string noData = folder / "no-data";
    std::filesystem::create_directories(noData);
    const std::string noMetadata =
        BrokenDemo(folder, "no-metadata", [](const std::string& bundle) { std::filesystem::remove_all(bundle + "/Data/Managed"); });
    const std::string corrupt = BrokenDemo(folder, "corrupt", [](const std::string& bundle) {
        std::fstream archive(bundle + "/Data/data.ondrel3d", std::ios::in | std::ios::out | std::ios::binary);
        archive.seekp(64);
        archive.write("garbage!", 8);
    });
    // The program alone in a folder: no bundle of its own and no demo beside it.
    std::filesystem::create_directories(folder / "alone/bin");
    std::filesystem::copy_file(Shell(), folder / "alone/bin/brelloq");

    const struct
    {
        std::string name;
        std::vector<std::string> arguments; // the program first
        std::string workingFolder;
        int status;
        std::string line; // a whole line of the output that must be there
    } rows[] = {
        // Without --bundle: the demo the build writes beside the program's folder.
        {"no bundle", {Shell(), "--frames", "3"}, folder.path, 0, "-> applicationWillTerminate()"},
        {"relative bundle", {Shell(), "--bundle", "Demo", "--frames", "3"}, TestSupport::BuildPath(""), 0, "-> applicationWillTerminate()"},
        {"missing bundle", {Shell(), "--bundle", folder / "nothing"}, "", 2, "brelloq: the bundle folder \"" + folder / "nothing" + "\" does not exist"},
        {"no data", {Shell(), "--bundle", noData}, "", 1, "brelloq: the bundle folder \"" + noData + "\" holds no Data folder"},
        {"no demo", {folder / "alone/bin/brelloq", "--frames", "3"}, "", 1,
            "brelloq: no bundle to run: " + folder / "alone/bin" + " holds no Data folder and the built demo " + folder / "alone/Demo" +
                " is missing (./run.sh or the build writes it; --bundle DIR runs another)"},
        {"no metadata", {Shell(), "--bundle", noMetadata, "--frames", "3"}, "", 1,
            "The managed runtime cannot start: The metadata file '" + noMetadata + "/Data/Managed/Metadata/global-metadata.dat' is missing"},
        {"corrupt data", {Shell(), "--bundle", corrupt, "--frames", "3"}, "", 1, "   engine intialization failed"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ProgramRunner::Options options;
        options.workingFolder = row.workingFolder;
        const ProgramRunner::Result run = ProgramRunner::Run(row.arguments, options);
        EXPECT_EQ(run.status, row.status) << run.out << run.err;
        const std::string output = run.out + run.err;
        EXPECT_EQ(CountLines(output, row.line), 1) << output;
        EXPECT_EQ(output.find("Failed to load PlayerSettings"), std::string::npos) << "the data is fine or missing, never misread";
    }
}

// Every line once: the shell's log goes to the output, its relay to the system log not again.
// Frame 10 of the dump is the demo's golden frame.
TEST(ShellProgram, TheDemoIsDrawnDumpedAndLoggedOnce)
{
    TemporaryFolder folder;
    const ProgramRunner::Result run =
        ProgramRunner::Run({Shell(), "--bundle", ProgramRunner::DemoBundle(), "--frames", "12", "--frame-dump", "10", folder / "frames"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string output = run.out + run.err;
    EXPECT_EQ(CountLines(output, "Initialize engine version: 2026.1.0f1"), 1) << output;
    int driverReports = 0;
    for (std::istringstream lines(output); !lines.eof();)
    {
        std::string line;
        std::getline(lines, line);
        driverReports += line.rfind("Renderer: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(line.rfind(" GL_", 0), std::string::npos) << "the extension list is not logged";
    }
    EXPECT_EQ(driverReports, 1);
    ExpectDemoFrame10(folder / "frames/frame-000010.png");
}

// The shell draws the demo's spray through its particle renderer once the spray's keeper plays it
// (update 20): its white sparks are the only near-white pixels of the frames (every channel 240 or
// more), none at frame 10 and over a hundred at frame 20, where the burst has just left its ring.
// The shell's frames follow its own clock, so where the sparks lie later changes from run to run
// (and with the machine's load); the driver's test holds their picture at frame 120.
TEST(ShellProgram, TheDemoSparksAreDrawnOnceTheSprayPlays)
{
    TemporaryFolder folder;
    const ProgramRunner::Result run = ProgramRunner::Run(
        {Shell(), "--headless", "--bundle", ProgramRunner::DemoBundle(), "--frames", "20", "--frame-dump", "10", folder / "frames"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto whitePixels = [&](const char* name) {
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(GoldenImage::ReadPNG(folder / (std::string("frames/") + name), width, height, pixels)) << name;
        size_t count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] >= 240 && pixels[i + 1] >= 240 && pixels[i + 2] >= 240 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(whitePixels("frame-000010.png"), 0u);
    EXPECT_GT(whitePixels("frame-000020.png"), 100u);
}

// Metal first in the build's list: on this machine (no Metal device) the entry fails with its
// reason, OpenGL ES is used and draws the demo.
TEST(ShellProgram, TheInterfaceListFallsBackFromMetalToOpenGLES)
{
    TemporaryFolder folder;
    std::ifstream demo(TestSupport::SourcePath("Tools/OndrelDataFolderWriter/Demo/demo.txt"));
    std::string description((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    const std::string apis = "set BuildSettings m_GraphicsAPIs ";
    const size_t at = description.find(apis);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, description.find('\n', at) - at, apis + "16 11 8");
    folder.Write("demo.txt", description);
    // The description names its pictures, sounds and texts beside it.
    for (const char* beside : {"Textures", "Sounds", "Texts"})
        std::filesystem::copy(TestSupport::SourcePath(std::string("Tools/OndrelDataFolderWriter/Demo/") + beside), folder / beside,
            std::filesystem::copy_options::recursive);
    ASSERT_TRUE(ProgramRunner::WriteBundle(folder / "demo.txt", folder / "bundle"));

    const ProgramRunner::Result run =
        ProgramRunner::Run({Shell(), "--bundle", folder / "bundle", "--frames", "10", "--frame-dump", "10", folder / "frames"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string output = run.out + run.err;
    EXPECT_EQ(CountLines(output, "Rendering with Metal is not possible: this machine has no Metal device"), 1) << output;
    EXPECT_TRUE(HasLineStartingWith(output, "OPENGL LOG: Creating OpenGL ES 3")) << output;
    ExpectDemoFrame10(folder / "frames/frame-000010.png");
}
} // namespace
