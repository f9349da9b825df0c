// Writes arbitrary bytes as the analytics offline file and takes the events back. A file left by
// an earlier run, a crash mid-write or another program must give the lines that read as batches
// and skip the rest: no crash, no exception, and the file is gone afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Game/Analytics/OfflineEventStore.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
TemporaryFolder& StoreFolder()
{
    static TemporaryFolder* s_Folder = new TemporaryFolder();
    return *s_Folder;
}
mr::String StoreFolderText()
{
    return mr::String::FromUtf8(StoreFolder().path.c_str());
}
float StoreTime()
{
    return 1.0f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static ScriptingTestHarness::ScriptingWorld* s_World = new ScriptingTestHarness::ScriptingWorld({"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", "Game.dll"});
    static ScriptingTestHarness::FakeInternalCall* s_Folder = new ScriptingTestHarness::FakeInternalCall("OndrelEngine.Application::get_persistentDataPath", &StoreFolderText);
    static ScriptingTestHarness::FakeInternalCall* s_Time = new ScriptingTestHarness::FakeInternalCall("OndrelEngine.Time::get_time", &StoreTime);
    (void)s_World;
    (void)s_Folder;
    (void)s_Time;
    const std::string path = StoreFolder() / "analytics.offline";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    mr::Ref<Brelloq::OfflineEventStore> store = mr::New<Brelloq::OfflineEventStore>();
    mr::Ref<Brelloq::EventQueue::EventList> events = store->TakeAll();
    if (!events || std::filesystem::exists(path))
        std::abort();
    for (int32_t i = 0; i < events->get_Count(); ++i)
        if (!events->get_Item(i).data)
            std::abort();
    return 0;
}
