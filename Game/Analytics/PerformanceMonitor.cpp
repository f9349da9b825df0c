#include "Game/Analytics/PerformanceMonitor.h"

#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Services/AppServiceRoot.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"

namespace Brelloq
{
namespace
{
void ReportPerformance(std::u16string_view id, float value)
{
    AppServiceRoot::get_Settings()->events->ReportEvent(mr::String::FromUtf16(id.data(), id.size()), value);
}
} // namespace

void PerformanceMonitor::Start()
{
    // The event queue asks for the average rate through the pipeline's callout before each send.
    AnalyticsManager::InstallCallouts();
    const float now = OndrelEngine::Time::get_time();
    SessionTimeStep(now);
    lastLowRateCheck = now;
    StartCoroutine(LowRateRoutine());
}

void PerformanceMonitor::Update()
{
    mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
    if (!manager)
        return;
    if (manager->reportFrameRate)
        ++S().frameCount;
    if (manager->reportLowFrameRate)
        ++lowRateFrames;
}

void PerformanceMonitor::SessionTimeStep(float now)
{
    mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
    if (manager && manager->reportSessionTime)
        ReportPerformance(kSessionTimeEvent, now - lastSessionMark);
    lastSessionMark = now;
}

void PerformanceMonitor::ReportFrameRateAt(float now)
{
    mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
    if (!manager || !manager->reportFrameRate)
        return;
    Statics& s = S();
    const float elapsed = now - s.lastRateReport;
    if (!(elapsed > 1.0f))
        return;
    const float rate = static_cast<float>(s.frameCount) / elapsed;
    s.frameCount = 0;
    s.lastRateReport = now;
    if (rate > 0.0f)
        ReportPerformance(kFrameRateEvent, static_cast<float>(static_cast<int32_t>(rate)));
}

void PerformanceMonitor::LowRateCheckAt(float now)
{
    mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
    if (!manager)
        return;
    const float elapsed = now - lastLowRateCheck;
    if (!(elapsed >= 1.0f))
        return;
    const float rate = static_cast<float>(lowRateFrames) / elapsed;
    lowRateFrames = 0;
    lastLowRateCheck = now;
    if (rate <= static_cast<float>(manager->lowFrameRateThreshold))
        ReportPerformance(kLowFrameRateEvent, static_cast<float>(static_cast<int32_t>(rate)));
}

mr::Enumerator PerformanceMonitor::LowRateRoutine()
{
    mr::Ref<PerformanceMonitor> self(this);
    // One wait object per interval, so that a steady routine allocates nothing per check.
    mr::Ref<OndrelEngine::WaitForSeconds> wait;
    int32_t waitSeconds = 0;
    while (true)
    {
        mr::Ref<AnalyticsManager> manager = AnalyticsManager::get_Instance();
        if (!OndrelEngine::Application::get_isPlaying() || !manager || !manager->reportLowFrameRate)
            co_return;
        self->LowRateCheckAt(OndrelEngine::Time::get_time());
        const int32_t seconds = manager->lowFrameRateInterval > 0 ? manager->lowFrameRateInterval : 0;
        if (seconds == 0)
        {
            co_yield nullptr;
            continue;
        }
        if (!wait || seconds != waitSeconds)
        {
            wait = mr::New<OndrelEngine::WaitForSeconds>(static_cast<float>(seconds));
            waitSeconds = seconds;
        }
        co_yield wait;
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PerformanceMonitor, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PerformanceMonitor");
    MR_FIELD(c, lastSessionMark, mr::Private);
    MR_FIELD(c, lowRateFrames, mr::Private);
    MR_FIELD(c, lastLowRateCheck, mr::Private);
    MR_STATIC_FIELD(c, frameCount, mr::Private);
    MR_STATIC_FIELD(c, lastRateReport, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
    MR_STATIC_METHOD(c, ReportFrameRate, mr::Public);
    MR_METHOD(c, LowRateRoutine, mr::Private);
}
