// Judges arbitrary service answers: an error text, a status line and a body, split from the input
// at the first two zero bytes. The acceptance rule and the send routine's answer rules must report
// the group exactly once (delivered, failed or refused), never crash or throw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Analytics/WebReportSender.h"
#include "Tests/Support/Managed/GameFixture/AnalyticsFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Gives null for each resource load, so an input's outcome never depends on resource files.
mr::Ref<OndrelEngine::Object> NoResource(mr::String, mr::Ref<System::Type>)
{
    return nullptr;
}
// At file scope because the two capture-free lambdas below both count into it.
int s_Reports = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World =
        new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll", "GameFixture.dll"});
    static ScriptingTestHarness::FakeInternalCall* s_Load = new ScriptingTestHarness::FakeInternalCall("OndrelEngine.Resources::Load", &NoResource);
    (void)s_World;
    (void)s_Load;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // "ab\0cd\0ef" has first = 2 and second = 5: error "ab", status line "cd", body "ef". Without
    // a zero byte the whole input is the error; further zero bytes stay in the body.
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string error = input.substr(0, first);
    const std::string line = first == std::string::npos ? std::string() : input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::string body = second == std::string::npos ? std::string() : input.substr(second + 1);

    mr::Ref<GameFixture::ScriptedWebDownload> download = mr::New<GameFixture::ScriptedWebDownload>();
    download->done = true;
    download->error = mr::String::FromUtf8(error.data(), error.size());
    download->text = mr::String::FromUtf8(body.data(), body.size());
    // Without a zero byte the download has no header map at all, which differs from "ab\0", whose
    // map holds an empty STATUS.
    if (first != std::string::npos)
    {
        download->headers = mr::New<Brelloq::WebReportSender::HeaderMap>();
        download->headers->set_Item(u"STATUS"_ms, mr::String::FromUtf8(line.data(), line.size()));
    }
    // The verdict is dropped: here only a crash or an escaping exception counts.
    Brelloq::WebReportSender::IsAccepted(download);

    // The count outlives a call, so each input must start again from zero.
    s_Reports = 0;
    // The flag is ignored, so the group counts as reported whichever value it carries.
    mr::Ref<Brelloq::EventQueue::Delivered> delivered =
        mr::New<Brelloq::EventQueue::Delivered>(mr::FromLambda([](mr::Ref<Brelloq::EventQueue::EventList>, bool) { ++s_Reports; }));
    mr::Ref<Brelloq::EventQueue::Failed> failed = mr::New<Brelloq::EventQueue::Failed>(mr::FromLambda([](mr::Ref<Brelloq::EventQueue::EventList>) { ++s_Reports; }));
    mr::Ref<Brelloq::EventQueue::EventList> group = mr::New<Brelloq::EventQueue::EventList>();
    mr::Enumerator routine = Brelloq::WebReportSender::SendRoutine(download, true, u"[]"_ms, u"d"_ms, delivered, group, failed);
    // The bound keeps an endless routine from hanging the run; one that has not reported within
    // four steps fails the check below.
    for (int steps = 0; steps < 4 && routine->MoveNext(); ++steps)
    {
    }
    if (s_Reports != 1)
        std::abort();
    return 0;
}
