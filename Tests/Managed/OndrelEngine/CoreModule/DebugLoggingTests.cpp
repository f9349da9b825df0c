// Debug's log chain through the script harness: filters, the entries' modes and contexts, the
// console writer, and the stack-trace text of the logging entry points.
#include <thread>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/OndrelLogWriter.h"
#include "Platform/ManagedRuntime/Corlib/Console.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Managed/OndrelEngine/CoreModule/StackTraceUtility.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"

namespace
{
using OndrelEngine::Debug;
using ScriptLogType = OndrelEngine::LogType;
using namespace ObjectModelTestSupport;

// The logger comes from a static getter, so its switch and filter outlast a test. TearDown puts
// both back to logging everything, or a test that ends with logging off would silence the ones
// after it.
class DebugLoggingTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        mr::Ref<OndrelEngine::Logger> logger = Debug::get_logger();
        logger->set_logEnabled(true);
        logger->set_filterLogType(ScriptLogType::Log);
        ObjectModelTest::TearDown();
    }

    // The script entries (mode bit 0x4000 or managed exceptions) logged since the last call.
    std::vector<ScriptingTestHarness::LogEntryCapture::Entry> TakeScriptEntries()
    {
        // Copies the matching entries and then clears the whole log, so entries without either bit
        // are dropped too and two calls in a row do not return the same entry twice.
        std::vector<ScriptingTestHarness::LogEntryCapture::Entry> entries;
        for (const auto& entry : harness.Log().Entries())
            if ((entry.mode & 0x4000) != 0 || (entry.mode & 0x20000) != 0)
                entries.push_back(entry);
        harness.Log().Clear();
        return entries;
    }
};

TEST_F(DebugLoggingTest, FiltersDecideWhichKindsAppear)
{
    struct Case
    {
        bool enabled;
        ScriptLogType filter;
        const char* expected; // of Log, LogWarning, LogError, LogException in order
    } cases[] = {
        {true, ScriptLogType::Log, "LWEX"},
        {true, ScriptLogType::Warning, "WEX"},
        {true, ScriptLogType::Exception, "X"},
        {false, ScriptLogType::Log, ""},
    };
    for (const Case& c : cases)
    {
        mr::Ref<OndrelEngine::Logger> logger = Debug::get_logger();
        logger->set_logEnabled(c.enabled);
        logger->set_filterLogType(c.filter);
        // Leaves only what the four calls below add.
        harness.Log().Clear();
        Debug::Log(mr::String::FromUtf8("L"));
        Debug::LogWarning(mr::String::FromUtf8("W"));
        Debug::LogError(mr::String::FromUtf8("E"));
        // The message ends in X because the loop below identifies an entry by the last character
        // of its text, whatever an exception's entry puts in front of its message.
        Debug::LogException(mr::New<System::InvalidOperationException>(mr::String::FromUtf8("X")));
        std::string seen;
        // Joins the last characters in logging order, so the string shows both which kinds passed
        // and their order. It relies on every entry having a non-empty message.
        for (const auto& entry : TakeScriptEntries())
            seen += entry.message.substr(entry.message.size() - 1);
        EXPECT_EQ(seen, c.expected) << "filter " << static_cast<int>(c.filter) << " enabled " << c.enabled;
    }
}

TEST_F(DebugLoggingTest, AllowedTypesFollowTheFilter)
{
    mr::Ref<OndrelEngine::Logger> logger = Debug::get_logger();
    EXPECT_TRUE(logger->get_logEnabled());
    EXPECT_EQ(logger->get_filterLogType(), ScriptLogType::Log);
    // A type passes if its number is not above the filter's, but exceptions (4) pass every filter,
    // and a filter of 4 lets nothing else through. So filter 2 gives 11101, refusing only type 3,
    // and filter 4 gives 00001 although 0 to 3 are smaller.
    const char* expected[] = {"11111", "11101", "00001"}; // types 0..4 under filters 3, 2, 4
    const ScriptLogType filters[] = {ScriptLogType::Log, ScriptLogType::Warning, ScriptLogType::Exception};
    for (int f = 0; f < 3; ++f)
    {
        logger->set_filterLogType(filters[f]);
        std::string allowed;
        for (int type = 0; type <= 4; ++type)
            allowed += logger->IsLogTypeAllowed(static_cast<ScriptLogType>(type)) ? '1' : '0';
        EXPECT_EQ(allowed, expected[f]) << f;
    }
    // The switch comes before the filter: even an exception, which every filter lets through, is
    // refused once logging is off.
    logger->set_logEnabled(false);
    EXPECT_FALSE(logger->IsLogTypeAllowed(ScriptLogType::Exception));
}

TEST_F(DebugLoggingTest, FilteredMessagesAreNeverTurnedIntoText)
{
    // The counter is static and keeps its value between tests, so it starts from zero here.
    ObjectModelFixture::CountingText::s_ToStringCalls = 0;
    mr::Ref<mr::Object> message = mr::New<ObjectModelFixture::CountingText>();
    Debug::get_logger()->set_filterLogType(ScriptLogType::Warning);
    Debug::Log(message);
    // The filter is asked before the message is converted, so a refused Log costs no ToString
    // call. The accepted warning below converts exactly once.
    EXPECT_EQ(ObjectModelFixture::CountingText::s_ToStringCalls, 0);
    EXPECT_TRUE(TakeScriptEntries().empty());
    Debug::LogWarning(message);
    EXPECT_EQ(ObjectModelFixture::CountingText::s_ToStringCalls, 1);
    const auto entries = TakeScriptEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "counted text");
}

TEST_F(DebugLoggingTest, EntriesCarryTheModeFileAndLineOfTheirLevel)
{
    // One mode per level in the array below. All of them contain 0x4000, which is what lets
    // TakeScriptEntries find them. The levels 5 and -1 lie outside the enumeration and get the
    // mode of level 1.
    const int32_t modes[] = {0x4100, 0x204000, 0x4200, 0x4400, 0x24000, 0x204000, 0x204000};
    const int32_t levels[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i)
    {
        // Goes straight to the handler beneath the logger, so neither the filter nor the logger's
        // formatting takes part.
        OndrelEngine::DebugLogHandler::Internal_Log(static_cast<ScriptLogType>(levels[i]), mr::String::FromUtf8("level"), nullptr);
        const auto entries = TakeScriptEntries();
        ASSERT_EQ(entries.size(), 1u) << levels[i];
        EXPECT_EQ(entries[0].mode, modes[i]) << levels[i];
        // File and line are fixed for this entry point and do not depend on the level or on the
        // calling test.
        EXPECT_EQ(entries[0].file, "DebugBindings.gen");
        EXPECT_EQ(entries[0].line, 51);
    }
    // Null texts: the logger's own text for a null message, an empty message for a null string.
    Debug::Log(nullptr);
    OndrelEngine::DebugLogHandler::Internal_Log(ScriptLogType::Log, nullptr, nullptr);
    const auto entries = TakeScriptEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Null");
    EXPECT_EQ(entries[1].message, "");
}

TEST_F(DebugLoggingTest, ContextIsNamedOnlyOnTheMainThreadWhileAlive)
{
    GameObject& target = harness.NewGameObject("Context");
    mr::Ref<OndrelEngine::Object> context = Wrap<OndrelEngine::Object>(target);
    Debug::Log(mr::String::FromUtf8("main"), context);
    Debug::LogException(mr::New<System::InvalidOperationException>(mr::String::FromUtf8("thrown")), context);

    // A managed call needs the thread attached to the domain first and detached before the thread
    // ends.
    std::thread worker([&] {
        Scripting::AttachCurrentThread(Scripting::GetRootDomain());
        Debug::Log(mr::String::FromUtf8("worker"), context);
        Scripting::DetachCurrentThread();
    });
    // Joined before the target is destroyed. The object is therefore still alive during the
    // worker's call, and the zero instance ID in its entry can come only from the thread.
    worker.join();
    // The managed wrapper outlives the engine object. The next call passes a reference that is not
    // null but has no live object behind it, and its text must still be logged.
    harness.Destroy(target);
    Debug::Log(mr::String::FromUtf8("destroyed"), context);

    const auto entries = TakeScriptEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[0].instanceID, 0);
    // Both main-thread entries name the same object, whichever of the two logging paths they took.
    EXPECT_EQ(entries[1].instanceID, entries[0].instanceID);
    // Searched for rather than compared, as the entry of an exception may hold more than its
    // message.
    EXPECT_NE(entries[1].message.find("thrown"), std::string::npos);
    EXPECT_EQ(entries[2].message, "worker");
    EXPECT_EQ(entries[2].instanceID, 0);
    EXPECT_EQ(entries[3].message, "destroyed");
    EXPECT_EQ(entries[3].instanceID, 0);
}

TEST_F(DebugLoggingTest, LinesAndRaysAreAcceptedAndDrawNothing)
{
    const OndrelEngine::Vector3 start(1.0f, 2.0f, 3.0f);
    const OndrelEngine::Vector3 direction(0.0f, 1.0f, 0.0f);
    const OndrelEngine::Color red(1.0f, 0.0f, 0.0f, 1.0f);
    harness.Log().Clear();
    Debug::DrawLine(start, direction, red);
    Debug::DrawLine(start, direction, red, 2.0f, false);
    Debug::DrawRay(start, direction, red);
    Debug::DrawRay(start, direction, red, 1.0f);
    Debug::DrawRay(start, direction, red, 1.0f, false);
    // Looks at the whole log, not just the script entries, so an engine warning about one of these
    // calls would fail the test too.
    EXPECT_TRUE(harness.Log().Entries().empty());
}

TEST_F(DebugLoggingTest, FormatsUseTheClassLibraryRules)
{
    // Two arguments, so the index {2} in the last check is the first one out of range.
    mr::Array<mr::Ref<mr::Object>> args = mr::Array<mr::Ref<mr::Object>>::New(2);
    args[0] = mr::Ref<mr::Object>(mr::String::FromUtf8("a"));
    args[1] = mr::Ref<mr::Object>(mr::String::FromUtf8("b"));
    Debug::LogErrorFormat(nullptr, mr::String::FromUtf8("{1}-{0}"), args);
    // Doubled braces are the escape for literal ones, so {0}{{}} becomes a{}.
    Debug::LogWarningFormat(nullptr, mr::String::FromUtf8("{0}{{}}"), args);
    const auto entries = TakeScriptEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "b-a");
    EXPECT_EQ(entries[0].mode, 0x4100);
    EXPECT_EQ(entries[1].message, "a{}");
    // A bad format raises to the caller instead of being logged as text.
    EXPECT_EQ(ThrownClass([&] { Debug::LogErrorFormat(nullptr, mr::String::FromUtf8("{2}"), args); }), "FormatException");
}
} // namespace

namespace
{
TEST_F(DebugLoggingTest, ConsoleOutputReachesTheEngineConsole)
{
    // The script manager's load installed the writer.
    mr::Ref<System::IO::TextWriter> out = System::Console::get_Out();
    // The cast gives null for any other writer, so this proves the type of the installed writer
    // before its output is examined.
    ASSERT_NE(mr::As<OndrelEngine::OndrelLogWriter>(mr::Ref<mr::Object>(out)).ObjectStart(), nullptr);
    ConsoleCapture capture;
    System::Console::WriteLine(mr::String::FromUtf8("to the console"));
    System::Console::Write(u'!');
    // A null string must be accepted by the writer without an exception.
    OndrelEngine::OndrelLogWriter::WriteStringToOndrelLog(nullptr);
    // One search covers both calls: WriteLine ends its text with a line feed and the single
    // character follows it directly, so neither order nor line ending may change.
    EXPECT_NE(capture.console.find("to the console\n!"), std::string::npos) << capture.console;
    EXPECT_EQ(out->get_Encoding()->get_WebName().ToUtf8(), "utf-8");
}
} // namespace
