// Hands a URL or a request over to the system: opening a URL (the URL is made from the text as
// the platform makes one, so text that is not a URL opens nothing and reports nothing), asking
// for the store-review prompt, and sending a URL request on an operation queue. The stand-in
// system records what it is given and launches nothing; a settable handler sees each opened URL
// too. Main thread, except the request helper's block, which runs on the queue it is given.
#pragma once

#include <functional>
#include <string>

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/String.h"

using URLOpenHandler = void (*)(const char* url);

void OpenURL(const core::string& url);
/// Whether the text forms a URL the system would be given.
bool IsOpenableURLText(const core::string& url);
/// Also told of every opened URL (null: only the system); returns the previous one.
URLOpenHandler SetURLOpenHandler(URLOpenHandler handler);

/// Asks for the review prompt on system 10.3 and newer (true); false, and nothing, before.
bool RequestSystemStoreReview();

using URLRequestCompletion = std::function<void(NSURLResponse* response, const std::string& data, NSError* error)>;
/// Adds to the queue a block that sends the request synchronously and then calls the completion
/// with the response, the data and the error. The block keeps both alive until it has run.
void CustomSendAsynchronousRequest(NSMutableURLRequest* request, NSOperationQueue* queue, URLRequestCompletion completion);
