/*
 * Runs HTTP and HTTPS transfers on one background thread that drives a libcurl multi handle.
 * Start, cancel and resume requests are queued under a mutex and picked up by that thread, which
 * calls the delegate from its loop or from curl's callbacks. A followed redirect or an answered
 * login challenge tears the transfer down and launches a new one for the same connection.
 * Cancelling sets a flag that the callbacks test, and the handle is freed later, outside curl. The
 * synchronous call is a wait on top of the same machinery.
 */
#include "Platform/Foundation/URLConnection.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "Platform/Foundation/BoundStreamPair.h"
#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/HTTPResponseHeaders.h"
#include "Platform/Foundation/NSLog.h"

namespace
{
// libcurl's functions. Only called where the connection thread runs, which it does only once the
// library has loaded.
const CurlLibrary& Curl()
{
    return *GetCurlLibrary();
}

// A 401 answer is held while its challenge is asked; a larger body than this is not kept.
constexpr size_t kHeldChallengeBodyLimit = 1024 * 1024;
// Timeouts at or above a year mean none (the transports pass the largest value they have).
constexpr double kNoTimeoutSeconds = 365.0 * 24.0 * 3600.0;
// The connect limit of a request without a time-out.
constexpr long kDefaultConnectTimeoutSeconds = 60;

struct URLErrorRow
{
    int64_t code;
    const char* description;
};

// The unknown row must stay first: URLErrorDescription answers with it for a code that has no row.
const URLErrorRow g_URLErrorRows[] = {
    {NSURLErrorUnknown, "An unknown error occurred."},
    {NSURLErrorCancelled, "The request was cancelled."},
    {NSURLErrorBadURL, "The URL is not valid."},
    {NSURLErrorTimedOut, "The request timed out."},
    {NSURLErrorUnsupportedURL, "The URL is not supported."},
    {NSURLErrorCannotFindHost, "A server with the specified host name could not be found."},
    {NSURLErrorCannotConnectToHost, "Could not connect to the server."},
    {NSURLErrorNetworkConnectionLost, "The network connection was lost."},
    {NSURLErrorBadServerResponse, "The server sent a reply that is not valid."},
    {NSURLErrorUserCancelledAuthentication, "The request needs credentials that were not given."},
    {NSURLErrorDataLengthExceedsMaximum, "The resource is larger than allowed."},
    {NSURLErrorSecureConnectionFailed, "A secure connection to the server could not be made."},
    {NSURLErrorServerCertificateUntrusted, "The server's certificate is not trusted."},
};

std::mutex g_TrustedCAMutex;
std::string g_TrustedCAFile;

std::string TrustedCAFile()
{
    std::lock_guard<std::mutex> lock(g_TrustedCAMutex);
    return g_TrustedCAFile;
}
} // namespace

// Groups libcurl's results into the few failure codes a delegate sees; a result without a case,
// CURLE_OK included, becomes NSURLErrorUnknown. The write error curl reports when a callback
// returns 0 has no case, because Complete deals with cancels, redirects and oversized headers
// before it asks for a code.
int64_t URLErrorCodeForTransferResult(int curlResult)
{
    switch (static_cast<CURLcode>(curlResult))
    {
    case CURLE_OPERATION_TIMEDOUT:
        return NSURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NSURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return NSURLErrorCannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return NSURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return NSURLErrorBadServerResponse;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return NSURLErrorUnsupportedURL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return NSURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return NSURLErrorServerCertificateUntrusted;
    case CURLE_FILESIZE_EXCEEDED:
        return NSURLErrorDataLengthExceedsMaximum;
    case CURLE_ABORTED_BY_CALLBACK:
        return NSURLErrorCancelled;
    default:
        return NSURLErrorUnknown;
    }
}

const char* URLErrorDescription(int64_t code)
{
    for (const URLErrorRow& row : g_URLErrorRows)
        if (row.code == code)
            return row.description;
    return g_URLErrorRows[0].description;
}

void SetURLConnectionTrustedCAFileForTesting(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_TrustedCAMutex);
    g_TrustedCAFile = path;
}

// Lets the first answer win and tells the caller whether it was this one. Complete reads the
// answer as soon as the delegate call returns, so a delegate has to answer inside that call; a
// later answer has no effect on the connection.
bool NSURLAuthenticationChallenge::Settle(Answer answer)
{
    if (m_Answer != Answer::kNone)
        return false;
    m_Answer = answer;
    return true;
}

void NSURLAuthenticationChallenge::UseCredential(const std::string& user, const std::string& password, int persistence)
{
    if (!Settle(Answer::kCredential))
        return;
    m_User = user;
    m_Password = password;
    m_Persistence = persistence;
}

// Everything a connection carries. Fields below "connection thread" belong to that thread alone.
struct URLConnectionState
{
    // A plain pointer, since a counted one would form a cycle and the connection could never be
    // freed. It goes to curl as callback data and stays valid because the loader's active list
    // holds a reference until the handle is gone.
    NSURLConnection* owner = nullptr;
    NSRef<NSMutableURLRequest> originalRequest;
    NSRef<NSURLConnectionDataDelegate> delegate; // dropped when the connection ends
    // Gives only its limit on running connections; the delegate is called on the connection
    // thread, not on this queue.
    NSRef<NSOperationQueue> queue;
    // Recursive because a delegate may cancel its own connection from within a call, and Cancel
    // takes the same mutex.
    std::recursive_mutex deliveryMutex; // held around each delegate call
    std::atomic<bool> cancelled{false};
    std::atomic<bool> started{false};

    // Connection thread.
    NSRef<NSMutableURLRequest> request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool active = false;       // counted against its queue's cap
    bool ended = false;
    HTTPResponseHeaderReader head; // the header lines of the current answer
    bool responseDelivered = false;
    NSRef<NSHTTPURLResponse> response;
    int64_t abortCode = 0;     // our own reason to stop the transfer (a failure code)
    bool challengePending = false;
    std::string challengeMethod;
    std::string heldBody;
    NSRef<NSMutableURLRequest> followRequest; // a redirect the delegate chose to follow
    int64_t authFailures = 0;
    bool haveCredentials = false;
    std::string credentialUser;
    std::string credentialPassword;
    long credentialAuth = CURLAUTH_BASIC;
    int64_t uploadTotal = 0;   // streamed body bytes handed to curl
    curl_off_t uploadReported = 0;
    bool uploadPaused = false;

    // The flag is tested under the mutex that Cancel takes to set it, so once Cancel has returned
    // on another thread no delegate call is running and none begins. A skipped call is silent; a
    // caller that needs to know, such as Admit, sets a variable inside its lambda.
    template<class Fn>
    void Deliver(Fn&& call)
    {
        std::lock_guard<std::recursive_mutex> lock(deliveryMutex);
        if (!cancelled.load(std::memory_order_acquire) && delegate)
            call(delegate.Get());
    }
};

namespace
{
// The one connection thread and its multi handle.
class URLConnectionLoader
{
public:
    static URLConnectionLoader& Get()
    {
        // Never destroyed: connections may still be running while the process ends.
        static URLConnectionLoader* loader = new URLConnectionLoader();
        return *loader;
    }

    void PostStart(NSURLConnection* connection) { Post(m_Starts, connection); }
    void PostCancel(NSURLConnection* connection) { Post(m_Cancels, connection); }
    void PostResume(NSURLConnection* connection) { Post(m_Resumes, connection); }
    bool IsLoaderThread() const { return std::this_thread::get_id() == m_ThreadId; }

private:
    URLConnectionLoader()
    {
        // The library initialises itself once when it is opened.
        m_Loaded = GetCurlLibrary(&m_LoadError) != nullptr;
        if (m_Loaded)
            m_Multi = Curl().multi_init();
        std::thread thread([this] { Run(); });
        m_ThreadId = thread.get_id();
        thread.detach();
    }

    // Stores a counted reference, so the caller may let go of the connection straight after
    // posting. The entry goes in before the wake-up, and curl remembers a wake-up sent while
    // nobody polls, so a post that lands between the swap and the poll in Run is not left waiting
    // for the one-second limit.
    void Post(std::vector<NSRef<NSURLConnection>>& list, NSURLConnection* connection)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            list.emplace_back(connection);
        }
        if (m_Loaded)
            Curl().multi_wakeup(m_Multi);
        else
            m_Posted.notify_one();
    }

    void Run()
    {
        for (;;)
        {
            std::vector<NSRef<NSURLConnection>> starts, cancels, resumes;
            {
                // The lists are swapped out so that the lock is held for a moment only: the
                // delegate calls below may call Start or Cancel, which lock the same plain mutex
                // and would deadlock.
                std::lock_guard<std::mutex> lock(m_Mutex);
                starts.swap(m_Starts);
                cancels.swap(m_Cancels);
                resumes.swap(m_Resumes);
            }
            if (!m_Loaded)
            {
                // Without the library every connection fails at once with the reason.
                for (NSRef<NSURLConnection>& connection : cancels)
                    End(connection.Get());
                for (NSRef<NSURLConnection>& connection : starts)
                    if (!connection->State().cancelled.load() && !connection->State().ended)
                        Fail(connection.Get(), NSURLErrorUnknown, m_LoadError.c_str());
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Posted.wait(lock, [this] { return !m_Starts.empty() || !m_Cancels.empty() || !m_Resumes.empty(); });
                continue;
            }
            // Cancels come before starts. When a connection is started and cancelled before the
            // thread wakes, both lists hold it: End marks it ended here and Admit then passes it
            // over, so no request goes out.
            for (NSRef<NSURLConnection>& connection : cancels)
                End(connection.Get());
            for (NSRef<NSURLConnection>& connection : starts)
                Admit(connection);
            for (NSRef<NSURLConnection>& connection : resumes)
            {
                URLConnectionState& state = connection->State();
                if (state.easy && state.uploadPaused && !state.ended)
                {
                    state.uploadPaused = false;
                    Curl().easy_pause(state.easy, CURLPAUSE_CONT);
                }
            }
            int running = 0;
            Curl().multi_perform(m_Multi, &running);
            int left = 0;
            while (CURLMsg* message = Curl().multi_info_read(m_Multi, &left))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                // The handle's private pointer leads back to its connection. The result is passed
                // by value, because Complete can remove the handle, and the message is not valid
                // after that.
                void* privateData = nullptr;
                Curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
                Complete(static_cast<NSURLConnection*>(privateData), message->data.result);
            }
            starts.clear();
            cancels.clear();
            resumes.clear();
            Curl().multi_poll(m_Multi, nullptr, 0, 1000, nullptr);
        }
    }

    int ActiveCount(NSOperationQueue* queue) const
    {
        auto it = m_ActivePerQueue.find(queue);
        return it == m_ActivePerQueue.end() ? 0 : it->second;
    }

    bool HasRoom(NSOperationQueue* queue) const
    {
        if (queue == nullptr)
            return true;
        const int limit = queue->MaxConcurrentOperationCount();
        return limit <= 0 || ActiveCount(queue) < limit;
    }

    void Admit(const NSRef<NSURLConnection>& connection)
    {
        URLConnectionState& state = connection->State();
        if (state.cancelled.load() || state.ended)
            return;
        if (!HasRoom(state.queue.Get()))
        {
            m_Waiting.push_back(connection);
            return;
        }
        state.active = true;
        ++m_ActivePerQueue[state.queue.Get()];
        m_Active.push_back(connection);
        // The delegate sees the first request before it is sent and may replace it.
        NSRef<NSMutableURLRequest> request = state.originalRequest->Copy();
        NSRef<NSMutableURLRequest> chosen;
        // Tells two empty answers apart. It stays false when the call was skipped for a cancel or
        // a missing delegate, and the connection ends without a word; a delegate that was asked
        // and chose null gets ConnectionDidFinishLoading with no response before it.
        bool asked = false;
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
            asked = true;
            chosen = delegate->ConnectionWillSendRequest(connection.Get(), request.Get(), nullptr);
        });
        if (!asked)
            return End(connection.Get());
        if (!chosen)
            return Finish(connection.Get(), 0);
        Launch(connection.Get(), chosen);
    }

    // Gives freed places to waiting connections in the order they came. One whose queue is still
    // full is stepped over, so it does not hold up connections of other queues behind it;
    // cancelled ones are dropped on the way.
    void AdmitWaiting()
    {
        for (auto it = m_Waiting.begin(); it != m_Waiting.end();)
        {
            URLConnectionState& state = (*it)->State();
            if (state.cancelled.load() || state.ended)
            {
                it = m_Waiting.erase(it);
                continue;
            }
            if (!HasRoom(state.queue.Get()))
            {
                ++it;
                continue;
            }
            // The copy keeps the connection alive once its entry is erased. The entry goes first,
            // since Admit may fail the connection at once and come back into this function through
            // End.
            NSRef<NSURLConnection> connection = *it;
            it = m_Waiting.erase(it);
            Admit(connection);
            it = m_Waiting.begin(); // admitting may have ended others; start over
        }
    }

    // Frees the header list last, because curl uses the list in place and does not copy it. Must
    // not be reached from a curl callback, where a handle may not be removed: the callbacks set
    // state and return a stopping value, and Complete does the rest.
    void ReleaseEasy(URLConnectionState& state)
    {
        if (state.easy)
        {
            Curl().multi_remove_handle(m_Multi, state.easy);
            Curl().easy_cleanup(state.easy);
            state.easy = nullptr;
        }
        if (state.headerList)
        {
            Curl().slist_free_all(state.headerList);
            state.headerList = nullptr;
        }
    }

    // The connection is over (finished, failed or cancelled): its transfer, its delegate and its
    // place under the cap go.
    void End(NSURLConnection* connection)
    {
        URLConnectionState& state = connection->State();
        if (state.ended)
            return;
        state.ended = true;
        ReleaseEasy(state);
        {
            std::lock_guard<std::recursive_mutex> lock(state.deliveryMutex);
            state.delegate.Reset();
        }
        if (state.active)
        {
            state.active = false;
            --m_ActivePerQueue[state.queue.Get()];
        }
        // The active list may hold the last reference; without this one the erase could destroy
        // the connection while this function still runs.
        NSRef<NSURLConnection> keep(connection);
        m_Active.erase(std::remove_if(m_Active.begin(), m_Active.end(), [&](const NSRef<NSURLConnection>& c) { return c.Get() == connection; }),
            m_Active.end());
        AdmitWaiting();
    }

    // Reports before End, which drops the delegate. On a cancelled connection the report is
    // skipped and only the clean-up runs.
    void Fail(NSURLConnection* connection, int64_t code, const std::string& reason)
    {
        URLConnectionState& state = connection->State();
        NSRef<NSError> error = MakeNSRef<NSError>(NSURLErrorDomain, code, URLErrorDescription(code), reason);
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) { delegate->ConnectionDidFailWithError(connection, error.Get()); });
        End(connection);
    }

    void Finish(NSURLConnection* connection, int)
    {
        URLConnectionState& state = connection->State();
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) { delegate->ConnectionDidFinishLoading(connection); });
        End(connection);
    }

    static bool SetUp(URLConnectionState& state, CURL* easy);

    // First requests, followed redirects and retries with credentials all come through here and
    // get a new curl handle. What the earlier answer left behind is cleared: a followRequest still
    // set, for example, would make the header callback stop the new transfer at its first line.
    void Launch(NSURLConnection* connection, const NSRef<NSMutableURLRequest>& request)
    {
        URLConnectionState& state = connection->State();
        ReleaseEasy(state);
        state.request = request;
        state.head.Reset();
        state.responseDelivered = false;
        state.response.Reset();
        state.abortCode = 0;
        state.challengePending = false;
        state.heldBody.clear();
        state.followRequest.Reset();
        state.uploadReported = 0;
        state.uploadPaused = false;
        state.errorText[0] = '\0';
        NSURL* url = request->URL();
        if (url == nullptr || (url->Scheme() != "http" && url->Scheme() != "https") || url->Host().empty())
            return Fail(connection, NSURLErrorUnsupportedURL, "Only http and https URLs with a host are loaded.");
        state.easy = Curl().easy_init();
        if (state.easy == nullptr || !SetUp(state, state.easy))
            return Fail(connection, NSURLErrorUnknown, "The transfer could not be set up.");
        Curl().easy_setopt(state.easy, CURLOPT_PRIVATE, connection);
        Curl().multi_add_handle(m_Multi, state.easy);
    }

    void Complete(NSURLConnection* connection, CURLcode result);

    std::mutex m_Mutex;
    std::vector<NSRef<NSURLConnection>> m_Starts;
    std::vector<NSRef<NSURLConnection>> m_Cancels;
    std::vector<NSRef<NSURLConnection>> m_Resumes;
    std::condition_variable m_Posted; // wakes the thread when there is no library to poll with
    bool m_Loaded = false;
    std::string m_LoadError;
    CURLM* m_Multi = nullptr;
    std::thread::id m_ThreadId;
    std::vector<NSRef<NSURLConnection>> m_Active;
    std::deque<NSRef<NSURLConnection>> m_Waiting;
    std::map<NSOperationQueue*, int> m_ActivePerQueue;
};

// Decides what a complete set of headers leads to. An interim answer, a 401 with a challenge and a
// redirect that is followed leave responseDelivered false, which keeps their bodies from the
// delegate; other answers are delivered as the response.
void HeadersComplete(NSURLConnection* connection, URLConnectionState& state)
{
    const int64_t status = state.head.Status();
    const HTTPHeaderFields& headers = state.head.Headers();
    if (status >= 100 && status < 200)
    {
        state.head.ClearFields();
        return; // an interim answer; the real one follows
    }
    NSRef<NSURL> url(state.request->URL());
    state.response = MakeNSRef<NSHTTPURLResponse>(url, status, headers);
    if (status == 401)
    {
        if (const std::string* authenticate = headers.Find("WWW-Authenticate"))
        {
            state.challengePending = true;
            // Only the scheme at the start of the field counts, in any letter case: "Digest
            // realm=..." matches on its first 6 characters, and "Negotiate" becomes the default
            // method. A 401 without this field falls through to the code below.
            state.challengeMethod = EqualsIgnoringCase(authenticate->substr(0, 6), "Digest") ? NSURLAuthenticationMethodHTTPDigest
                : EqualsIgnoringCase(authenticate->substr(0, 5), "Basic")                   ? NSURLAuthenticationMethodHTTPBasic
                                                                                            : NSURLAuthenticationMethodDefault;
            return;
        }
    }
    if (NSRef<NSMutableURLRequest> next = MakeRedirectRequest(*state.request, status, headers))
    {
        NSRef<NSMutableURLRequest> chosen;
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
            chosen = delegate->ConnectionWillSendRequest(connection, next.Get(), state.response.Get());
        });
        if (state.cancelled.load())
            return;
        if (chosen)
        {
            state.followRequest = chosen;
            return;
        }
    }
    // Reached also by a redirect the delegate declined with null: a 302 and its body then go to
    // the delegate like an ordinary answer.
    state.responseDelivered = true;
    state.Deliver([&](NSURLConnectionDataDelegate* delegate) { delegate->ConnectionDidReceiveResponse(connection, state.response.Get()); });
}

// Gets one header line at a time. Returning 0 for a line stops the transfer with an error, which
// is how a cancel, a followed redirect or oversized headers end it; Complete reads the state, not
// curl's error, to tell which it was.
size_t OnURLConnectionHeader(char* data, size_t size, size_t count, void* user)
{
    NSURLConnection* connection = static_cast<NSURLConnection*>(user);
    URLConnectionState& state = connection->State();
    const size_t length = size * count;
    if (state.cancelled.load(std::memory_order_acquire) || state.followRequest)
        return 0;
    switch (state.head.Read(data, length))
    {
        case HTTPResponseHeaderReader::Line::kTooLarge:
            state.abortCode = NSURLErrorBadServerResponse;
            return 0;
        case HTTPResponseHeaderReader::Line::kStatus:
            // curl's own second round of a negotiated scheme replaces an earlier answer.
            state.challengePending = false;
            state.heldBody.clear();
            return length;
        case HTTPResponseHeaderReader::Line::kEnd:
            HeadersComplete(connection, state);
            return state.cancelled.load() || state.followRequest ? 0 : length;
        case HTTPResponseHeaderReader::Line::kField:
            break;
    }
    return length;
}

size_t OnURLConnectionData(char* data, size_t size, size_t count, void* user)
{
    NSURLConnection* connection = static_cast<NSURLConnection*>(user);
    URLConnectionState& state = connection->State();
    const size_t length = size * count;
    if (state.cancelled.load(std::memory_order_acquire))
        return 0;
    // The body of a 401 is taken from curl so that the transfer can end normally: Complete asks
    // the challenge only after CURLE_OK.
    if (state.challengePending)
    {
        if (state.heldBody.size() + length <= kHeldChallengeBodyLimit)
            state.heldBody.append(data, length);
        return length;
    }
    // Bytes that come with no response delivered are swallowed, and Complete then reports a bad
    // server reply.
    if (!state.responseDelivered)
        return length;
    state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
        delegate->ConnectionDidReceiveData(connection, reinterpret_cast<const uint8_t*>(data), length);
    });
    return state.cancelled.load() ? 0 : length;
}

size_t OnURLConnectionRead(char* buffer, size_t size, size_t count, void* user)
{
    NSURLConnection* connection = static_cast<NSURLConnection*>(user);
    URLConnectionState& state = connection->State();
    if (state.cancelled.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    NSInputStream* stream = state.request->HTTPBodyStream();
    size_t read = 0;
    NSRef<NSURLConnection> keep(connection);
    // When the stream has nothing yet, the lambda is its way to wake the transfer. It only posts,
    // so it may run even before uploadPaused is set below: the connection thread reads the resume
    // list after this callback has returned. The captured reference keeps the connection alive
    // meanwhile.
    const NSInputStream::ReadResult result = stream->Read(reinterpret_cast<uint8_t*>(buffer), size * count, read,
        [keep] { URLConnectionLoader::Get().PostResume(keep.Get()); });
    switch (result)
    {
    case NSInputStream::ReadResult::kData:
        state.uploadTotal += static_cast<int64_t>(read);
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
            delegate->ConnectionDidSendBodyData(connection, static_cast<int64_t>(read), state.uploadTotal, -1);
        });
        return read;
    case NSInputStream::ReadResult::kEmpty:
        state.uploadPaused = true;
        return CURL_READFUNC_PAUSE;
    case NSInputStream::ReadResult::kEnd:
    default:
        return 0;
    }
}

// Turns curl's running total into steps. If uploaded goes 0, 4096, 4096, 10000, the delegate hears
// of 4096 bytes, nothing for the repeat, then 5904 bytes with a total of 10000. A return of 1
// makes curl abort the transfer.
int OnURLConnectionProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded)
{
    NSURLConnection* connection = static_cast<NSURLConnection*>(user);
    URLConnectionState& state = connection->State();
    if (state.cancelled.load(std::memory_order_acquire))
        return 1;
    // A body in memory reports what curl sent; a streamed body reports as it is read.
    if (state.request->HTTPBodyStream() == nullptr && uploaded > state.uploadReported)
    {
        const curl_off_t written = uploaded - state.uploadReported;
        state.uploadReported = uploaded;
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
            delegate->ConnectionDidSendBodyData(connection, written, uploaded, uploadTotal);
        });
    }
    return state.cancelled.load() ? 1 : 0;
}

// The URL, the allowed protocols and the CA file decide the result. curl copies string options, so
// locals will do for them; it does not copy the body, the header list or the error buffer, which
// therefore live in the state or its request.
bool URLConnectionLoader::SetUp(URLConnectionState& state, CURL* easy)
{
    NSMutableURLRequest& request = *state.request;
    const std::string url = request.URL()->LoggableString();
    bool ok = Curl().easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok &= Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects must come back as plain answers, so that HeadersComplete can show them to the
    // delegate.
    Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caFile = TrustedCAFile();
    if (!caFile.empty())
        ok &= Curl().easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorText);
    Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnURLConnectionHeader);
    Curl().easy_setopt(easy, CURLOPT_HEADERDATA, state.owner);
    Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnURLConnectionData);
    Curl().easy_setopt(easy, CURLOPT_WRITEDATA, state.owner);
    Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnURLConnectionProgress);
    Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, state.owner);
    Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const double timeout = request.TimeoutInterval();
    // Zero, negative, infinite and NaN intervals count as no time-out, as does a year or more. For
    // 2.5 seconds the connect limit is 2500 ms and the idle limit 3 seconds; for 0.25 they are 250
    // ms and 1 second, because curl counts idle time in whole seconds.
    if (std::isfinite(timeout) && timeout > 0.0 && timeout < kNoTimeoutSeconds)
    {
        Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000.0)));
        // The idle limit: less than one byte a second for the whole interval ends the transfer.
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeout))));
    }
    else
    {
        // A request without a time-out may still not wait forever for a dead address.
        Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kDefaultConnectTimeoutSeconds);
    }

    const std::string& method = request.HTTPMethod();
    const bool streamed = request.HTTPBodyStream() != nullptr;
    const bool hasBody = streamed || !request.HTTPBody().empty();
    // POST mode is what makes curl send a body from memory or from the read callback, so any
    // method with a body uses it; a PUT then only has its name put over POST.
    if (hasBody)
    {
        Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        if (streamed)
        {
            Curl().easy_setopt(easy, CURLOPT_READFUNCTION, &OnURLConnectionRead);
            Curl().easy_setopt(easy, CURLOPT_READDATA, state.owner);
        }
        else
        {
            // The size is given so that a body with zero bytes in it is sent whole. The data is
            // read straight from the request, which state.request holds for the whole transfer.
            Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.HTTPBody().size()));
            Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, request.HTTPBody().data());
        }
        if (method != "POST")
            Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    else if (method == "HEAD")
    {
        Curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
    else if (method != "GET")
    {
        Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    bool expectGiven = false;
    for (const HTTPHeaderFields::Field& field : request.AllHTTPHeaderFields().Fields())
    {
        if (field.first.find_first_of("\r\n:") != std::string::npos || field.second.find_first_of("\r\n") != std::string::npos)
            continue; // a field that would split the request is never sent
        expectGiven |= EqualsIgnoringCase(field.first, "Expect");
        // An empty value needs a form of its own: curl takes "Name:" as an order to leave that
        // header out, and "Name;" as a header with nothing after the colon. So "X-A" with no value
        // becomes "X-A;" and with the value 1 it becomes "X-A: 1".
        const std::string line = field.second.empty() ? field.first + ";" : field.first + ": " + field.second;
        state.headerList = Curl().slist_append(state.headerList, line.c_str());
    }
    if (!expectGiven)
        state.headerList = Curl().slist_append(state.headerList, "Expect:"); // no waiting for "100 Continue"
    Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, state.headerList);

    if (state.haveCredentials)
    {
        // With Digest, curl needs the server's nonce, so it sends the request, takes a 401 and
        // sends again within the same transfer. The header callback sees both answers, and the
        // status line of the second clears the challenge held for the first.
        Curl().easy_setopt(easy, CURLOPT_HTTPAUTH, state.credentialAuth);
        Curl().easy_setopt(easy, CURLOPT_USERNAME, state.credentialUser.c_str());
        Curl().easy_setopt(easy, CURLOPT_PASSWORD, state.credentialPassword.c_str());
    }
    return ok;
}

// Settles a finished transfer. The order of the tests matters: a cancel, a redirect and oversized
// headers all stop curl from a callback, so the result is then an error that says nothing of the
// cause, and the state has to be read first.
void URLConnectionLoader::Complete(NSURLConnection* connection, CURLcode result)
{
    NSRef<NSURLConnection> keep(connection);
    URLConnectionState& state = connection->State();
    if (state.ended)
        return;
    if (state.cancelled.load())
        return End(connection);
    if (state.followRequest)
    {
        // A reference of its own is needed: Launch clears state.followRequest before it reads the
        // URL from the request it was passed, and a reference to that very field would be empty by
        // then.
        NSRef<NSMutableURLRequest> next = state.followRequest;
        return Launch(connection, next);
    }
    if (state.abortCode != 0)
        return Fail(connection, state.abortCode, "The server's reply headers are too large.");
    if (state.challengePending && result == CURLE_OK)
    {
        NSURL* url = state.request->URL();
        NSRef<NSURLAuthenticationChallenge> challenge = MakeNSRef<NSURLAuthenticationChallenge>(state.challengeMethod, url->Host(), state.authFailures);
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
            delegate->ConnectionWillSendRequestForAuthenticationChallenge(connection, challenge.Get());
        });
        if (state.cancelled.load())
            return End(connection);
        NSURLAuthenticationChallenge::Answer answer = challenge->GetAnswer();
        std::string user = challenge->CredentialUser();
        std::string password = challenge->CredentialPassword();
        // Take a URL with a user in it and a delegate that leaves the challenge alone. The first
        // 401 finds authFailures at 0, takes the URL's user and password and launches again. If a
        // second 401 comes, authFailures is 1, this test fails, and the 401 is delivered as the
        // result.
        if ((answer == NSURLAuthenticationChallenge::Answer::kDefault || answer == NSURLAuthenticationChallenge::Answer::kNone)
            && state.authFailures == 0 && state.originalRequest->URL()->HasUser())
        {
            // The system's own handling: the URL's credentials, once.
            answer = NSURLAuthenticationChallenge::Answer::kCredential;
            user = state.originalRequest->URL()->User();
            password = state.originalRequest->URL()->Password();
        }
        if (answer == NSURLAuthenticationChallenge::Answer::kCancel)
            return Fail(connection, NSURLErrorUserCancelledAuthentication, "The authentication challenge was cancelled.");
        if (answer == NSURLAuthenticationChallenge::Answer::kCredential)
        {
            ++state.authFailures;
            state.haveCredentials = true;
            state.credentialUser = user;
            state.credentialPassword = password;
            state.credentialAuth = state.challengeMethod == NSURLAuthenticationMethodHTTPDigest ? CURLAUTH_DIGEST : CURLAUTH_BASIC;
            NSRef<NSMutableURLRequest> again = state.request;
            return Launch(connection, again);
        }
        // Without credentials the 401 answer is the result.
        state.challengePending = false;
        state.responseDelivered = true;
        state.Deliver([&](NSURLConnectionDataDelegate* delegate) { delegate->ConnectionDidReceiveResponse(connection, state.response.Get()); });
        if (!state.heldBody.empty())
            state.Deliver([&](NSURLConnectionDataDelegate* delegate) {
                delegate->ConnectionDidReceiveData(connection, reinterpret_cast<const uint8_t*>(state.heldBody.data()), state.heldBody.size());
            });
        return Finish(connection, 0);
    }
    if (result == CURLE_OK)
    {
        if (!state.responseDelivered)
            return Fail(connection, NSURLErrorBadServerResponse, "The server sent no reply headers.");
        return Finish(connection, 0);
    }
    int64_t code = URLErrorCodeForTransferResult(result);
    // http and https were checked before the transfer began: an unsupported protocol now means
    // the server answered with something that is not HTTP.
    if (result == CURLE_UNSUPPORTED_PROTOCOL)
        code = NSURLErrorBadServerResponse;
    Fail(connection, code, state.errorText[0] ? state.errorText : Curl().easy_strerror(result));
}
} // namespace

NSURLConnection::NSURLConnection() : m_State(std::make_unique<URLConnectionState>())
{
    m_State->owner = this;
}

// Defined here because the unique_ptr can only destroy the state where URLConnectionState is a
// complete type.
NSURLConnection::~NSURLConnection() = default;

// The request is copied, so later changes by the caller do not reach the transfer. After an
// immediate start the loader holds its own reference, and dropping the returned one does not stop
// the transfer.
NSRef<NSURLConnection> NSURLConnection::Create(NSMutableURLRequest* request, NSURLConnectionDataDelegate* delegate, bool startImmediately)
{
    if (request == nullptr)
        return nullptr;
    NSRef<NSURLConnection> connection = NSRef<NSURLConnection>::Adopt(new NSURLConnection());
    connection->m_State->originalRequest = request->Copy();
    connection->m_State->delegate = NSRef<NSURLConnectionDataDelegate>(delegate);
    if (startImmediately)
        connection->Start();
    return connection;
}

// Ignored once started, because the connection thread then reads the queue without a lock. A
// connection made with startImmediately has already started, so its queue cannot be set.
void NSURLConnection::SetDelegateQueue(NSOperationQueue* queue)
{
    if (!m_State->started.load())
        m_State->queue = NSRef<NSOperationQueue>(queue);
}

void NSURLConnection::Start()
{
    if (m_State->cancelled.load() || m_State->started.exchange(true))
        return;
    URLConnectionLoader::Get().PostStart(this);
}

void NSURLConnection::Cancel()
{
    {
        // Blocks while a delegate call runs on the connection thread, so the caller must not hold
        // a lock which that call needs. The transfer itself is torn down a little later, by the
        // connection thread.
        std::lock_guard<std::recursive_mutex> lock(m_State->deliveryMutex);
        if (m_State->cancelled.exchange(true))
            return;
    }
    if (m_State->started.load())
        URLConnectionLoader::Get().PostCancel(this);
    else
        m_State->delegate.Reset();
}

bool NSURLConnection::IsCancelled() const
{
    return m_State->cancelled.load();
}

NSMutableURLRequest* NSURLConnection::OriginalRequest() const
{
    return m_State->originalRequest.Get();
}

namespace
{
// Collects one connection's results for SendSynchronousRequest. Its methods run on the connection
// thread while the caller sleeps, so the mutex guards the fields they share.
class SynchronousURLDelegate : public NSURLConnectionDataDelegate
{
public:
    const char* ClassName() const override { return "SynchronousURLDelegate"; }
    void ConnectionDidReceiveResponse(NSURLConnection*, NSURLResponse* response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        this->response = NSRef<NSURLResponse>(response);
        data.clear(); // a later response replaces the body of an earlier one
    }
    void ConnectionDidReceiveData(NSURLConnection*, const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        data.append(reinterpret_cast<const char*>(bytes), length);
    }
    void ConnectionDidFailWithError(NSURLConnection*, NSError* failure) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = NSRef<NSError>(failure);
        done = true;
        condition.notify_all();
    }
    void ConnectionDidFinishLoading(NSURLConnection*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        condition.notify_all();
    }

    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    NSRef<NSURLResponse> response;
    NSRef<NSError> error;
    std::string data;
};
} // namespace

// Blocks the calling thread until the transfer fails or finishes. True means that no error was
// reported, whatever the HTTP status: a 404 gives true with its body in data.
bool NSURLConnection::SendSynchronousRequest(NSMutableURLRequest* request, NSRef<NSURLResponse>& response, NSRef<NSError>& error,
    std::string& data)
{
    response.Reset();
    error.Reset();
    data.clear();
    // The connection thread would wait here for calls that only it can make, and so forever; the
    // request is refused instead.
    if (URLConnectionLoader::Get().IsLoaderThread())
    {
        NSLog("A synchronous URL request cannot be sent from a connection callback.");
        error = MakeNSRef<NSError>(NSURLErrorDomain, NSURLErrorUnknown, URLErrorDescription(NSURLErrorUnknown));
        return false;
    }
    if (request == nullptr)
    {
        error = MakeNSRef<NSError>(NSURLErrorDomain, NSURLErrorBadURL, URLErrorDescription(NSURLErrorBadURL));
        return false;
    }
    NSRef<SynchronousURLDelegate> delegate = MakeNSRef<SynchronousURLDelegate>();
    NSRef<NSURLConnection> connection = Create(request, delegate.Get(), true);
    std::unique_lock<std::mutex> lock(delegate->mutex);
    // The transfer may be over before this line; the test of done under the lock catches that, and
    // spurious wake-ups too. A cancelled connection would never set done, but nothing here cancels
    // this one.
    delegate->condition.wait(lock, [&] { return delegate->done; });
    response = delegate->response;
    error = delegate->error;
    data.swap(delegate->data);
    return !error;
}
