/*
 * Runs the set-up once and notes it in the call record.
 */
#include "Game/Services/WorldInteractionInit.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void WorldInteractionInit::Run()
{
    Statics& statics = S();
    if (statics.done)
        return;
    // Set before the record is added, so the flag already holds during that call.
    statics.done = true;
    CallRecord::Add(u"WorldInteractionInit.Run");
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WorldInteractionInit, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WorldInteractionInit");
    MR_STATIC_FIELD(c, done, mr::Private);
    MR_STATIC_METHOD(c, Run, mr::Public);
}
