// What the service tests share: the save tests' world (a preferences file in a temporary home, so
// a fresh installation is an empty home and Restart is a second run), the application playing,
// and the class-wide state of the service root, the error reports, the device identifier and the
// application state put back as a new run has it. Objects a test makes with Keep are destroyed.
#pragma once

#include <vector>

#include "Game/App/AppState.h"
#include "Game/App/ReportOutbox.h"
#include "Game/Behaviours/DeviceIdProvider.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Services/DebugTools.h"
#include "Game/Util/CallRecord.h"
#include "Tests/Game/Save/SaveTestSupport.h"

namespace ServicesTestSupport
{
inline void ResetServiceStatics()
{
    Brelloq::CallRecord::Clear();
    Brelloq::AppServiceRoot::Statics& root = Brelloq::AppServiceRoot::S();
    root.runner = nullptr;
    root.instance = nullptr;
    root.settings = mr::New<Brelloq::AnalyticsServices>();
    root.routineCallback = nullptr;
    Brelloq::ErrorReportSettings::S().captureAll = false;
    Brelloq::DeviceIdProvider::S().storedId = nullptr;
    Brelloq::AppState::S().reportThisRun = false;
    Brelloq::AppState::S().quitting = false;
    Brelloq::ReportOutbox::S().onSuccess = nullptr;
    Brelloq::ReportOutbox::S().onFailure = nullptr;
}

class ServicesTest : public SaveTestSupport::SaveTest
{
protected:
    ScriptingTestHarness::FakeInternalCall playing{"OndrelEngine.Application::get_isPlaying", +[]() { return true; }};

    void SetUp() override
    {
        SaveTest::SetUp();
        ResetServiceStatics();
    }
    void TearDown() override
    {
        ResetServiceStatics();
        for (mr::Ref<OndrelEngine::Object> kept : m_Kept)
            OndrelEngine::Object::DestroyImmediate(kept);
        m_Kept.clear();
        SaveTest::TearDown();
    }
    template <class T>
    mr::Ref<T> Keep(mr::Ref<T> object)
    {
        m_Kept.push_back(mr::Ref<OndrelEngine::Object>(object));
        return object;
    }
    // The Design events the game's tracking queued first, then the recorded calls.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = GameTestSupport::TakeDesignEvents();
        for (mr::String call : mr::Foreach(Brelloq::CallRecord::Take()))
            if (!call.View().starts_with(u"UsageMilestoneTracker.Notify ")) // each Design event's companion
                calls.push_back(call.ToUtf8());
        return calls;
    }
    std::vector<mr::Ref<OndrelEngine::Object>> m_Kept;
};
} // namespace ServicesTestSupport
