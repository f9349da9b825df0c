// What the analytics tests share: a loaded configuration with keys, the application playing
// outside the editor, a temporary persistent-data folder, a scripted device (identifier, model,
// system, network, scene name), scripted downloads that record what was asked and answer what
// the test says, and the pipeline's class-wide state put back as a new run has it.
#pragma once

#include <string>
#include <vector>

#include <openssl/evp.h>

#include "Game/Analytics/AnalyticsCallouts.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/JsonCodec.h"
#include "Game/Analytics/UsageMilestoneTracker.h"
#include "Game/Analytics/WebReportSender.h"
#include "Game/Services/AppServiceRoot.h"
#include "Tests/Game/Services/ServicesTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/GameFixture/AnalyticsFixture.h"

namespace AnalyticsTestSupport
{
// The report digest's oracle: the lower-case hex MD5 of text, by OpenSSL.
inline std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i)
    {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

using namespace Brelloq;
using ScriptingTestHarness::FakeInternalCall;

// The scripted device and network.
struct Device
{
    std::string id = "DEVICE-0001";
    std::string model = "iPhone15,2";
    std::string system = "iOS 17.1";
    std::string scene = "Hub";
    std::string folder;
    std::string absoluteUrl;
    int32_t reachability = 2;
    bool editor = false;
};

inline void ResetAnalyticsStatics()
{
    EventQueue::Reset();
    WebReportSender::SetDownloadOpener(nullptr);
    WebReportSender::SetServicePath(mr::String::FromUtf16(WebReportSender::kDefaultServicePath.data(), WebReportSender::kDefaultServicePath.size()));
    AnalyticsCallouts::Statics& callouts = AnalyticsCallouts::S();
    callouts.milestoneNotify = nullptr;
    callouts.frameRateReport = nullptr;
    // The start-up routine's object carries a usage milestone tracker.
    UsageMilestoneTracker::StaticsStorage().instance = nullptr;
    UsageMilestoneTracker::StaticsStorage().launchCounted = false;
}

class AnalyticsTest : public ServicesTestSupport::ServicesTest
{
protected:
    static inline Device s_Device;
    TemporaryFolder folder;
    FakeInternalCall editor{"OndrelEngine.Application::get_isEditor()", +[]() { return s_Device.editor; }};
    FakeInternalCall dataPath{"OndrelEngine.Application::get_persistentDataPath()", +[]() { return mr::String::FromUtf8(s_Device.folder.c_str()); }};
    FakeInternalCall absoluteUrl{"OndrelEngine.Application::get_absoluteURL()", +[]() { return mr::String::FromUtf8(s_Device.absoluteUrl.c_str()); }};
    FakeInternalCall reachability{"OndrelEngine.Application::get_internetReachability()", +[]() { return s_Device.reachability; }};
    FakeInternalCall deviceId{"OndrelEngine.SystemInfo::get_deviceUniqueIdentifier()", +[]() { return mr::String::FromUtf8(s_Device.id.c_str()); }};
    FakeInternalCall model{"OndrelEngine.SystemInfo::get_deviceModel()", +[]() { return mr::String::FromUtf8(s_Device.model.c_str()); }};
    FakeInternalCall system{"OndrelEngine.SystemInfo::get_operatingSystem()", +[]() { return mr::String::FromUtf8(s_Device.system.c_str()); }};
    FakeInternalCall sceneName{"OndrelEngine.SceneManagement.Scene::GetNameInternal(System.Int32)",
        +[](int32_t) { return mr::String::FromUtf8(s_Device.scene.c_str()); }};

    mr::Ref<AnalyticsConfig> config;
    std::vector<mr::Ref<GameFixture::ScriptedWebDownload>> opened;

    void SetUp() override
    {
        ServicesTest::SetUp();
        s_Device = Device();
        s_Device.folder = folder.path;
        ResetAnalyticsStatics();
        config = Keep(OndrelEngine::ScriptableObject::CreateInstance<AnalyticsConfig>());
        config->debugLog = false;
        config->buildName = u"b9"_ms;
        config->serviceAvailable = true;
        AppServiceRoot::set_Instance(config);
        config->SetKeys(u"game-key"_ms, u"secret-key"_ms);
        WebReportSender::SetDownloadOpener(mr::New<WebReportSender::DownloadOpener>(
            mr::FromLambda([this](mr::String url, mr::Array<uint8_t> body, mr::Ref<WebReportSender::HeaderMap> headers) -> mr::Ref<IWebDownload> {
                mr::Ref<GameFixture::ScriptedWebDownload> download = mr::New<GameFixture::ScriptedWebDownload>();
                download->url = url;
                download->body = body;
                download->requestHeaders = headers;
                opened.push_back(download);
                return download;
            })));
    }
    void TearDown() override
    {
        opened.clear();
        config = nullptr;
        ResetAnalyticsStatics();
        ServicesTest::TearDown();
    }

    // Finishes a scripted download: status 0 is a network error with error as its text; a status
    // line is given for any other status (none when statusLine is false).
    static void Answer(mr::Ref<GameFixture::ScriptedWebDownload> download, int status, const std::string& body, const std::string& error = "",
        bool statusLine = true)
    {
        download->done = true;
        download->error = error.empty() ? mr::String() : mr::String::FromUtf8(error.c_str());
        download->text = mr::String::FromUtf8(body.c_str());
        if (status > 0 && statusLine)
        {
            download->headers = mr::New<WebReportSender::HeaderMap>();
            download->headers->set_Item(u"STATUS"_ms, mr::String::FromUtf8(("HTTP/1.1 " + std::to_string(status)).c_str()));
        }
    }
    static std::string BodyOf(mr::Ref<GameFixture::ScriptedWebDownload> download)
    {
        if (!download->body)
            return "";
        return std::string(reinterpret_cast<const char*>(download->body.Data()), static_cast<size_t>(download->body.get_Length()));
    }
    static std::string Text(mr::Ref<mr::Object> value) { return value ? value->ToString().ToUtf8() : std::string("(null)"); }
    static std::string Value(mr::Ref<EventData> data, int32_t key)
    {
        mr::Ref<mr::Object> value;
        return data->TryGetValue(EventKeys::Key(key), value) ? Text(value) : std::string("(absent)");
    }
    // The keys of data, by index ("5 7"), in insertion order.
    static std::string KeyIndices(mr::Ref<EventData> data)
    {
        std::string keys;
        for (auto entry : mr::Foreach(data))
            for (int32_t i = 0; i < EventKeys::kCount; ++i)
                if (EventKeys::Key(i).Equals(entry.get_Key()))
                    keys += (keys.empty() ? "" : " ") + std::to_string(i);
        return keys;
    }
    // Every queued event of the three lists: sending, incoming, retry.
    static std::vector<QueuedEvent> Queued()
    {
        std::vector<QueuedEvent> all;
        for (mr::Ref<EventQueue::EventList> list : {EventQueue::S().sending, EventQueue::S().incoming, EventQueue::S().retry})
            for (int32_t i = 0; i < list->get_Count(); ++i)
                all.push_back(list->get_Item(i));
        return all;
    }
    static std::vector<QueuedEvent> ListOf(mr::Ref<EventQueue::EventList> list)
    {
        std::vector<QueuedEvent> all;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            all.push_back(list->get_Item(i));
        return all;
    }
    // The recorded calls alone (the queued events stay where they are).
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        for (mr::String call : mr::Foreach(Brelloq::CallRecord::Take()))
            calls.push_back(call.ToUtf8());
        return calls;
    }
    std::string OfflineFile() const { return folder / "analytics.offline"; }
};
} // namespace AnalyticsTestSupport
