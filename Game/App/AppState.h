// AppState: the application's state behaviour, kept across scene loads. Here its quitting flag:
// set by the engine's quit message, read by the task library and the services so that nothing new
// starts while the application goes. Main thread.
#pragma once

#include "Game/Singletons/PersistentSingleton.h"

namespace Brelloq
{
class AppState : public PersistentSingleton<AppState>
{
    MR_CLASS(AppState, PersistentSingleton<AppState>)
public:
    struct Statics
    {
        bool isQuitting;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    static bool IsQuitting() { return S().isQuitting; }
    static void SetQuitting(bool quitting) { S().isQuitting = quitting; }
    void OnApplicationQuit() { SetQuitting(true); }
};
} // namespace Brelloq
