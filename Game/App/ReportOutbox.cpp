/*
 * Empties the analytics sender in two stages: entry reports go out one by one, then the pending
 * collection goes in a single post. The sender's isSending flag links Flush with the two
 * callbacks, either of which clears it. Only success empties the collection, so after a failure a
 * later Flush can post it again.
 */
#include "Game/App/ReportOutbox.h"

#include "Game/Services/AppServiceRoot.h"

namespace Brelloq
{
void ReportOutbox::Flush()
{
    mr::Ref<AnalyticsServices> settings = AppServiceRoot::get_Settings();
    mr::Ref<WebReportSender> sender = settings->sender;
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
    if (sender->enabled)
    {
        sender->Prepare();
        // The entry reports go out only with a configuration that is not anonymous.
        if (AppServiceRoot::get_IsAvailable() && config && !config->anonymous && sender->pendingEntries->get_Count() > 0)
        {
            for (auto entry : mr::Foreach(sender->pendingEntries))
                sender->ReportEntry(entry.get_Key(), entry.get_Value());
            AppServiceRoot::DebugLog(u"ReportOutbox: pending entries reported"_ms);
        }
    }
    // These tests do not depend on the sender being enabled; an empty collection or an outstanding
    // post ends the flush here.
    if (sender->pending->get_Count() > 0 && !sender->isSending && !sender->isBusy)
    {
        // Raised before Post, so a quit soon after a pause does not post the same collection
        // twice, and a callback that runs at once is not overwritten.
        sender->isSending = true;
        AppServiceRoot::DebugLog(u"ReportOutbox: posting the pending reports"_ms);
        Statics& statics = S();
        // The callbacks capture nothing and look up the sender when they run, so one pair made on
        // first use serves later posts too.
        if (!statics.onSuccess)
            statics.onSuccess = mr::New<System::Action<>>(mr::FromLambda([] {
                mr::Ref<WebReportSender> s = AppServiceRoot::get_Settings()->sender;
                s->isSending = false;
                s->pending->Clear();
            }));
        if (!statics.onFailure)
            statics.onFailure = mr::New<System::Action<>>(mr::FromLambda([] { AppServiceRoot::get_Settings()->sender->isSending = false; }));
        sender->Post(sender->pending, statics.onSuccess, statics.onFailure, u""_ms, u""_ms);
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ReportOutbox, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ReportOutbox");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, onSuccess, mr::Private);
    MR_STATIC_FIELD(c, onFailure, mr::Private);
    MR_STATIC_METHOD(c, Flush, mr::Public);
}
