// ProgressCounters: the class-wide stored counters of the player's progress prompts. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Game/Values/ValueAccessor.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class ProgressCounters : public mr::Object
{
    MR_CLASS(ProgressCounters, mr::Object)
public:
    static constexpr std::u16string_view kReviewAgreementsKey = u"progress.reviewAgreements";
    struct Statics
    {
        // Times the player agreed to the review prompt; saved at once on every write.
        mr::Ref<ValueAccessor<int32_t>> reviewAgreements;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
