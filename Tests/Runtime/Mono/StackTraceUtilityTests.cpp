/*
 * Checks how stack traces are turned into text, from three sources: recorded shadow frames,
 * managed exceptions and raw trace strings. Expected results are compared as UTF-8 text, mostly as
 * exact strings, so spacing and the newline after each frame count. The project folder is static
 * state shared by the tests, so tests that need a particular one set it through a scope object
 * that puts the old value back. Each test first makes sure the runtime is up, because the managed
 * strings, objects and class lookups that follow rely on it.
 */
#include "Managed/OndrelEngine/CoreModule/StackTraceUtility.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Tests/Support/Managed/BridgeFixture/BridgeFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

using OndrelEngine::StackTraceUtility;

namespace
{
// A null pointer becomes a default-constructed managed string rather than an empty one, so the
// table can cover both.
std::string Postprocess(const char* text, bool strip = true)
{
    return StackTraceUtility::PostprocessStacktrace(text != nullptr ? mr::String::FromUtf8(text) : mr::String(), strip).ToUtf8();
}

// Swaps the shared project folder for the lifetime of the object. The old value is copied in the
// initializer list, before the constructor body overwrites it, and the destructor restores it even
// when a failed ASSERT returns early.
class ProjectFolderScope
{
public:
    explicit ProjectFolderScope(const char* folder) : m_Saved(StackTraceUtility::S().projectFolder)
    {
        StackTraceUtility::SetProjectFolder(mr::String::FromUtf8(folder));
    }
    ~ProjectFolderScope() { StackTraceUtility::SetProjectFolder(m_Saved); }

private:
    mr::String m_Saved;
};
} // namespace

TEST(StackTraceUtility, FramesWithParametersLocationsAndLoggingEntryPoints)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ProjectFolderScope project("C:\\Project\\");
    // Backslashes are turned into forward slashes when the folder is set; the frame paths below
    // use forward slashes, so the prefix can match.
    EXPECT_EQ(StackTraceUtility::S().projectFolder.ToUtf8(), "C:/Project/");

    mr::ManagedClass* calls = mr::ClassOf<BridgeFixture::Calls>();
    mr::ManagedClass* inner = mr::ClassOf<BridgeFixture::Outer::Inner>();
    // Class and method records built by hand; the frames hold pointers to them, so they must
    // outlive the extraction call.
    mr::ManagedClass debug;
    debug.m_Name = "Debug";
    debug.m_Namespace = "OndrelEngine";
    debug.m_FullName = "OndrelEngine.Debug";
    mr::MethodInfo log;
    log.m_Name = "Log";
    log.m_Declaring = &debug;
    mr::MethodInfo ctor;
    ctor.m_Name = ".ctor";
    ctor.m_Declaring = inner;
    const std::vector<mr::ShadowFrameRecord> frames = {
        {calls->FindMethod("Sum"), nullptr, 0, nullptr},                       // no file: no location
        {calls->FindMethod("Describe"), "C:/Project/Assets/Calls.cs", 40, nullptr}, // under the project folder
        {&log, "Engine/Debug.cs", 7, nullptr},                                 // a logging entry point
        {nullptr, "Binding.cpp", 3, "OndrelEngine.Debug::Internal_Log"},       // no method: skipped
        {&ctor, "Other/Inner.cs", 1, nullptr},
    };
    // "C:/Project/Assets/Calls.cs" loses the folder prefix, while "Other/Inner.cs" lies outside it
    // and stays whole. Nested types are joined with a slash.
    EXPECT_EQ(StackTraceUtility::ExtractFormattedStackTrace(frames),
        "BridgeFixture.Calls:Sum(Int32, Int32)\n"
        "BridgeFixture.Calls:Describe(Boolean, Int32, Single, Double, String, Object, Int32, Int32[]) (at Assets/Calls.cs:40)\n"
        "OndrelEngine.Debug:Log()\n"
        "BridgeFixture.Outer/Inner:.ctor() (at Other/Inner.cs:1)\n");
}

TEST(StackTraceUtility, ExceptionChainsAndBadArguments)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    mr::Ref<System::Exception> inner(mr::New<System::ArgumentException>(u"inner"_ms));
    mr::Ref<System::Exception> outer(mr::New<System::InvalidOperationException>(u"outer"_ms, inner));
    mr::String message, trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    // The innermost exception supplies the message; the outer one appears only as a rethrow line
    // in the trace.
    EXPECT_EQ(message.ToUtf8(), "System.ArgumentException: inner");
    EXPECT_NE(trace.ToUtf8().find("Rethrow as System.InvalidOperationException: outer\n"), std::string::npos);

    // A message of only spaces counts as none, so the type name stands alone without a colon.
    mr::Ref<System::Exception> blank(mr::New<System::InvalidOperationException>(u"  "_ms));
    StackTraceUtility::ExtractStringFromExceptionInternal(blank, message, trace);
    EXPECT_EQ(message.ToUtf8(), "System.InvalidOperationException");

    // A null reference and an object that is not an exception must both raise the managed
    // ArgumentException. The C++ catch sees only the wrapper, so the managed type is checked
    // separately.
    for (mr::Ref<mr::Object> bad : {mr::Ref<mr::Object>(), mr::Ref<mr::Object>(mr::New<BridgeFixture::Outer>())})
    {
        try
        {
            StackTraceUtility::ExtractStringFromExceptionInternal(bad, message, trace);
            ADD_FAILURE() << "no exception";
        }
        catch (const mr::MirrakExceptionWrapper& e)
        {
            EXPECT_TRUE(e.Is<System::ArgumentException>());
        }
    }
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(u"System.String:Concat()"_ms));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(u"Game.Player:Update()"_ms));
    EXPECT_THROW(StackTraceUtility::IsSystemStacktraceType(mr::New<BridgeFixture::Outer>()), mr::MirrakExceptionWrapper);
}

TEST(StackTraceUtility, PostprocessingTable)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ProjectFolderScope project("/proj/");
    // With strip on, "at Game.Player:Update() [0x00012] in: /proj/Assets/Player.cs:10" loses its
    // "at " and offset, and the path becomes "(at Assets/Player.cs:10)". A leading System frame is
    // dropped, yet a second one stays without its location. The EditorRendering frame ends the
    // trace, so Game.C:D() after it is lost.
    const struct
    {
        const char* input;
        bool strip;
        const char* expected;
    } cases[] = {
        {nullptr, true, ""},
        {"\n\n  \n", true, ""},
        {"at Game.Player:Update() [0x00012] in: /proj/Assets/Player.cs:10", true, "Game.Player:Update() (at Assets/Player.cs:10)\n"},
        {"Game.Player:Jump() in: <filename unknown>:0", true, "Game.Player:Jump() (at :0)\n"},
        {"Game.A:B()\n(native frame) x\nGame.C:D() (runtime invoke)\n[Assets/x.cs line 4]", true, "Game.A:B()\n"},
        {"[Assets/x.cs line 4]", false, "[Assets/x.cs line 4]\n"},
        {"System.A:B() (at a.cs:1)\nSystem.C:D() (at c.cs:2)\nGame.E:F()", true, "System.C:D()\nGame.E:F()\n"},
        {"Game.A:B()\nOndrelEditor.EditorRendering:Draw()\nGame.C:D()", true, "Game.A:B()\n"},
        {"D:\\work\\x", false, "D:/work/x\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Postprocess(c.input, c.strip), c.expected) << (c.input ? c.input : "(null)");
}

TEST(StackTraceUtility, TheFiveLoggingEntryPointsCarryNoLocation)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    mr::ManagedClass writer;
    writer.m_Name = "OndrelLogWriter";
    writer.m_Namespace = "OndrelEngine";
    writer.m_FullName = "OndrelEngine.OndrelLogWriter";
    mr::MethodInfo write;
    write.m_Name = "Write";
    write.m_Declaring = &writer;
    // Two methods of one class show that the rule depends on the method too: print loses its
    // location, StopAllCoroutines keeps it.
    mr::ManagedClass* behaviour = mr::ClassOf<OndrelEngine::MonoBehaviour>();
    const struct
    {
        const mr::MethodInfo* method;
        const char* expected;
    } cases[] = {
        {mr::ClassOf<OndrelEngine::Debug>()->FindMethod("LogWarning"), "OndrelEngine.Debug:LogWarning(Object)\n"},
        {mr::ClassOf<OndrelEngine::Logger>()->FindMethod("LogFormat"), "OndrelEngine.Logger:LogFormat(LogType, Object, String, Object[])\n"},
        {mr::ClassOf<OndrelEngine::DebugLogHandler>()->FindMethod("Internal_Log"), "OndrelEngine.DebugLogHandler:Internal_Log(LogType, String, Object)\n"},
        {&write, "OndrelEngine.OndrelLogWriter:Write()\n"},
        {behaviour->FindMethod("print"), "OndrelEngine.MonoBehaviour:print(Object)\n"},
        {behaviour->FindMethod("StopAllCoroutines"), "OndrelEngine.MonoBehaviour:StopAllCoroutines() (at Game/Script.cs:12)\n"},
    };
    for (const auto& c : cases)
    {
        // A failed lookup stops the test here, since a frame without a method would be skipped and
        // give a misleading mismatch.
        ASSERT_NE(c.method, nullptr) << c.expected;
        // Every case gets the same file and line, so only the method can decide whether a location
        // is printed.
        const std::vector<mr::ShadowFrameRecord> frames = {{c.method, "Game/Script.cs", 12, nullptr}};
        EXPECT_EQ(StackTraceUtility::ExtractFormattedStackTrace(frames), c.expected);
    }
}
