#include "Game/Walkers/TapWalkController.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void TapWalkController::WalkToAny(mr::Ref<PieceList> pieces)
{
    CallRecord::Add(mr::String::Concat(u"TapWalkController.WalkToAny "_ms, mr::Box(pieces ? pieces->get_Count() : 0)->ToString()));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapWalkController, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapWalkController");
    MR_CTOR(c, ctor);
    MR_METHOD(c, WalkToAny, mr::Public).Virtual();
}
