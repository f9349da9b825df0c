/*
 * Counts updates and, on the one numbered reportAfter, reads the analytics event queues twice,
 * with a feedback report sent in between. Both readings use one filter that walks the sending,
 * incoming and retry lists and turns each matching event into a short text, its values looked up
 * by numbered key. The second reading walks the same queues again, so it shows the report only if
 * that is queued by the time the send returns.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Auditor.h"

#include <string>

#include "Game/Analytics/AnalyticsManager.h"
#include "Game/Analytics/EventKeys.h"
#include "Game/Analytics/EventQueue.h"
#include "Game/Analytics/FeedbackConsole.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace AuditorDetail
{
void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// A missing dictionary, a missing key and a null value all give an empty string, so callers can't
// tell them from an empty value.
std::string Value(const Brelloq::QueuedEvent& event, int32_t index)
{
    mr::Ref<mr::Object> held;
    if (!event.data || !event.data->TryGetValue(Brelloq::EventKeys::Key(index), held) || !held)
        return "";
    return held->ToString().ToUtf8();
}

// The queued events from the analytics behaviours: lifecycle and performance ids, and messages
// (only the console's reports when reportsOnly).
std::string Listed(bool reportsOnly)
{
    std::string listed;
    Brelloq::EventQueue::Statics& queue = Brelloq::EventQueue::S();
    // A null list is skipped by the loop condition. The text follows this order of lists, which
    // need not be the order in which the events were queued.
    for (const mr::Ref<Brelloq::EventQueue::EventList>& list : {queue.sending, queue.incoming, queue.retry})
        for (int32_t i = 0; list && i < list->get_Count(); ++i)
        {
            const Brelloq::QueuedEvent& event = list->get_Item(i);
            std::string line;
            if (event.kind == Brelloq::EventKind::Design)
            {
                const std::string id = Value(event, 5);
                // rfind from position 0 is a prefix test: "Performance:x" passes, "My
                // Performance:x" does not. With reportsOnly set, no Design event gets through.
                if (reportsOnly || (id.rfind("Lifecycle:", 0) != 0 && id.rfind("Performance:", 0) != 0))
                    continue;
                line = "Design " + id + (Value(event, 6).empty() ? "" : "=" + Value(event, 6));
            }
            else if (event.kind == Brelloq::EventKind::Message && (!reportsOnly || Value(event, 12).rfind("Report", 0) == 0))
            {
                line = "Message " + Value(event, 36) + " \"" + Value(event, 12) + "\"";
            }
            else
            {
                continue;
            }
            listed += (listed.empty() ? "" : ", ") + line;
        }
    return listed;
}
} // namespace AuditorDetail

void Auditor::Update()
{
    // The count goes on rising after the report, so the equality doesn't hold again on the
    // following updates.
    if (++m_Updates != reportAfter)
        return;
    AuditorDetail::Say("Auditor: queued " + AuditorDetail::Listed(false));
    mr::Ref<Brelloq::FeedbackConsole> console = GetComponent<Brelloq::FeedbackConsole>();
    if (!OndrelEngine::Object::op_Implicit(console))
    {
        AuditorDetail::Say("Auditor: " + get_name().ToUtf8() + " has no feedback console");
        return;
    }
    console->OpenReportForm();
    console->subject = u"Demo"_ms;
    console->message = u"The analytics behaviours \"run\"."_ms;
    console->Send();
    AuditorDetail::Say("Auditor: the console on page " + std::to_string(console->page) + " queued " + AuditorDetail::Listed(true));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Auditor, c)
{
    using Brelloq::Demo::Auditor;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Auditor");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
