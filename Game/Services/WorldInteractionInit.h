// WorldInteractionInit: the world-interaction code's one-time set-up, guarded by its own flag and
// run by the application start-up. Here the least form: the guard and the record of the run; the
// set-up's work comes with the game services. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class WorldInteractionInit : public mr::Object
{
    MR_CLASS(WorldInteractionInit, mr::Object)
public:
    struct Statics
    {
        bool done;
    };
    MR_STATICS(Statics)
public:
    // Once per process; later calls return at once.
    static void Run();
};
} // namespace Brelloq
