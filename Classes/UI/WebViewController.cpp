/*
 * Shows a web page and a Close button directly on the key window. Init must run first, as it
 * builds both views; Load attaches them and starts the request, and Action detaches them but keeps
 * them, so Load can show them again.
 */
#include "Classes/UI/WebViewController.h"

#include "Classes/OndrelAppController.h"
#include "PlatformDependent/iPhonePlayer/EngineEntryPoints.h"
#include "Platform/UIKit/UIApplication.h"

void WebViewController::Init()
{
    // The two frames stack without a gap: 16 + 432 = 448, where the button begins, and 448 + 32 =
    // 480.
    m_webView = MakeNSRef<UIWebView>(CGRect{{0.0, 16.0}, {320.0, 432.0}});
    m_webView->SetBackgroundColor(UIColor::WhiteColor());
    m_webView->SetScalesPageToFit(true);
    m_webView->SetDelegate(this);
    m_closeButton = UIButton::ButtonWithType(1);
    m_closeButton->SetFrame(CGRect{{0.0, 448.0}, {320.0, 32.0}});
    m_closeButton->SetTitle("Close", UIControlStateNormal);
    m_closeButton->SetBackgroundColor(UIColor::ClearColor());
    // The button holds its target weakly, as the platform's target actions do.
    m_closeButton->AddTarget([this](NSObject* sender) { Action(sender); }, UIControlEventTouchUpInside);
}

void WebViewController::Load(const std::string& url)
{
    if (!m_webView)
        return;
    // Without a key window nothing is attached, yet the request below is still made.
    if (UIWindow* window = UIWindow::KeyWindow())
    {
        window->AddSubview(m_webView.Get());
        window->AddSubview(m_closeButton.Get());
    }
    UIApplication::SetStatusBarHidden(false);
    NSRef<NSURL> parsed = NSURL::URLWithString(url);
    NSRef<NSMutableURLRequest> request = parsed ? MakeNSRef<NSMutableURLRequest>(parsed) : nullptr;
    m_webView->LoadRequest(request.Get());
}

void WebViewController::Action(NSObject*)
{
    // Keeps the controller, and with it the button whose handler is running, alive until the
    // method ends.
    NSRef<WebViewController> keep(this);
    if (m_webView)
        m_webView->RemoveFromSuperview();
    if (m_closeButton)
        m_closeButton->RemoveFromSuperview();
    UIApplication::SetStatusBarHidden(true);
    ShellEngine().SetPlayerState(0);
}

void WebViewController::WebViewDidFailLoadWithError(UIWebView* webView, NSError* error)
{
    std::string page = kWebViewErrorPage;
    // The page text must keep its "%@": without it find returns npos and replace throws
    // std::out_of_range. page is a copy, so the constant stays intact for the next failure.
    const size_t marker = page.find("%@");
    page.replace(marker, 2, error ? error->LocalizedDescription() : std::string("(null)"));
    webView->LoadHTMLString(page, nullptr);
}

WebViewController::~WebViewController()
{
    if (m_webView)
    {
        m_webView->SetDelegate(nullptr); // a load still under way must not reach a gone controller
        m_webView->RemoveFromSuperview();
    }
    if (m_closeButton)
        m_closeButton->RemoveFromSuperview();
}
