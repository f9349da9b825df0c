// StepList: the guided steps of a scene entry, as two parallel lists: entry i is (code i, name i).
// The name's leading number picks the entry's text; the code picks its indicator. A new list holds
// one entry (code 4, an empty name). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class StepList : public mr::Object
{
    MR_CLASS(StepList, mr::Object)
public:
    mr::Ref<System::Collections::Generic::List<int32_t>> codes;
    mr::Ref<System::Collections::Generic::List<mr::String>> names;

    void ctor();
    int32_t get_Count() { return names ? names->get_Count() : 0; }
};
} // namespace Brelloq
