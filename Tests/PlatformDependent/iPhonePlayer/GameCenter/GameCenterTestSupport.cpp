/*
 * Builds and takes down the surroundings that each Game Center test runs in, and gives the tests
 * their ways to drive them. SetUp installs a platform as the process-wide one and points its host
 * hooks at free functions, which reach the test's state through a global pointer and a static
 * list. A test then picks its service with UseLocal or UseAbsent, makes platform calls, and reads
 * back the recorded callbacks with Calls or Settle. Since recorded calls, focus entries and the
 * queue outlive a single test, both ends of a test reset them.
 */
#include "Tests/PlatformDependent/iPhonePlayer/GameCenter/GameCenterTestSupport.h"

#include "Platform/GameKit/LocalGameKitState.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Tests/Support/Managed/GameCenterFixture/GameCenterFixture.h"
#include "Tests/Support/PngBytes.h"

namespace
{
// Does not own the controller: the fixture's `root` does. It is set in SetUp and cleared in
// TearDown before `root` is released, so TestRoot never returns a dead object.
UIViewController* g_Root = nullptr;

UIViewController* TestRoot()
{
    return g_Root;
}

void RecordFocus(bool focused)
{
    GameCenterTest::Focus().push_back(focused ? "focus" : "no focus");
}
} // namespace

// A function-local static, because RecordFocus has no fixture to write to. It survives from test
// to test, so SetUp clears it.
std::vector<std::string>& GameCenterTest::Focus()
{
    static std::vector<std::string> focus;
    return focus;
}

void GameCenterTest::SetUp()
{
    // The engine's layer answers the recording stand-in, not the module.
    GameCenter::SetManagedAssemblyForTesting(GameCenterFixture::kModuleAssembly);
    harness = std::make_unique<ScriptHarness::Harness>(std::vector<std::string>{GameCenterFixture::kModuleAssembly, "GameCenterFixture.dll"});
    GetGameCenterCallbackQueue().Restart();
    platform = std::make_unique<GameCenterPlatform>();
    SetGameCenterPlatform(platform.get());
    root = MakeNSRef<UIViewController>();
    g_Root = root.Get();
    platform->Host().rootViewController = &TestRoot;
    platform->Host().applyApplicationFocus = &RecordFocus;
    Focus().clear();
    GameCenterFixture::ResetProbe();
    GameCenterFixture::TakeCalls();
    GameCenterFixture::TakeTextures();
    // Every test starts without a service, until it calls UseLocal.
    SetGameKitService(nullptr);
}

void GameCenterTest::TearDown()
{
    // The queue is shut down first, then the kit runs out its remaining work while the platform
    // still exists. Only after that are the service and the platform released.
    GetGameCenterCallbackQueue().Shutdown();
    if (kit)
        kit->WaitUntilIdle();
    SetGameKitService(nullptr);
    kit.reset();
    // The process-wide pointer is a plain one, so it is cleared before the platform is destroyed.
    SetGameCenterPlatform(nullptr);
    platform.reset();
    g_Root = nullptr;
    root.Reset();
    GameCenterFixture::ResetProbe();
    GameCenterFixture::TakeCalls();
    harness->DestroyAllObjects();
    harness.reset();
    // The next test's platform records its own domain.
    GetGameCenterCallbackQueue().Restart();
    GameCenter::SetManagedAssemblyForTesting(nullptr);
}

void GameCenterTest::UseLocal(const std::string& state, bool allowProblems)
{
    std::vector<std::string> problems;
    LocalGameKitState parsed = ReadLocalGameKitState(state.data(), state.size(), problems);
    if (!allowProblems)
    {
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list. The check does not stop the test.
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
    kit = LocalGameKit::FromState(std::move(parsed));
    SetGameKitService(kit);
}

void GameCenterTest::UseAbsent()
{
    kit.reset();
    SetGameKitService(nullptr);
}

void GameCenterTest::SignIn()
{
    platform->Authenticate();
    const std::vector<std::string> calls = Settle();
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(calls, std::vector<std::string>{"AuthenticateCallbackWrapper 1 null"});
}

void GameCenterTest::Pump()
{
    DispatchQueuedGameCenterCallback();
}

std::vector<std::string> GameCenterTest::Settle()
{
    GameCenterCallbackQueue& queue = GetGameCenterCallbackQueue();
    for (int frame = 0; frame < 1000; ++frame)
    {
        // The kit is waited for before the counts are read, since its work may still post answers.
        // The 1000 frames are an upper bound: when they run out, the loop ends and returns what
        // was recorded so far.
        if (kit)
            kit->WaitUntilIdle();
        if (queue.GetQueuedCount() == 0 && queue.GetPostedCount() == 0)
            break;
        Pump();
    }
    return Calls();
}

std::vector<std::string> GameCenterTest::Calls()
{
    // Taking empties the record, so each call is seen once.
    return GameCenterFixture::TakeCalls();
}

std::vector<std::string> GameCenterTest::TakeProblems()
{
    std::vector<std::string> problems;
    // The log itself is not cleared; m_LogSeen remembers how far it was read. After three entries
    // the next take starts at index 3.
    const std::vector<ScriptingTestHarness::LogEntryCapture::Entry> entries = harness->Log().Entries();
    for (size_t i = m_LogSeen; i < entries.size(); ++i)
        if (entries[i].type != LogType_Log)
            problems.push_back(entries[i].message);
    m_LogSeen = entries.size();
    return problems;
}

ScriptingObjectPtr GameCenterTest::Text(const char* text)
{
    return Scripting::NewString(text);
}

ScriptingArrayPtr GameCenterTest::Texts(const std::vector<std::string>& texts)
{
    // The elements are references, hence the pointer size. An empty list gives an empty array, not
    // null.
    ScriptingArrayPtr array = Scripting::NewArray(GetCommonScriptingClasses().string, sizeof(void*), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        Scripting::SetArrayElement(array, i, Scripting::NewString(texts[i].c_str()));
    return array;
}

std::string GameCenterPhoto(int width, int height)
{
    const std::vector<uint8_t> png = PngBytes::Gradient(width, height);
    return EncodeBase64(png.data(), png.size());
}

::testing::AssertionResult TextureHoldsGradient(int32_t instanceID, int width, int height)
{
    Texture2D* texture = PPtr<Texture2D>(instanceID);
    if (texture == nullptr)
        return ::testing::AssertionFailure() << "no texture " << instanceID;
    // Checked before reading, because the buffer below is sized from the expected width and
    // height.
    if (texture->GetDataWidth() != width || texture->GetDataHeight() != height)
        return ::testing::AssertionFailure() << "a " << texture->GetDataWidth() << "x" << texture->GetDataHeight() << " texture";
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!texture->GetPixels32(0, 0, width, height, 0, pixels.data()))
        return ::testing::AssertionFailure() << "its pixels cannot be read";
    // The texture's rows run bottom-up; the picture's top-down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t expected[4];
            // For a height of 3, texture row 0 is compared with picture row 2.
            PngBytes::GradientPixel(x, height - 1 - y, expected);
            const ColorRGBA32& got = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (got.r != expected[0] || got.g != expected[1] || got.b != expected[2] || got.a != expected[3])
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(got.r) << " " << int(got.g) << " " << int(got.b)
                                                     << " " << int(got.a);
        }
    return ::testing::AssertionSuccess();
}
