/*
 * Loads a request over a connection and keeps the reply body as the page text. A load object
 * gathers bytes and any error under its mutex, then queues its end on the main run loop, where the
 * view takes the result and tells its delegate. m_Load marks the current load, so the end of a
 * replaced or stopped one is ignored.
 */
#include "Platform/UIKit/UIWebView.h"

#include <mutex>

#include "Platform/Foundation/NSRunLoop.h"

// One load: collects the reply on the connection thread and hands the end to the main run loop.
struct UIWebViewLoad : public NSURLConnectionDataDelegate
{
    const char* ClassName() const override { return "UIWebViewLoad"; }
    void ConnectionDidReceiveResponse(NSURLConnection*, NSURLResponse*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each response starts the body over: "abc", a second response, then "de" leaves "de".
        body.clear();
    }
    void ConnectionDidReceiveData(NSURLConnection*, const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void ConnectionDidFailWithError(NSURLConnection*, NSError* failure) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            error = NSRef<NSError>(failure);
        }
        End();
    }
    void ConnectionDidFinishLoading(NSURLConnection*) override { End(); }
    void End()
    {
        // The block's reference keeps the load alive until the main loop runs it; by then a stop
        // may have cleared the view.
        NSRef<UIWebViewLoad> self(this);
        NSRunLoop::Main().PerformBlock([self] {
            if (self->view)
                self->view->LoadEnded(self.Get());
        });
    }

    std::mutex mutex;
    std::string body;
    NSRef<NSError> error;
    NSRef<UIWebView> view; // main thread; dropped when the load ends or is stopped
    NSRef<NSURLConnection> connection;
    friend class UIWebView;
};

UIWebView::~UIWebView() = default;

void UIWebView::LoadRequest(NSMutableURLRequest* request)
{
    StopLoading();
    NSRef<UIWebViewLoad> load = MakeNSRef<UIWebViewLoad>();
    load->view = NSRef<UIWebView>(this);
    m_Load = load.Get();
    if (m_Delegate)
        m_Delegate->WebViewDidStartLoad(this);
    if (m_Load != load.Get())
        return; // the delegate started another load or stopped this one
    if (request == nullptr)
    {
        // A null request fails through the same queued end, so the start callback still comes
        // first.
        load->error = MakeNSRef<NSError>(NSURLErrorDomain, NSURLErrorBadURL, URLErrorDescription(NSURLErrorBadURL));
        load->End();
        return;
    }
    load->connection = NSURLConnection::Create(request, load.Get(), true);
}

void UIWebView::LoadHTMLString(const std::string& html, NSURL*)
{
    // Makes no delegate calls, and a load still running replaces this text if it succeeds.
    m_PageText = html;
}

void UIWebView::StopLoading()
{
    if (m_Load == nullptr)
        return;
    UIWebViewLoad* load = m_Load;
    m_Load = nullptr;
    if (load->connection)
        load->connection->Cancel();
    load->view.Reset(); // may release this view's last reference: nothing of it is used after this
}

void UIWebView::LoadEnded(UIWebViewLoad* load)
{
    if (m_Load != load)
        return;
    // Dropping the load's reference below could otherwise destroy this view before the delegate
    // calls.
    NSRef<UIWebView> keep(this);
    // Cleared before the delegate hears, so a load it starts from its callback stays current.
    m_Load = nullptr;
    NSRef<NSError> error;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(load->mutex);
        error = load->error;
        body.swap(load->body);
    }
    load->view.Reset();
    load->connection.Reset();
    // A failed load leaves the previous page text in place.
    if (!error)
        m_PageText = body;
    if (m_Delegate)
    {
        if (error)
            m_Delegate->WebViewDidFailLoadWithError(this, error.Get());
        else
            m_Delegate->WebViewDidFinishLoad(this);
    }
}
