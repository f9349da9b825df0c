// What the analytics tests against the loopback server share: the real web requests' system (a
// file system, the jobs, the shell's connections, the web request manager) set up and put back,
// frames stepped with the requests served until a condition holds, and the analytics requests the
// server recorded (method, path, body, digest header).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "Classes/Ondrel/WWWConnection.h"
#include "Game/Util/WebDownload.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Platform/Foundation/URLConnection.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/WWWTestServer.h"

namespace AnalyticsLoopbackSupport
{
struct Recorded
{
    std::string method, path, body, digest;
};

class LoopbackWeb
{
public:
    explicit LoopbackWeb(ScriptHarness::Harness& harness) : m_Harness(harness) {}

    // The web requests' system; the harness's clock runs the time manager.
    void Start()
    {
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_OwnsFileSystem = true;
        }
        if (!GetJobSystem())
        {
            CreateJobSystem();
            m_OwnsJobs = true;
        }
        m_SavedShell = GetShellInterface();
        ShellInterface shell = m_SavedShell;
        InstallWWWConnectionShellEntries(shell);
        SetShellInterface(shell);
        GetOrCreateOndrelWebRequestManager().Start();
        m_Harness.UseTimeManager();
    }
    // Call after the objects (the coroutines and their downloads) are destroyed.
    void Stop()
    {
        if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
        {
            RunUntil([manager] { return manager->GetLiveRequestCount() == 0; }, 10);
            manager->Shutdown();
        }
        DestroyOndrelWebRequestManager();
        if (m_OwnsJobs)
        {
            ShutdownJobSystem();
            DestroyJobSystem();
        }
        SetURLConnectionTrustedCAFileForTesting("");
        SetShellInterface(m_SavedShell);
        if (m_OwnsFileSystem)
            DestroyFileSystem();
    }
    // Frames of 0.05 s with the web requests served, until done or the wall-time limit.
    bool RunUntil(const std::function<bool()>& done, int seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
                queue->ExecuteMainThreadJobs();
            if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
                manager->Tick();
            m_Harness.Step(0.05f);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The analytics requests the server recorded, in the order it took them.
    std::vector<Recorded> Records(const WWWTestServer& server)
    {
        std::vector<Recorded> records;
        mr::Ref<Brelloq::WebDownload> download = Brelloq::WebDownload::Get(mr::String::FromUtf8(server.URL("/analytics-records").c_str()));
        if (!RunUntil([&] { return download->get_isDone(); }) || download->get_error())
            return records;
        const std::string text = download->get_text().ToUtf8();
        download->Dispose();
        rapidjson::Document document;
        document.Parse(text.c_str());
        if (!document.IsArray())
            return records;
        for (const rapidjson::Value& record : document.GetArray())
        {
            Recorded r{record["method"].GetString(), record["path"].GetString(), "", ""};
            const std::string hex = record["body"].GetString();
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                r.body.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            if (record["headers"].HasMember("x-report-digest"))
                r.digest = record["headers"]["x-report-digest"].GetString();
            records.push_back(r);
        }
        return records;
    }

private:
    ScriptHarness::Harness& m_Harness;
    ShellInterface m_SavedShell;
    bool m_OwnsFileSystem = false;
    bool m_OwnsJobs = false;
};
} // namespace AnalyticsLoopbackSupport
