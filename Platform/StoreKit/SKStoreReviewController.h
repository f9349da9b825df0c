// The store-review prompt of the StoreKit stand-in: a request is recorded and logged; no prompt
// is shown (whether one appears is the system's decision in any case). Any thread.
#pragma once

class SKStoreReviewController
{
public:
    static void RequestReview();
    /// Requests so far; Reset forgets them (tests).
    static int RequestCount();
    static void Reset();
};
