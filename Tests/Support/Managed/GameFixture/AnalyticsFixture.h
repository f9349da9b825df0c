// Fixture classes of "GameFixture.dll" for the analytics tests: a web download whose answer the
// test scripts (status, headers with the status line, body, error text) and which records what
// it was asked (URL, body, headers).
#pragma once

#include "Game/Tasks/IWebDownload.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace GameFixture
{
class ScriptedWebDownload : public mr::Object, public Brelloq::IWebDownload
{
    MR_CLASS(ScriptedWebDownload, mr::Object)
public:
    // Asked for.
    mr::String url;
    mr::Array<uint8_t> body; // null for a GET
    mr::Ref<HeaderMap> requestHeaders;
    // The answer.
    bool done;
    mr::String error;
    mr::String text;
    mr::Ref<HeaderMap> headers;
    int32_t priority;
    int32_t disposals;

    void ctor()
    {
        Base::ctor();
        priority = -1;
    }
    bool get_isDone() override { return done; }
    mr::String get_error() override { return done ? error : mr::String(); }
    mr::String get_text() override { return done ? text : mr::String(); }
    void SetPriority(int32_t value) override { priority = value; }
    void Dispose() override { ++disposals; }
    mr::Ref<HeaderMap> get_responseHeaders() override { return done ? headers : nullptr; }
    mr::String get_url() override { return url; }
};
} // namespace GameFixture
