/*
 * Builds platform URL objects from engine strings and passes them, review prompts and web requests
 * on to the system. IsOpenableURLText and OpenURL parse the text in the same way, so the check
 * agrees with what opening will accept. The state kept between calls is one atomic handler
 * pointer, which SetURLOpenHandler swaps and OpenURL reads after the system call.
 */
#include "PlatformDependent/iPhonePlayer/URLOpening.h"

#include <atomic>
#include <cstdlib>

#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"

namespace URLOpeningDetail
{
std::atomic<URLOpenHandler> g_URLOpenHandler{nullptr};
} // namespace URLOpeningDetail

bool IsOpenableURLText(const core::string& url)
{
    return static_cast<bool>(NSURL::URLWithString(std::string(url.c_str(), url.size())));
}

void OpenURL(const core::string& url)
{
    NSRef<NSURL> parsed = NSURL::URLWithString(std::string(url.c_str(), url.size()));
    if (!parsed)
        return; // the system ignores a nil URL
    UIApplication::OpenURL(parsed.Get());
    if (URLOpenHandler handler = URLOpeningDetail::g_URLOpenHandler.load())
        handler(parsed->AbsoluteString().c_str());
}

URLOpenHandler SetURLOpenHandler(URLOpenHandler handler)
{
    return URLOpeningDetail::g_URLOpenHandler.exchange(handler);
}

bool RequestSystemStoreReview()
{
    // Parsing stops at a second dot, so "10.3.1" reads as 10.3. The float nearest to that is about
    // 10.3000002, which as a double is not below 10.3, so version 10.3 itself passes.
    const float version = std::strtof(UIDevice::CurrentDevice()->SystemVersion().c_str(), nullptr);
    if (static_cast<double>(version) < 10.3)
        return false;
    SKStoreReviewController::RequestReview();
    return true;
}

void CustomSendAsynchronousRequest(NSMutableURLRequest* request, NSOperationQueue* queue, URLRequestCompletion completion)
{
    // Without a queue the request is dropped and the completion is never called.
    if (queue == nullptr)
        return;
    NSRef<NSMutableURLRequest> held(request);
    queue->AddOperation([held, completion = std::move(completion)] {
        NSRef<NSURLResponse> response;
        NSRef<NSError> error;
        std::string data;
        NSURLConnection::SendSynchronousRequest(held.Get(), response, error, data);
        if (completion)
            completion(response.Get(), data, error.Get());
    });
}
