// ConnectivityProbe: tells whether the internet is really reachable by fetching the start of a
// known page and looking for a known text in it, which tells "no answer" (1) apart from "an answer
// that is not the page" (2, for example a network's sign-in page) and "reachable" (0). The fetch
// blocks the calling thread for at most timeoutSeconds and reads at most the characters asked
// for; it goes through the IProbeFetch seam (by default the framework's URL connection). The
// probe address, the expected text and the time limit are settings. Any attached thread, one
// check at a time per fetch object.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class IProbeFetch : public virtual mr::Interface
{
public:
    // The first maxChars characters of the body of a 200 to 298 answer, padded with NUL
    // characters to maxChars; the empty text for any other answer or any failure.
    virtual mr::String FetchStart(mr::String url, int32_t maxChars, double timeoutSeconds) = 0;
};

// The fetch over the framework's URL connection: HTTP and HTTPS only, redirects not followed,
// reading stops once enough bytes arrived (also for an endless body).
class ConnectionProbeFetch : public mr::Object, public IProbeFetch
{
    MR_CLASS(ConnectionProbeFetch, mr::Object)
public:
    void ctor() { Base::ctor(); }
    mr::String FetchStart(mr::String url, int32_t maxChars, double timeoutSeconds) override;
};

class ConnectivityProbe : public mr::Object
{
    MR_CLASS(ConnectivityProbe, mr::Object)
public:
    struct Statics
    {
        mr::String probeUrl;
        mr::String expectedText;
        double timeoutSeconds; // the blocking fetch's limit
        mr::Ref<IProbeFetch> fetch;
    };
    MR_STATICS(Statics)
public:
    static constexpr int32_t kProbeChars = 80;

    static void cctor();

    // 0 reachable, 1 nothing fetched, 2 fetched but not the expected page.
    static int32_t Check();
    static mr::String FetchStart(mr::String url, int32_t maxChars);

    static mr::String get_probeUrl() { return S().probeUrl; }
    static void set_probeUrl(mr::String url) { S().probeUrl = url; }
    static mr::String get_expectedText() { return S().expectedText; }
    static void set_expectedText(mr::String text) { S().expectedText = text; }
    static double get_timeoutSeconds() { return S().timeoutSeconds; }
    static void set_timeoutSeconds(double seconds) { S().timeoutSeconds = seconds; }
    static mr::Ref<IProbeFetch> get_fetch() { return S().fetch; }
    static void set_fetch(mr::Ref<IProbeFetch> value) { S().fetch = value; }
    // The settings as a new run has them (tests).
    static void ResetForTesting() { cctor(); }
};
} // namespace Brelloq
