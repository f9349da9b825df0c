/*
 * Gives the analytics a fresh session id when the application comes back from a pause, if the
 * configuration asks for it. The id itself lives in the settings' identity object, so this
 * behaviour keeps no session state.
 */
#include "Game/Analytics/SessionTracker.h"

#include "Game/Services/AppServiceRoot.h"

namespace Brelloq
{
void SessionTracker::OnApplicationPause(bool paused)
{
    if (paused)
        return;
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (!config || !config->newSessionOnResume)
        return;
    AppServiceRoot::DebugLog(u"SessionTracker: a new session after the pause"_ms);
    // Null asks SetSessionId to generate a new id, which replaces the current one.
    AppServiceRoot::get_Settings()->identity->SetSessionId(nullptr);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SessionTracker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SessionTracker");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Run, mr::Public);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnApplicationPause, mr::Private);
}
