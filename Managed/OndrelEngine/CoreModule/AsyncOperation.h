// OndrelEngine.AsyncOperation: the handle of a background engine operation, which coroutines can
// yield to wait for it. The engine makes it without a constructor and holds it while the operation
// runs; its finaliser (finaliser thread) drops the handle's reference to the engine operation.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine
{
class AsyncOperation : public YieldInstruction
{
    MR_CLASS(AsyncOperation, YieldInstruction)
public:
    using Callback = System::Action<mr::Ref<AsyncOperation>>;

    mr::IntPtr m_Ptr; // the engine operation
    mr::Ref<Callback> m_completeCallback;

    void InternalDestroy();
    // Whether the engine operation has finished, and how far it got (0 to 1).
    bool get_isDone();
    float get_progress();
    // Also runs the base finaliser when the release throws.
    void Finalize() override;
    // The engine calls this once the operation completes: the callback runs at most once.
    void InvokeCompletionEvent();
};
} // namespace OndrelEngine
