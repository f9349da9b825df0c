// The web view of the UIKit stand-in: it loads a request through the URL connections and keeps
// the text it got, or an HTML text it is given; nothing is drawn. The delegate hears of the start
// at once and of the end (finished or failed) on a later turn of the main run loop. The view stays
// alive while a load runs. Main thread only.
#pragma once

#include <string>

#include "Platform/Foundation/URLConnection.h"
#include "Platform/UIKit/UIView.h"

class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() = default;
    virtual void WebViewDidStartLoad(UIWebView*) {}
    virtual void WebViewDidFinishLoad(UIWebView*) {}
    virtual void WebViewDidFailLoadWithError(UIWebView*, NSError*) {}
};

struct UIWebViewLoad;

class UIWebView : public UIView
{
public:
    explicit UIWebView(CGRect frame = CGRect()) : UIView(frame) {}
    const char* ClassName() const override { return "UIWebView"; }

    /// Not retained, as the platform's delegates.
    UIWebViewDelegate* Delegate() const { return m_Delegate; }
    void SetDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    bool ScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetScalesPageToFit(bool value) { m_ScalesPageToFit = value; }

    /// Starts loading (a load under way is stopped first). A null request fails at once.
    void LoadRequest(NSMutableURLRequest* request);
    /// Shows the text; `baseURL` may be null.
    void LoadHTMLString(const std::string& html, NSURL* baseURL);
    void StopLoading();
    bool IsLoading() const { return m_Load != nullptr; }
    /// The page's text: the last load's body or the HTML given.
    const std::string& PageText() const { return m_PageText; }

private:
    ~UIWebView() override;
    friend struct UIWebViewLoad;
    void LoadEnded(UIWebViewLoad* load);
    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    std::string m_PageText;
    UIWebViewLoad* m_Load = nullptr; // owned by the load's connection delegate
};
