/*
 * Flips the enabled state of the listed behaviours, on every Run or, through RunOnce, a single
 * time.
 */
#include "Game/Steps/EnableToggle.h"

namespace Brelloq
{
void EnableToggle::Run()
{
    // A missing list counts as empty. A behaviour listed twice is flipped twice and ends as it
    // began.
    const int32_t count = behaviours ? behaviours->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (mr::Ref<OndrelEngine::Behaviour> behaviour = behaviours->get_Item(i))
            behaviour->set_enabled(!behaviour->get_enabled());
}

void EnableToggle::RunOnce(mr::Ref<mr::Object> argument)
{
    if (!listenToAppFlow)
        return;
    // Goes through the virtual completion, and the flag is cleared only after it returns. Calling
    // Run directly leaves the flag set.
    ApplyCompletion(argument);
    listenToAppFlow = false;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EnableToggle, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EnableToggle");
    MR_FIELD(c, behaviours, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Run, mr::Public);
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, RunOnce, mr::Public);
}
