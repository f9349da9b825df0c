// The error log capture: marked errors through the engine's log callback (the handler the game
// installs), the report rules as one table (the marker alone, no second literal, other log types,
// the per-run allowance, quotes and line breaks, missing texts, stack traces, forwarding), the
// log-type levels, the watched object, and long texts in chunks.
#include <iterator>
#include <string>
#include <vector>

#include "Game/Analytics/EventQueue.h"
#include "Game/Config/GameConfig.h"
#include "Game/Localization/LocalizationManager.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Tests/Game/Services/ServicesTestSupport.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;

class ErrorCaptureTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        mr::Ref<AnalyticsConfig> config = Keep(OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>());
        config->buildName = u"b7"_ms;
        AppServiceRoot::set_Instance(config);
        reports = AppServiceRoot::get_Settings()->logForwarder;
        reports->enabled = true;
        reports->maxReports = 2;
    }
    // What reached the Message reporter: "<level> <text>" of each queued Message event, taken
    // off the queue.
    std::vector<std::string> Reports()
    {
        static constexpr const char* kLevels[] = {"Critical", "Error", "Warning", "Info", "Debug"};
        std::vector<std::string> found;
        for (mr::Ref<EventQueue::EventList> list : {EventQueue::S().sending, EventQueue::S().incoming})
        {
            for (int32_t i = 0; i < list->get_Count(); ++i)
            {
                QueuedEvent event = list->get_Item(i);
                if (event.kind != EventKind::Message)
                    continue;
                const std::string level = event.data->get_Item(EventKeys::Key(EventKeys::kSeverity))->ToString().ToUtf8();
                int32_t code = 0;
                while (code < 5 && level != kLevels[code])
                    ++code;
                mr::Ref<mr::Object> text = event.data->get_Item(EventKeys::Key(EventKeys::kMessage));
                found.push_back(std::to_string(code) + " " + (text ? text->ToString().ToUtf8() : std::string()));
            }
            list->Clear();
        }
        return found;
    }
    mr::Ref<ErrorReportSettings> reports;
};

TEST_F(ErrorCaptureTest, MarkedErrorsOfTheLogCallbackAreReportedWithTheirPlace)
{
    DebugTools::InstallLogHandler();
    LocalizationManager::ResetStatics();
    OndrelEngine::Application::CallLogCallback(u"[report]Bridge: stuck"_ms, u"at Bridge.Move"_ms, OndrelEngine::LogType::Error, true);
    OndrelEngine::Application::CallLogCallback(u"[report]Bridge: a warning"_ms, u""_ms, OndrelEngine::LogType::Warning, true);
    EXPECT_EQ(Reports(), std::vector<std::string>{"1 b7 | Error: [report]Bridge: stuck | en |  |  | "}) << "no stack trace asked for: the text alone";
    ASSERT_EQ(reports->reportCount, 1);
    ErrorReportSettings::S().captureAll = true;
    OndrelEngine::Application::CallLogCallback(u"[report]Tower: fell"_ms, u"at Tower"_ms, OndrelEngine::LogType::Error, true);
    ASSERT_EQ(reports->captured->get_Count(), 1);
    const std::string text = reports->captured->get_Item(0).ToUtf8();
    EXPECT_EQ(text.rfind("Error: [report]Tower: fell | en | ", 0), 0u) << text;
}

TEST_F(ErrorCaptureTest, TheReportRules)
{
    // A report is "<level> <prefix> | Error: <message> | <language> | <stored language> | <scene> |
    // <central text>", then " || " and the stack trace when asked for.
    const struct
    {
        const char* message;
        const char* stack;
        bool includeStack;
        int32_t logType;
        const char* begins; // null: no report
        const char* ends;
    } rows[] = {
        {"[report]", "", true, 0, nullptr, nullptr},          // the marker alone
        {"[report]no detail", "", true, 0, nullptr, nullptr}, // no second literal
        {"plain: error", "", true, 0, nullptr, nullptr},      // no marker
        {"[report]A: b", "s", false, 2, nullptr, nullptr},    // only errors are watched
        {"[report]Say \"hi\"\nnow: x", "line1\r\nline2", true, 0, "1 b7 | Error: [report]Say 'hi' now: x | en | ", " || line1  line2"},
        {"[report]A: b", nullptr, true, 0, "1 b7 | Error: [report]A: b | en | ", " || "},
        {"[report]A: c", "t", true, 0, nullptr, nullptr},     // over the allowance of 2
    };
    LocalizationManager::ResetStatics();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.message);
        reports->includeStack = row.includeStack;
        DebugTools::OnLogMessage(mr::String::FromUtf8(row.message), row.stack ? mr::String::FromUtf8(row.stack) : mr::String(),
            static_cast<OndrelEngine::LogType>(row.logType));
        const std::vector<std::string> made = Reports();
        ASSERT_EQ(made.size(), row.begins ? 1u : 0u);
        if (row.begins)
        {
            EXPECT_EQ(made[0].rfind(row.begins, 0), 0u) << made[0];
            EXPECT_TRUE(made[0].ends_with(row.ends)) << made[0];
        }
    }
    EXPECT_EQ(reports->reportCount, 2);

    // Record itself: missing texts are empty, a plain log is never reported, forwarding sends two
    // entries at level 3.
    reports->reportCount = 0;
    reports->includeStack = true;
    reports->forward = true;
    reports->Record(nullptr, nullptr, 2);
    // The forwarded entry names the user (the device id, taken on first request).
    const std::string user = AppServiceRoot::get_Settings()->identity->GetUserId().ToUtf8();
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(Reports(), (std::vector<std::string>{"2 b7 |  || ", "3 log: b7 | " + user, "3 b7 | "}));
    reports->Record(u"x"_ms, u"y"_ms, 3);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(reports->reportCount, 1);
}

TEST_F(ErrorCaptureTest, LevelsWatchedObjectsAndLongTexts)
{
    const int32_t types[] = {0, 1, 2, 3, 4, 5, -1};
    const int32_t levels[] = {1, 3, 2, 4, 0, 3, 3};
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(ErrorReportSettings::LogTypeToLevel(types[i]), levels[i]) << types[i];

    EXPECT_TRUE(DebugTools::IsWatched(67838));
    EXPECT_FALSE(DebugTools::IsWatched(67837));
    mr::Ref<GameConfig> other = LoadConfig();
    EXPECT_FALSE(DebugTools::LogIfWatched(u"seen"_ms, mr::Ref<OndrelEngine::Object>(other)));
    EXPECT_FALSE(DebugTools::LogIfWatched(u"seen"_ms, nullptr));
    EXPECT_EQ(CountLog("seen"), 0);

    std::string text;
    for (int i = 0; i < 450; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    harness.Log().Clear();
    DebugTools::LogLong(mr::String::FromUtf8(text.c_str()));
    ASSERT_EQ(harness.Log().Entries().size(), 3u);
    EXPECT_EQ(harness.Log().Entries()[0].message, "Long text of 450 characters");
    EXPECT_EQ(harness.Log().Entries()[1].message, "First: " + text.substr(0, 200));
    EXPECT_EQ(harness.Log().Entries()[2].message, "Last: " + text.substr(250, 200));
    harness.Log().Clear();
    DebugTools::LogLong(mr::String::FromUtf8(text.substr(0, 200).c_str()));
    ASSERT_EQ(harness.Log().Entries().size(), 1u);
    EXPECT_EQ(harness.Log().Entries()[0].message, text.substr(0, 200));
}
} // namespace
