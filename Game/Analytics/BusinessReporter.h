// BusinessReporter: the analytics facade that reports Business events: an item, a currency and
// an amount in cents (written as decimal text), in the current area. A reason rule of kind 1 with
// the item's name may give the usage milestone a pending reason. Holds no state. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class BusinessReporter : public mr::Object
{
    MR_CLASS(BusinessReporter, mr::Object)
public:
    void ctor() { Base::ctor(); }
    // Keys 5 (item), 13 (currency), 14 (amount), 7 (area). Nothing is checked.
    void ReportPurchase(mr::String item, mr::String currency, int32_t amount);
};
} // namespace Brelloq
