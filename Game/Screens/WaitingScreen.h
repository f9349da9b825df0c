// WaitingScreen: the activity screen behind which slow actions (opening a link, a store request)
// run. Here the least its first callers need: RunBehind, which without a waiting screen in the
// scene runs the action and then the callback at once, in this order (noted in the call record);
// the screen itself comes with its own work. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class WaitingScreen : public mr::Object
{
    MR_CLASS(WaitingScreen, mr::Object)
public:
    // The action, then the callback (either may be absent).
    static void RunBehind(mr::Ref<System::Action<>> action, mr::Ref<System::Action<>> callback);
};
} // namespace Brelloq
