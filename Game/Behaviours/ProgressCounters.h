// ProgressCounters: counters of the player's progress kept as preferences. Here the least the
// review prompt needs: the number of times the player agreed to rate the app. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Values/ValueAccessor.h"

namespace Brelloq
{
class ProgressCounters : public mr::Object
{
    MR_CLASS(ProgressCounters, mr::Object)
public:
    struct Statics
    {
        // An int preference, default 0, saved at once on every write.
        mr::Ref<ValueAccessor<int32_t>> reviewAgreements;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
};
} // namespace Brelloq
