// OndrelEngine.WebFetch: a one-shot download or form post that a script starts by making it and
// then waits on by yielding it from a coroutine. It owns one web request, sent by the
// constructor, and shows its outcome as a body text, a failure text and the response headers
// with a status line. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"
#include "Managed/OndrelEngine/WebRequestModule/WebForm.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine
{
inline constexpr const char* kWebRequestWWWModuleAssembly = "OndrelEngine.OndrelWebRequestWWWModule.dll";

class WebFetch : public CustomYieldInstruction, public System::IDisposable
{
    MR_CLASS(WebFetch, CustomYieldInstruction)
public:
    using HeaderMap = Networking::OndrelWebRequest::HeaderMap;

    int32_t fetchPriority; // stored only: the transfer does not use it
    mr::Ref<Networking::OndrelWebRequest> fetchRequest;
    mr::Ref<HeaderMap> cachedHeaders; // built by the first read after completion

    /// A GET of the URL.
    void ctor(mr::String url);
    /// A POST of the form (an empty body for null).
    void ctor(mr::String url, mr::Ref<Networking::WebForm> form);
    /// A POST of the bytes, or a GET for null, with the form content type and these headers
    /// (a null dictionary raises NullReferenceException before anything is sent).
    void ctor(mr::String url, mr::Array<uint8_t> body, mr::Ref<HeaderMap> headers);

    bool get_keepWaiting() override { return !fetchRequest->get_isDone(); }
    bool get_isDone() { return fetchRequest->get_isDone(); }
    mr::String get_targetUrl() { return fetchRequest->get_targetUrl(); }
    /// Null while running and for answers below 400; the network error's text; else the status
    /// and its phrase.
    mr::String get_failureText();
    /// The response headers with the status line under "STATUS"; a new empty dictionary before
    /// completion.
    mr::Ref<HeaderMap> get_responseHeaderMap();
    /// The body as text; empty before completion (except for local files, which it waits for).
    mr::String get_bodyText();
    void set_fetchPriority(int32_t value) { fetchPriority = value; }
    void Dispose() override { fetchRequest->Dispose(); }

    /// The reason phrase of a status code; empty for codes without one.
    static mr::String StatusPhrase(int64_t status);

private:
    bool WaitUntilDone();
};
} // namespace OndrelEngine
