#include "Game/Screens/WaitingScreen.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void WaitingScreen::RunBehind(mr::Ref<System::Action<>> action, mr::Ref<System::Action<>> callback)
{
    CallRecord::Add(u"WaitingScreen.RunBehind");
    if (action)
        action->Invoke();
    if (callback)
        callback->Invoke();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::WaitingScreen, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "WaitingScreen");
    MR_STATIC_METHOD(c, RunBehind, mr::Public);
}
