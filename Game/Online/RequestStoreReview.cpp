/*
 * Passes the app's request for a rating prompt to the shell, whose yes or no travels as 1 or 0
 * through the native binding and becomes a bool again in Request.
 */
#include "Game/Online/RequestStoreReview.h"

#include "PlatformDependent/iPhonePlayer/URLOpening.h"

namespace Brelloq
{
int32_t RequestStoreReview::RequestReviewNative()
{
    return RequestSystemStoreReview() ? 1 : 0;
}

bool RequestStoreReview::Request()
{
    return RequestReviewNative() != 0;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::RequestStoreReview, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RequestStoreReview");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a class without state
    MR_STATIC_METHOD(c, Request, mr::Public);
    MR_STATIC_METHOD(c, RequestReviewNative, mr::Public);
}
