// WebRequestDownload: the game's web download (IDownload) over the engine's managed web request:
// a GET with a buffer download handler, sent when opened. Its error text is null while the
// request runs and on success, the request's error text on a network error, and the status code
// followed by that text for an answer of 400 or more. The priority is stored and read by
// nothing. Disposing gives the request and its handler back. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Tasks/IDownload.h"
#include "Managed/OndrelEngine/WebRequestModule/OndrelWebRequest.h"

namespace Brelloq
{
class WebRequestDownload : public mr::Object, public IDownload
{
    MR_CLASS(WebRequestDownload, mr::Object)
public:
    mr::Ref<OndrelEngine::Networking::OndrelWebRequest> request;
    mr::Ref<OndrelEngine::Networking::DownloadHandlerBuffer> body;
    int32_t priority;

    void ctor() { Base::ctor(); }
    /// A started GET of the URL; null, with nothing left running, when the request refuses the URL.
    static mr::Ref<IDownload> Open(mr::String url);

    bool get_isDone() override;
    mr::String get_error() override;
    mr::String get_text() override;
    void SetPriority(int32_t value) override { priority = value; }
    void Dispose() override;
};
} // namespace Brelloq
