// The feedback console end to end against the loopback server's analytics route: the service
// root starts the pipeline, a scene's manager object (manager and console) takes a touch on the
// corner button, then "Feedback", typed subject and message and "Send" through real GUI passes,
// and an engine error log in the same run is forwarded through the manager's log hook; the server
// records both as posted Message events, with the typed texts and the forwarded error.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Analytics/FeedbackConsole.h"
#include "Game/Analytics/WebReportSender.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/Folders/BundlePath.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Game/Analytics/AnalyticsBehaviourTestSupport.h"
#include "Tests/Game/Analytics/AnalyticsLoopbackSupport.h"
#include "Tests/Game/Services/ServicesTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace FeedbackLoopbackTests
{
using namespace AnalyticsBehaviourTestSupport;
using AnalyticsLoopbackSupport::Recorded;
using Brelloq::AnalyticsManager;
using Brelloq::FeedbackConsole;

struct FeedbackDevice
{
    std::string folder;
};
FeedbackDevice g_Device;

class FeedbackLoopbackTest : public AnalyticsTest
{
protected:
    TemporaryFolder folder;
    AnalyticsLoopbackSupport::LoopbackWeb web{harness};
    static inline mr::Ref<OE::GUISkin> s_Skin;
    RecordingGui gui;
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};
    Fake editor{"OndrelEngine.Application::get_isEditor()", +[]() { return false; }};
    Fake dataPath{"OndrelEngine.Application::get_persistentDataPath()", +[]() { return mr::String::FromUtf8(g_Device.folder.c_str()); }};
    Fake absoluteUrl{"OndrelEngine.Application::get_absoluteURL()", +[]() { return mr::String::Empty(); }};
    Fake reachability{"OndrelEngine.Application::get_internetReachability()", +[]() { return int32_t(2); }};
    Fake deviceId{"OndrelEngine.SystemInfo::get_deviceUniqueIdentifier()", +[]() { return u"DEVICE-0001"_ms; }};
    Fake model{"OndrelEngine.SystemInfo::get_deviceModel()", +[]() { return u"iPhone15,2"_ms; }};
    Fake system{"OndrelEngine.SystemInfo::get_operatingSystem()", +[]() { return u"iOS 17.1"_ms; }};
    Fake sceneName{"OndrelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", +[](int32_t) { return u"Hub"_ms; }};
    Fake width{"OndrelEngine.Screen::get_width", +[] { return int32_t(1080); }};
    Fake height{"OndrelEngine.Screen::get_height", +[] { return int32_t(1920); }};
    Fake defaultSkin{"OndrelEngine.GUIUtility::Internal_GetDefaultSkin", +[](int32_t) { return s_Skin; }};

    void SetUp() override
    {
        AnalyticsTest::SetUp();
        ServicesTestSupport::ResetServiceStatics();
        OE::Application::Handlers().s_LogCallbackHandler = nullptr;
        SetMainThreadID(); // the log hands the manager's hook only what this thread logs
        // The preferences of one simulated device (the start-up object's tracker keeps its counts there).
        const std::string root = folder.path;
        std::filesystem::create_directories(root + "/Bundle");
        std::ofstream(root + "/Bundle/Info.plist", std::ios::binary)
            << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.brelloq</string></dict></plist>";
        SetBundlePath((root + "/Bundle").c_str());
        PlatformSetUserLibraryFolder((root + "/Library").c_str());
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        g_Device.folder = root;
        s_Skin = MakeSkin();
        UseConfig();
        config->debugLog = false;
        config->buildName = u"b9"_ms;
        config->serviceAvailable = false;
        config->sendInterval = 0.5f;
        config->feedbackIcon = mr::New<OE::Texture2D>(4, 4);
        config->SetKeys(u"game-key"_ms, u"secret-key"_ms);
        web.Start();
        Brelloq::WebReportSender::SetDownloadOpener(nullptr); // the real web download
    }
    void TearDown() override
    {
        harness.DestroyAllObjects(); // the coroutines and their downloads go first
        web.Stop();
        OE::Application::Handlers().s_LogCallbackHandler = nullptr;
        s_Skin = nullptr;
        AnalyticsTest::TearDown();
        ServicesTestSupport::ResetServiceStatics();
        NSUserDefaults::ResetStandardUserDefaults();
        NSBundle::ResetMainBundle();
        PlatformSetUserLibraryFolder(nullptr);
        SetBundlePath(nullptr);
        g_Device = FeedbackDevice();
    }
    void Click(const std::string& caption)
    {
        g_Gui.click = caption;
        Send(GUIInputEvent::kLayout);
        g_Gui.click.clear();
    }
    // The "message" of each event the server recorded on the Message route, in order.
    static std::vector<std::string> PostedMessages(const std::vector<Recorded>& records)
    {
        std::vector<std::string> messages;
        for (const Recorded& record : records)
        {
            if (record.method != "POST" || record.path != "/analytics/v2/message/game-key")
                continue;
            rapidjson::Document body;
            body.Parse(record.body.c_str());
            EXPECT_TRUE(body.IsArray()) << record.body;
            if (!body.IsArray())
                continue;
            for (const rapidjson::Value& event : body.GetArray())
                if (event.IsObject() && event.HasMember("message") && event["message"].IsString())
                    messages.push_back(std::string(event["message"].GetString()) + " [" +
                                       (event.HasMember("severity") && event["severity"].IsString() ? event["severity"].GetString() : "?") + "]");
        }
        return messages;
    }
};

TEST_F(FeedbackLoopbackTest, TypedFeedbackAndAForwardedErrorArePostedAsMessageEvents)
{
    const HardwareTyping typing;
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    Brelloq::WebReportSender::SetServicePath(mr::String::FromUtf8(("127.0.0.1:" + std::to_string(server.Port()) + "/analytics").c_str()));
    Brelloq::AppServiceRoot::OnInstanceLoaded();
    ASSERT_TRUE(web.RunUntil([] { return Brelloq::EventQueue::S().loopStarted; })) << "the start-up batch was acknowledged";

    // The scene's analytics object: the manager with its console, the corner button shown.
    GameObject& go = harness.NewGameObject("Analytics");
    mr::Ref<AnalyticsManager> manager = GameTestSupport::Wrap<AnalyticsManager>(*harness.AddScript<AnalyticsManager>(go));
    harness.AddScript<FeedbackConsole>(go)->SetUseGUILayout(false); // one pass an event
    manager->consoleButton = true;
    manager->sendStartupMessages = false;
    manager->logStackTraces = false;
    manager->logContextMessages = false; // the error alone, without the device's context lines
    harness.Step(1.0f / 60.0f);
    mr::Ref<FeedbackConsole> console = manager->GetComponent<FeedbackConsole>();
    ASSERT_TRUE(console);

    Click("image"); // the corner button
    Click("Feedback");
    Send(GUIInputEvent::kLayout); // the form's first pass: the subject field takes the keyboard
    Type(u"Lantern too dim");
    Send(GUIInputEvent::kMouseDown, 20.0f, 130.0f); // into the message area
    Type(u"The rope bridge never lights up.");
    Click("Send");
    EXPECT_EQ(console->page, FeedbackConsole::kClosed);

    OE::Debug::LogError(u"Bridge rope missing"_ms);

    const int32_t delivered = config->deliveredMessage;
    ASSERT_TRUE(web.RunUntil([&] {
        Brelloq::EventQueue::Statics& queue = Brelloq::EventQueue::S();
        return !queue.inFlight && queue.sending->get_Count() == 0 && queue.incoming->get_Count() == 0 && config->deliveredMessage > delivered;
    })) << "the Message events were delivered";
    const std::vector<std::string> messages = PostedMessages(web.Records(server));
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Feedback: Lantern too dim | The rope bridge never lights up. [Info]"), 1)
        << ::testing::PrintToString(messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "b9 | Bridge rope missing [Error]"), 1) << ::testing::PrintToString(messages);
}
} // namespace FeedbackLoopbackTests
