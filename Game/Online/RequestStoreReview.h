// RequestStoreReview: asks the system for its built-in rate-the-app prompt. True when the request
// was made (the system version is 10.3 or later); whether a prompt appears is the system's
// decision. A class without state. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class RequestStoreReview : public mr::Object
{
    MR_CLASS(RequestStoreReview, mr::Object)
public:
    static bool Request();
    // The direct binding to the shell's native request (1 requested, 0 not).
    static int32_t RequestReviewNative();
};
} // namespace Brelloq
