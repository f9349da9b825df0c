#include "Game/Analytics/LifecycleReporter.h"

#include <cmath>

#include "Game/Services/AppServiceRoot.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Gizmos.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
void LifecycleReporter::ctor()
{
    Base::ctor();
    reportedKinds = mr::New<KindList>();
    showIcon = true;
    updateInterval = kDefaultInterval;
    lastUpdateReport = 0.0f;
}

std::u16string_view LifecycleReporter::PrefixOf(int32_t kind)
{
    static constexpr std::u16string_view kPrefixes[kKindCount] = {u"Lifecycle:Update:", u"Lifecycle:Awake:", u"Lifecycle:Start:",
        u"Lifecycle:Enable:", u"Lifecycle:Disable:", u"Lifecycle:Destroy:", u"Lifecycle:Pause:"};
    return kind >= 0 && kind < kKindCount ? kPrefixes[kind] : std::u16string_view();
}

bool LifecycleReporter::Reports(int32_t kind)
{
    return reportedKinds && reportedKinds->Contains(kind) && OndrelEngine::Application::get_isPlaying();
}

void LifecycleReporter::Report(int32_t kind)
{
    if (Reports(kind))
        Send(kind);
}

void LifecycleReporter::OnApplicationPause(bool)
{
    Report(kApplicationPause);
}

void LifecycleReporter::Update()
{
    // A NaN interval would never compare greater and silence the update events for good.
    if (!(updateInterval >= 0.0f) || !std::isfinite(updateInterval))
    {
        if (!Reports(kUpdate))
            return;
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"LifecycleReporter: the update interval is not a finite time of 0 or more; 1 s is used on "_ms,
            get_gameObject()->get_name()));
        updateInterval = kDefaultInterval;
    }
    // The clock first: on the frames between two events that is all an update costs.
    const float now = OndrelEngine::Time::get_time();
    if (!(now > lastUpdateReport + updateInterval) || !Reports(kUpdate))
        return;
    lastUpdateReport = now;
    Send(kUpdate);
}

void LifecycleReporter::Send(int32_t kind)
{
    const std::u16string_view prefix = PrefixOf(kind);
    mr::String id = mr::String::Concat(mr::String::FromUtf16(prefix.data(), prefix.size()), get_gameObject()->get_name());
    AppServiceRoot::get_Settings()->events->ReportEvent(id);
}

void LifecycleReporter::OnDrawGizmos()
{
    if (showIcon)
        OndrelEngine::Gizmos::DrawIcon(get_transform()->get_position(), mr::String::FromUtf8(kIconName), true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LifecycleReporter, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LifecycleReporter");
    MR_FIELD(c, reportedKinds, mr::Public);
    MR_FIELD(c, showIcon, mr::Public);
    MR_FIELD(c, updateInterval, mr::Public);
    MR_FIELD(c, lastUpdateReport, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, OnApplicationPause, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnDrawGizmos, mr::Private);
}
