/*
 * Fetches the first bytes of a page on a connection thread while the caller waits, then turns them
 * into text of fixed length and looks for the expected words. ProbeDelegate writes the answer into
 * a ProbeTransfer under its mutex and signals the condition variable; ConnectionProbeFetch waits
 * there with a time limit, copies the result and cancels. The padding done by BodyStart carries
 * meaning: a readable answer has a length above zero even when its body is empty, which is how
 * Check separates a wrong page from no answer.
 */
#include "Game/Online/ConnectivityProbe.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/URLConnection.h"

namespace Brelloq
{
namespace
{
// What the connection thread hands the waiting caller.
struct ProbeTransfer
{
    std::mutex mutex;
    std::condition_variable changed;
    // Set before the connection is created and not changed afterwards; the fields below change
    // under the mutex.
    size_t maxBytes = 0;
    bool finished = false;
    bool readable = false; // an HTTP answer of 200 to 298 arrived
    std::string body;
};

// Translates the connection's callbacks into transfer state. It shares ownership of the transfer,
// so a callback that comes after the caller has given up still writes to live memory.
class ProbeDelegate : public NSURLConnectionDataDelegate
{
public:
    explicit ProbeDelegate(std::shared_ptr<ProbeTransfer> transfer) : m_Transfer(std::move(transfer)) {}
    const char* ClassName() const override { return "ProbeDelegate"; }

    NSRef<NSMutableURLRequest> ConnectionWillSendRequest(NSURLConnection*, NSMutableURLRequest* request, NSURLResponse* redirect) override
    {
        // A redirect is an answer of its own (not the page): it is not followed.
        return redirect != nullptr ? NSRef<NSMutableURLRequest>() : NSRef<NSMutableURLRequest>(request);
    }
    void ConnectionDidReceiveResponse(NSURLConnection* connection, NSURLResponse* response) override
    {
        const bool http = response != nullptr && response->IsHTTPResponse();
        // An answer that is not HTTP gets status 0, which falls outside the accepted range.
        const int64_t status = http ? static_cast<NSHTTPURLResponse*>(response)->StatusCode() : 0;
        std::lock_guard<std::mutex> lock(m_Transfer->mutex);
        m_Transfer->readable = status >= 200 && status <= 298;
        // A refused status wakes the caller at once instead of waiting for a body.
        if (!m_Transfer->readable)
            FinishLocked(connection);
    }
    void ConnectionDidReceiveData(NSURLConnection* connection, const uint8_t* bytes, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Transfer->mutex);
        // Past this test the body is shorter than maxBytes, because filling it sets finished; the
        // subtraction below therefore cannot wrap. With maxBytes 320 and 300 bytes held, a block
        // of 50 adds 20 and finishes.
        if (m_Transfer->finished || !m_Transfer->readable)
            return;
        const size_t room = m_Transfer->maxBytes - m_Transfer->body.size();
        m_Transfer->body.append(reinterpret_cast<const char*>(bytes), size < room ? size : room);
        if (m_Transfer->body.size() >= m_Transfer->maxBytes)
            FinishLocked(connection); // enough: the rest of the body is never read
    }
    void ConnectionDidFailWithError(NSURLConnection*, NSError*) override
    {
        std::lock_guard<std::mutex> lock(m_Transfer->mutex);
        // A failure after a good status discards the part already read: the fetch gives the empty
        // text.
        m_Transfer->readable = false;
        m_Transfer->finished = true;
        m_Transfer->changed.notify_all();
    }
    void ConnectionDidFinishLoading(NSURLConnection*) override
    {
        std::lock_guard<std::mutex> lock(m_Transfer->mutex);
        m_Transfer->finished = true;
        m_Transfer->changed.notify_all();
    }

private:
    // The caller cancels the connection once it wakes; what still arrives is ignored.
    void FinishLocked(NSURLConnection*)
    {
        // Runs with the mutex already held by the callback; std::mutex is not recursive, so it
        // must not be locked again here.
        m_Transfer->finished = true;
        m_Transfer->changed.notify_all();
    }
    std::shared_ptr<ProbeTransfer> m_Transfer;
};

// The UTF-8 bytes as UTF-16 text, cut or padded with NULs to exactly `chars` units. A sequence
// cut off at the end of the bytes read is dropped rather than shown as a broken character.
mr::String BodyStart(const std::string& bytes, int32_t chars)
{
    std::u16string text;
    size_t i = 0;
    // The limit counts UTF-16 units, not characters, so a character beyond U+FFFF uses two.
    while (i < bytes.size() && text.size() < static_cast<size_t>(chars))
    {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        // The lead byte gives the sequence length: 0x41 is 1, 0xC3 is 2, 0xE2 is 3, 0xF0 is 4. A
        // stray continuation byte such as 0x80 gives 0 and becomes one replacement character.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0)
        {
            text.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (i + length > bytes.size())
            break;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // E2 82 AC the code goes 0x2, 0x82, 0x20AC, the euro sign.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t k = 1; k < length; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // A broken sequence skips only its lead, so the bytes after it are read afresh: C3 41
        // gives U+FFFD and then A.
        i += valid ? length : 1;
        if (!valid || code > 0x10FFFF)
            text.push_back(u'\uFFFD');
        else if (code >= 0x10000)
        {
            // With one unit left a surrogate pair would be split; the text ends here and that unit
            // is padded.
            if (text.size() + 2 > static_cast<size_t>(chars))
                break;
            // For U+1F600 the remainder is 0xF600, which gives the pair D83D DE00.
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            text.push_back(static_cast<char16_t>(code));
    }
    text.resize(static_cast<size_t>(chars), u'\0');
    return mr::String::FromUtf16(text.data(), text.size());
}
} // namespace

mr::String ConnectionProbeFetch::FetchStart(mr::String url, int32_t maxChars, double timeoutSeconds)
{
    // Also keeps a negative maxChars from turning into a huge size_t below.
    if (!url || maxChars <= 0)
        return mr::String::Empty();
    NSRef<NSURL> parsed = NSURL::URLWithString(url.ToUtf8());
    if (!parsed || (parsed->Scheme() != "http" && parsed->Scheme() != "https"))
        return mr::String::Empty();
    // Zero, a negative value and NaN all fail the comparison and give ten seconds.
    const double limit = timeoutSeconds > 0.0 ? timeoutSeconds : 10.0;
    auto transfer = std::make_shared<ProbeTransfer>();
    // Four bytes are enough for any character of the text asked for.
    transfer->maxBytes = static_cast<size_t>(maxChars) * 4;
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(parsed);
    request->SetTimeoutInterval(limit);
    // A locally cached page would look like an answer even with no network.
    request->SetCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    NSRef<ProbeDelegate> delegate = MakeNSRef<ProbeDelegate>(transfer);
    NSRef<NSURLConnection> connection = NSURLConnection::Create(request.Get(), delegate.Get(), true);
    // Callbacks may already have run by now; the wait tests finished first, so an early signal is
    // not lost.
    std::unique_lock<std::mutex> lock(transfer->mutex);
    // The limit holds for the whole fetch, so a server that sends a byte now and then cannot hold
    // the caller either.
    transfer->changed.wait_for(lock, std::chrono::duration<double>(limit), [&] { return transfer->finished; });
    // When the limit passes first, finished is still false and a partly read body is not used.
    const bool readable = transfer->finished && transfer->readable;
    const std::string body = transfer->body;
    lock.unlock();
    // Cancelled after unlocking, so a callback waiting for the mutex can go on.
    connection->Cancel();
    if (!readable)
        return mr::String::Empty();
    return BodyStart(body, maxChars);
}

void ConnectivityProbe::cctor()
{
    Statics& s = StaticsStorage();
    s.probeUrl = u"http://captive.brelloq.invalid/probe.html"_ms;
    s.expectedText = u"Brelloq online"_ms;
    s.timeoutSeconds = 10.0;
    s.fetch = mr::New<ConnectionProbeFetch>();
}

mr::String ConnectivityProbe::FetchStart(mr::String url, int32_t maxChars)
{
    mr::Ref<IProbeFetch> fetch = S().fetch;
    if (!fetch)
        return mr::String::Empty();
    mr::String text = fetch->FetchStart(url, maxChars, S().timeoutSeconds);
    // Another IProbeFetch may return null; Check calls get_Length on the result, so null becomes
    // the empty text.
    return text ? text : mr::String::Empty();
}

// The length is tested first, because the empty text stands for a failed fetch. A null expected
// text gives 2.
int32_t ConnectivityProbe::Check()
{
    mr::String text = FetchStart(S().probeUrl, kProbeChars);
    if (text.get_Length() == 0)
        return 1;
    mr::String expected = S().expectedText;
    // The match may start anywhere but must lie within the 80 units fetched: the default text has
    // 14, so it can start at index 66 at the latest.
    return expected && text.IndexOf(expected, System::StringComparison::Ordinal) >= 0 ? 0 : 2;
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IProbeFetch, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IProbeFetch");
    MR_METHOD(c, FetchStart, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ConnectionProbeFetch, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectionProbeFetch");
    c.Implements<Brelloq::IProbeFetch>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, FetchStart, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::ConnectivityProbe, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectivityProbe");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, probeUrl, mr::Private);
    MR_STATIC_FIELD(c, expectedText, mr::Private);
    MR_STATIC_FIELD(c, timeoutSeconds, mr::Private);
    MR_STATIC_FIELD(c, fetch, mr::Private);
    MR_STATIC_METHOD(c, Check, mr::Public);
    MR_STATIC_METHOD(c, FetchStart, mr::Public);
    // These four have setters, so the address, text, limit and fetch object can be replaced at run
    // time; Check reads them afresh on each call.
    MR_PROPERTY(c, probeUrl);
    MR_PROPERTY(c, expectedText);
    MR_PROPERTY(c, timeoutSeconds);
    MR_PROPERTY(c, fetch);
}
