/*
 * Holds the keys and the outbox for reports, and writes a line to the call record for each
 * operation. The record lines carry counts and entry keys, never the account key or the secret.
 */
#include "Game/Analytics/WebReportSender.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void WebReportSender::ctor()
{
    Base::ctor();
    // Both collections exist from construction on, so users can add to them without a null test;
    // the keys come later through SetKeys.
    pendingEntries = mr::New<EntryCounts>();
    pending = mr::New<Collection>();
}

void WebReportSender::Prepare()
{
    CallRecord::Add(u"WebReportSender.Prepare");
}

void WebReportSender::ReportEntry(mr::String key, int32_t count)
{
    // Key "level" with count 3 is recorded as "WebReportSender.ReportEntry level 3"; a null key is
    // recorded as empty text.
    CallRecord::Add(mr::String::Concat(u"WebReportSender.ReportEntry "_ms, key ? key : mr::String::Empty(), mr::String::Format(u" {0}"_ms, count)));
}

void WebReportSender::Post(mr::Ref<Collection> collection, mr::Ref<System::Action<>> onSuccess, mr::Ref<System::Action<>> onFailure, mr::String a, mr::String b)
{
    // A null collection is recorded as 0 items. Neither callback is kept or run here.
    CallRecord::Add(mr::String::Format(u"WebReportSender.Post {0}"_ms, collection ? collection->get_Count() : 0));
}

void WebReportSender::Send(mr::Ref<EventQueue::EventList> events, mr::Ref<EventQueue::Delivered>, mr::Ref<EventQueue::Failed>, bool, mr::String, mr::String)
{
    // Only the number of events is used, with null counted as 0, so the other parameters have no
    // names.
    CallRecord::Add(mr::String::Format(u"WebReportSender.Send {0}"_ms, events ? events->get_Count() : 0));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WebReportSender, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WebReportSender");
    MR_FIELD(c, gameKey, mr::Private);
    MR_FIELD(c, secretKey, mr::Private);
    MR_FIELD(c, enabled, mr::Public);
    MR_FIELD(c, pendingEntries, mr::Public);
    MR_FIELD(c, pending, mr::Public);
    MR_FIELD(c, isSending, mr::Public);
    MR_FIELD(c, isBusy, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetKeys, mr::Public);
    MR_METHOD(c, Prepare, mr::Public);
    MR_METHOD(c, ReportEntry, mr::Public);
    MR_METHOD(c, Post, mr::Public);
}
