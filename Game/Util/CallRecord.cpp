/*
 * Appends calls to one shared list until it is full, and hands that list over or discards it on
 * request.
 */
#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void CallRecord::Add(mr::String call)
{
    Statics& statics = S();
    // The oldest calls win: with 1024 stored, the next call is not kept and only raises dropped by
    // one.
    if (statics.calls->get_Count() >= kCapacity)
    {
        ++statics.dropped;
        return;
    }
    statics.calls->Add(call);
}

mr::Ref<CallRecord::CallList> CallRecord::Take()
{
    Statics& statics = S();
    // The list is swapped, not copied, so later Add calls cannot change what the caller received.
    mr::Ref<CallList> taken = statics.calls;
    statics.calls = mr::New<CallList>();
    return taken;
}

void CallRecord::Clear()
{
    Statics& statics = S();
    statics.calls = mr::New<CallList>();
    statics.dropped = 0;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CallRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CallRecord");
    MR_STATIC_FIELD(c, calls, mr::Private);
    MR_STATIC_FIELD(c, dropped, mr::Private);
    MR_STATIC_METHOD_SIG(c, Add, mr::Public, void(mr::String));
    MR_STATIC_METHOD(c, Take, mr::Public);
    MR_STATIC_METHOD(c, Clear, mr::Public);
}
