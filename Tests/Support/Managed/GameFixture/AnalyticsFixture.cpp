/*
 * Registers ScriptedWebDownload with the managed runtime under the fixture assembly's name. The
 * getters for error, text and headers give an empty result until done is set, so a test can fill
 * in the answer beforehand and release it by setting done.
 */
#include "Tests/Support/Managed/GameFixture/AnalyticsFixture.h"

#include "Tests/Support/Managed/GameFixture/GameFixture.h"

MR_DESCRIBE(GameFixture::ScriptedWebDownload, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedWebDownload");
    // Both interfaces are listed, though the C++ class names only IWebDownload as its base.
    c.Implements<Brelloq::IDownload>();
    c.Implements<Brelloq::IWebDownload>();
    MR_FIELD(c, url, mr::Public);
    MR_FIELD(c, body, mr::Public);
    MR_FIELD(c, requestHeaders, mr::Public);
    MR_FIELD(c, done, mr::Public);
    MR_FIELD(c, error, mr::Public);
    MR_FIELD(c, text, mr::Public);
    MR_FIELD(c, headers, mr::Public);
    MR_FIELD(c, priority, mr::Public);
    MR_FIELD(c, disposals, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_isDone, mr::Public).Virtual();
    MR_METHOD(c, get_error, mr::Public).Virtual();
    MR_METHOD(c, get_text, mr::Public).Virtual();
    MR_METHOD(c, SetPriority, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, get_responseHeaders, mr::Public).Virtual();
    MR_METHOD(c, get_url, mr::Public).Virtual();
}
