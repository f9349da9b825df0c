// IDownload: what the game needs of a web download: whether it is done, its error text (null or
// empty on success), the body as text, its priority among the running downloads and its disposal. The engine's web
// download implements it.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class IDownload : public virtual System::IDisposable
{
public:
    virtual bool get_isDone() = 0;
    virtual mr::String get_error() = 0;
    // The body as text once done without an error; null while it runs or after a failure.
    virtual mr::String get_text() = 0;
    // 0 is the lowest priority.
    virtual void SetPriority(int32_t priority) = 0;
};
} // namespace Brelloq
