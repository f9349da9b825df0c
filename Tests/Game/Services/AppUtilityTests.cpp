// The script utilities and the application state: the severity table and the leveled logger's
// levels, base64 round trips (non-ASCII, null, malformed), the message sink, the resource
// reference that never keeps what it loaded, the report flag over two runs on one home, a pause
// without the report, and a second flush while a post is outstanding.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Game/App/LeveledLogger.h"
#include "Game/App/MessageSink.h"
#include "Game/App/ResourceRef.h"
#include "Game/App/StringUtil.h"
#include "Game/Scenes/SceneEntry.h"
#include "Tests/Game/Services/ServicesTestSupport.h"

namespace
{
using namespace Brelloq;
using ServicesTestSupport::ServicesTest;

// Checks the script utilities and the application state by what they leave behind: returned
// values, log entries counted by type or text, and the calls handed over by TakeCalls. A run
// begins when StartRun adds the application state to an object, so a flag that a test wants to
// force is set after that call. The base fixture puts the service statics back around a test, but
// the message sink's handler and the current scene entry lie outside that reset, so the tests that
// set them clear them too.
class AppUtilityTest : public ServicesTest
{
protected:
    // Makes a new App object and returns the managed side of the script added to it. Nothing here
    // removes an earlier state, so a test that plays a second run destroys the first one itself.
    mr::Ref<AppState> StartRun()
    {
        return mr::Ref<AppState>::FromObject(static_cast<mr::Object*>(harness.AddScript<AppState>(harness.NewGameObject("App"))->GetInstance()));
    }
};

TEST_F(AppUtilityTest, SeverityAndLeveledLogging)
{
    // Levels 2 and 3 share severity 2. From 4 upwards, and for a negative level, the answer is 3,
    // so input outside the table gets the highest severity.
    const int32_t levels[] = {0, 1, 2, 3, 4, 5, 6, -1, 2147483647};
    const int32_t severities[] = {0, 1, 2, 2, 3, 3, 3, 3, 3};
    for (size_t i = 0; i < std::size(levels); ++i)
        EXPECT_EQ(LeveledLogger::Severity(levels[i]), severities[i]) << levels[i];

    mr::Ref<LeveledLogger> logger = mr::New<LeveledLogger>();
    mr::Ref<mr::Object> a = u"Piece"_ms;
    mr::Ref<mr::Object> b = u"stuck"_ms;
    // Six calls give four entries, so two of these levels write no error. Level 2 is kept out
    // because it throws, which would end the loop.
    for (int32_t level : {0, 1, 3, 4, 5, 6})
        logger->Error(level, a, b);
    EXPECT_EQ(CountLogOfType(LogType_Error), 4);
    EXPECT_EQ(CountLog("Piece: stuck"), 4);
    // The failure line is reached only when Error returns normally. The exception carries the same
    // joined text that the other levels log.
    try
    {
        logger->Error(2, a, b);
        ADD_FAILURE() << "level 2 throws";
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        EXPECT_EQ(e.Get()->get_Message().ToUtf8(), "Piece: stuck");
    }
    // Drops the earlier errors, so that the counts below cover just these eight calls: two Warning
    // entries and one Log entry.
    harness.Log().Clear();
    for (int32_t level : {0, 3, 4, 5})
    {
        logger->Warning(level, a, b);
        logger->Info(level, a, b);
    }
    EXPECT_EQ(CountLogOfType(LogType_Warning), 2);
    EXPECT_EQ(CountLogOfType(LogType_Log), 1);
}

TEST_F(AppUtilityTest, Base64RoundTripsAndRefusesMalformedText)
{
    for (const char* text : {"", "plain", "Brücke über den Fluß", "港口 ✓", "مرحبا"})
    {
        mr::String original = mr::String::FromUtf8(text);
        EXPECT_EQ(StringUtil::FromBase64(StringUtil::ToBase64(original)).ToUtf8(), text);
    }
    EXPECT_EQ(StringUtil::ToBase64(nullptr).ToUtf8(), "");
    EXPECT_EQ(StringUtil::FromBase64(nullptr).ToUtf8(), "");
    EXPECT_TRUE(StringUtil::IsNullOrEmpty(nullptr));
    EXPECT_FALSE(StringUtil::IsNotEmpty(u""_ms));
    EXPECT_TRUE(StringUtil::IsNotEmpty(u"x"_ms));
    // One text with a character outside the alphabet, one whose length is not a multiple of four,
    // and one of padding alone.
    for (const char* malformed : {"not base64!", "abc", "===="})
    {
        try
        {
            StringUtil::FromBase64(mr::String::FromUtf8(malformed));
            ADD_FAILURE() << malformed;
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            EXPECT_TRUE(e.Is<System::FormatException>()) << malformed;
        }
    }
}

TEST_F(AppUtilityTest, TheSinkAndTheResourceReference)
{
    // The handler is class-wide, so it is cleared first; one left from before would receive the
    // message, and no error would be logged.
    MessageSink::SetHandler(nullptr);
    MessageSink::Post(u"lost"_ms);
    EXPECT_EQ(CountLog("MessageSink: a message was posted without a receiver"), 1);
    std::vector<std::string> heard;
    std::vector<std::string>* target = &heard;
    MessageSink::SetHandler(mr::New<System::Action<mr::String>>(mr::FromLambda([target](mr::String m) { target->push_back(m.ToUtf8()); })));
    MessageSink::Post(u"kept"_ms);
    // The handler holds a pointer to the local vector, so it has to go before the vector does. The
    // check below also shows that the message posted without a receiver was not stored for the
    // later one.
    MessageSink::SetHandler(nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"kept"});

    mr::Ref<ResourceRef> reference = mr::New<ResourceRef>();
    reference->path = u"Nowhere/Thing"_ms;
    EXPECT_FALSE(reference->Get());
    EXPECT_EQ(CountLog("ResourceRef: no resource at Nowhere/Thing"), 1);
    EXPECT_FLOAT_EQ(reference->weight, 1.0f);
    mr::Ref<GameConfig> held = LoadConfig();
    // A filled cached field is returned as it is, even though path still names nothing that can be
    // loaded.
    reference->cached = mr::Ref<OndrelEngine::Object>(held);
    EXPECT_EQ(reference->Get().ObjectStart(), held.ObjectStart());
}

TEST_F(AppUtilityTest, OnlyTheFirstRunOnAHomeReports)
{
    mr::Ref<AppState> first = StartRun();
    EXPECT_TRUE(AppState::ReportThisRun());
    // The first state goes before the restart, so that two of them never live side by side.
    OndrelEngine::Object::DestroyImmediate(first->get_gameObject());
    Restart();
    // A new process would begin with fresh statics, so they are put back by hand; what the first
    // run left in the home is all that carries over.
    ServicesTestSupport::ResetServiceStatics();
    StartRun();
    EXPECT_FALSE(AppState::ReportThisRun());
}

TEST_F(AppUtilityTest, APauseWithoutTheReportStillEndsPlay)
{
    mr::Ref<AppState> state = StartRun();
    // Set after StartRun, because starting on a fresh home turns the report on.
    AppState::SetReportThisRun(false);
    mr::Ref<SceneEntry> level = mr::New<SceneEntry>();
    level->id = u"01.0.Level1"_ms;
    SceneEntry::set_Current(level);
    AppServiceRoot::get_Settings()->sender->pending->Add(u"batch"_ms);
    int ended = 0;
    int* count = &ended;
    state->add_PlayEnded(mr::New<System::Action<>>(mr::FromLambda([count] { ++*count; })));
    // Throws away what the start recorded, so that the counts below belong to the pause and the
    // explicit EndPlay.
    TakeCalls();
    // The pause ends play by itself and EndPlay ends it again, hence two Leave events and two
    // PlayEnded calls. The sender is still busy with the first post, so there is one post and not
    // two.
    state->OnApplicationPause(true);
    state->EndPlay();
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Design Level:Leave:Level01.0.Level1"), 2) << "the level's end";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "WebReportSender.Post 1"), 1) << "the second flush waits for the first post";
    for (const std::string& call : calls)
        EXPECT_EQ(call.rfind("Design App:", 0), std::string::npos) << call;
    EXPECT_EQ(ended, 2);
    SceneEntry::set_Current(nullptr);

    // With the report: the play time and the scene.
    AppState::SetReportThisRun(true);
    // Marks the earlier post as over by hand, so that it does not hold back this flush.
    AppServiceRoot::get_Settings()->sender->isSending = false;
    state->EndPlay();
    int designs = 0;
    for (const std::string& call : TakeCalls())
        designs += call.rfind("Design App:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(designs, 2);
}
} // namespace
