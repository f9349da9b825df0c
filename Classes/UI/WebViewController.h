// A full-screen in-app web page with a Close button: the page and the button go onto the key
// window, the status bar shows while the page is up, and Close takes both away, hides the status
// bar and lets the player run. A page that fails to load shows the error in red. Nothing in the
// shell opens one; it is offered to native plug-ins. Main thread only.
#pragma once

#include <string>

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWebView.h"

inline constexpr const char* kWebViewErrorPage =
    "<html><center><font size=+5 color='red'>An error occurred:<br>%@</font></center></html>";

class WebViewController : public UIViewController, public UIWebViewDelegate
{
public:
    const char* ClassName() const override { return "WebViewController"; }
    /// The page (0, 16, 320, 432) and the button (0, 448, 320, 32), not yet shown.
    void Init();
    /// Shows the page and the button on the key window and loads the URL text.
    void Load(const std::string& url);
    /// The Close button's action.
    void Action(NSObject* sender);

    void WebViewDidStartLoad(UIWebView*) override {}
    void WebViewDidFinishLoad(UIWebView*) override {}
    void WebViewDidFailLoadWithError(UIWebView* webView, NSError* error) override;

    UIWebView* WebView() const { return m_webView.Get(); }
    UIButton* CloseButton() const { return m_closeButton.Get(); }

protected:
    ~WebViewController() override;

private:
    NSRef<UIWebView> m_webView;
    NSRef<UIButton> m_closeButton;
};
