/*
 * Fills a new step list with its one default entry and registers the type with the managed
 * runtime.
 */
#include "Game/Guide/StepList.h"

namespace Brelloq
{
void StepList::ctor()
{
    Base::ctor();
    codes = mr::New<System::Collections::Generic::List<int32_t>>();
    // Each Add to codes needs its partner in names: entry i is read across both, and get_Count
    // looks at names alone.
    codes->Add(4);
    names = mr::New<System::Collections::Generic::List<mr::String>>();
    names->Add(mr::String::Empty());
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::StepList, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepList");
    MR_FIELD(c, codes, mr::Public);
    MR_FIELD(c, names, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Count, mr::Public);
}
