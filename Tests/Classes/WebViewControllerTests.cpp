// The in-app web page, the URL hand-off, the store-review request and the asynchronous request
// helper, with the main run loop turned until the awaited end (bounded).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Classes/UI/WebViewController.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/URLOpening.h"
#include "Tests/Classes/ShellFixture.h"
#include "Tests/Support/WWWTestServer.h"

namespace
{
class WebPageTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        window = MakeNSRef<UIWindow>(CGRect{{0, 0}, {320, 480}});
        window->MakeKeyAndVisible();
        UIApplication::SetStatusBarHidden(true);
        UIApplication::ResetOpenedURLs();
        SKStoreReviewController::Reset();
    }
    void TearDown() override
    {
        window.Reset();
        UIApplication::SetStatusBarHidden(false);
        UIApplication::ResetOpenedURLs();
        SKStoreReviewController::Reset();
        ShellFixture::TearDown();
    }
    NSRef<UIWindow> window;
};
} // namespace

TEST_F(WebPageTest, PageAndCloseButtonGoOnTheKeyWindowAndCloseTakesThemAway)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    NSRef<WebViewController> controller = MakeNSRef<WebViewController>();
    controller->Init();
    const CGRect page = controller->WebView()->Frame();
    const CGRect button = controller->CloseButton()->Frame();
    EXPECT_EQ((std::vector<double>{page.origin.x, page.origin.y, page.size.width, page.size.height}), (std::vector<double>{0, 16, 320, 432}));
    EXPECT_EQ((std::vector<double>{button.origin.x, button.origin.y, button.size.width, button.size.height}),
        (std::vector<double>{0, 448, 320, 32}));
    EXPECT_EQ(controller->CloseButton()->Title(UIControlStateNormal), "Close");
    EXPECT_EQ(controller->CloseButton()->ButtonType(), 1);
    EXPECT_TRUE(controller->WebView()->ScalesPageToFit());
    EXPECT_EQ(controller->WebView()->BackgroundColor(), UIColor::WhiteColor());

    // Closed while the page still loads (the server answers late).
    controller->Load(server.URL("/slow?s=0.5"));
    ASSERT_EQ(window->Subviews().size(), 2u);
    EXPECT_EQ(window->Subviews()[0].Get(), controller->WebView());
    EXPECT_EQ(window->Subviews()[1].Get(), controller->CloseButton());
    EXPECT_FALSE(UIApplication::IsStatusBarHidden());
    EXPECT_TRUE(controller->WebView()->IsLoading());
    controller->CloseButton()->SendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(window->Subviews().empty());
    EXPECT_TRUE(UIApplication::IsStatusBarHidden());
    ASSERT_FALSE(engine.trace.empty());
    EXPECT_EQ(engine.trace.back(), "SetPlayerState 0");
    EXPECT_TRUE(TurnMainLoopUntil([&] { return !controller->WebView()->IsLoading(); }));
    EXPECT_EQ(controller->WebView()->PageText(), "slow");
}

TEST_F(WebPageTest, AFailedLoadShowsTheErrorInRed)
{
    int port = 0;
    {
        WWWTestServer gone;
        ASSERT_TRUE(gone.Running());
        port = gone.Port();
    }
    NSRef<WebViewController> controller = MakeNSRef<WebViewController>();
    controller->Init();
    controller->Load("http://127.0.0.1:" + std::to_string(port) + "/page");
    ASSERT_TRUE(TurnMainLoopUntil([&] { return !controller->WebView()->IsLoading(); }));
    EXPECT_EQ(controller->WebView()->PageText(), std::string("<html><center><font size=+5 color='red'>An error occurred:<br>")
        + URLErrorDescription(NSURLErrorCannotConnectToHost) + "</font></center></html>");
}

TEST_F(WebPageTest, RequestsRunOnTheGivenQueue)
{
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    NSRef<NSOperationQueue> queue = MakeNSRef<NSOperationQueue>();
    std::mutex mutex;
    std::condition_variable done;
    bool called = false;
    bool onQueue = false;
    int64_t status = 0;
    std::string body;
    bool hadError = true;
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(NSURL::URLWithString(server.URL("/get")));
    CustomSendAsynchronousRequest(request.Get(), queue.Get(), [&](NSURLResponse* response, const std::string& data, NSError* error) {
        std::lock_guard<std::mutex> lock(mutex);
        onQueue = queue->IsCurrentQueue();
        status = response && response->IsHTTPResponse() ? static_cast<NSHTTPURLResponse*>(response)->StatusCode() : 0;
        body = data;
        hadError = error != nullptr;
        called = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(20), [&] { return called; }));
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "hello");
    EXPECT_FALSE(hadError);
}

TEST_F(WebPageTest, OpenURLRecordsOnlyURLs)
{
    OpenURL("https://u:secret@example.org/a?b=c%20d#e");
    OpenURL("not a url");
    OpenURL("");
    EXPECT_EQ(UIApplication::OpenedURLs(), std::vector<std::string>{"https://example.org/a?b=c%20d#e"});
}

TEST_F(WebPageTest, StoreReviewFromSystemTenPointThree)
{
    struct Row
    {
        const char* version;
        bool asked;
    };
    for (const Row& row : {Row{"10.2.1", false}, Row{"10.3", true}, Row{"11.4", true}})
    {
        SKStoreReviewController::Reset();
        UseProfile(row.version);
        EXPECT_EQ(RequestSystemStoreReview(), row.asked) << row.version;
        EXPECT_EQ(SKStoreReviewController::RequestCount(), row.asked ? 1 : 0) << row.version;
    }
}
