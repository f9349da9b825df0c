// ReportOutbox: sends what the analytics sender holds when play ends: its pending entry reports,
// then its pending collection in one post, unless a post is still outstanding. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class ReportOutbox : public mr::Object
{
    MR_CLASS(ReportOutbox, mr::Object)
public:
    struct Statics
    {
        mr::Ref<System::Action<>> onSuccess;
        mr::Ref<System::Action<>> onFailure;
    };
    MR_STATICS(Statics)
public:
    static void Flush();
};
} // namespace Brelloq
