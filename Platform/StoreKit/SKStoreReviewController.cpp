/*
 * Counts review requests in one atomic, so concurrent calls lose none, and writes a log line for
 * each.
 */
#include "Platform/StoreKit/SKStoreReviewController.h"

#include <atomic>

#include "Platform/Foundation/NSLog.h"

namespace
{
std::atomic<int> g_ReviewRequests{0};
}

void SKStoreReviewController::RequestReview()
{
    g_ReviewRequests.fetch_add(1);
    NSLog("requestReview (recorded; no prompt is shown)");
}

int SKStoreReviewController::RequestCount()
{
    return g_ReviewRequests.load();
}

void SKStoreReviewController::Reset()
{
    g_ReviewRequests.store(0);
}
