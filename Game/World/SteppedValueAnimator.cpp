#include "Game/World/SteppedValueAnimator.h"

#include "Game/Util/CallRecord.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq
{
void SteppedValueAnimator::Start()
{
    S().all->Add(mr::Ref<SteppedValueAnimator>(this));
    CallRecord::Add(mr::String::Concat(u"SteppedValueAnimator.Start "_ms, get_gameObject()->get_name()));
}

void SteppedValueAnimator::ResetAll()
{
    Statics& statics = S();
    statics.current = nullptr;
    statics.all->Clear();
    CallRecord::Add(u"SteppedValueAnimator.ResetAll");
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SteppedValueAnimator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SteppedValueAnimator");
    MR_STATIC_FIELD(c, current, mr::Private);
    MR_STATIC_FIELD(c, all, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, ResetAll, mr::Public);
}
