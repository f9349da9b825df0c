/*
 * Engine callbacks for pause, quit, release and scene load all funnel into SetState, which decides
 * whether a session begins, continues or halts. It updates its own fields and the stored
 * preferences first, then tells the native listeners, then the managed notice, so both see
 * finished state. The callbacks are plain functions and reach the tracker through g_Service, so
 * that pointer must be set while hooks are installed. The cloud user id and the epoch clock stand
 * apart from the sessions: each is worked out on first use and kept for the life of the object.
 */
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Modules/OndrelWebRequest/CloudWebService/CloudServiceHandler.h"
#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/GUID.h"

namespace
{
OndrelConnectService* g_Service = nullptr;

// The argument order must match the parameter list of the managed method. The id survives the cast
// to a signed number unchanged, because NewSessionId leaves the top bit clear.
void CallManagedSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t playTime, bool newSession)
{
    // Without the analytics module's scripts nobody listens; that is no fault.
    ScriptingMethodPtr method = Scripting::FindMethodInAssembly("OndrelEngine.OndrelConnectModule.dll", "OndrelEngine.Analytics",
        "AnalyticsSessionInfo", "CallSessionStateChanged");
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddEnum(state);
    call.AddInt64(static_cast<int64_t>(sessionId));
    call.AddInt64(static_cast<int64_t>(playTime));
    call.AddBoolean(newSession);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

std::atomic<OndrelConnectService::ManagedNotice> g_ManagedNotice{&CallManagedSessionStateChanged};

// A pause or resume that arrives before the first start has no effect, since SetState accepts
// nothing but a start while stopped.
void OnPlayerPause(bool paused)
{
    if (g_Service != nullptr)
        g_Service->SetState(paused ? OndrelConnectService::kSessionPaused : OndrelConnectService::kSessionResumed);
}

// Registered on two lists, so it can run twice during one exit; the second call finds the state
// already stopped and SetState returns without a second notice.
void OnStopNotice()
{
    if (g_Service != nullptr)
        g_Service->SetState(OndrelConnectService::kSessionStopped);
}

void OnSceneAwakened(int, LoadIntegrationQueues&, int mode)
{
    if (g_Service != nullptr && (mode == kSceneLoadFirstScene || mode == 4))
        g_Service->SetState(OndrelConnectService::kSessionStarted);
}

// Accepts digits only, with no sign or spaces, and leaves value untouched on failure. Twenty
// characters is the length of the largest 64-bit number.
bool ParseDecimal(const core::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t result = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the sum cannot wrap. With result 1844674407370955161, a
        // digit 5 passes and gives UINT64_MAX, while a digit 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (result > (UINT64_MAX - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

core::string Decimal(uint64_t value)
{
    // Room for the 20 digits of UINT64_MAX and the terminating null.
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    return core::string(text);
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The id after "\"userid\":\"" in an older install's "values" text: exactly 32 hexadecimal digits
// followed by the closing quotation mark, else nothing.
bool UserIdInValues(const std::string& text, core::string& out)
{
    // Matched as raw text, not parsed as JSON, so a space around the colon means no match. The key
    // is 10 characters long: found at 1, the id starts at 11 and its closing quotation mark must
    // be at 43.
    static const char kKey[] = "\"userid\":\"";
    const size_t found = text.find(kKey);
    if (found == std::string::npos)
        return false;
    const size_t start = found + sizeof(kKey) - 1;
    const size_t end = text.find('"', start);
    if (end == std::string::npos || end - start != 32)
        return false;
    for (size_t i = start; i < end; ++i)
        if (!IsHexDigit(text[i]))
            return false;
    out.assign(text.c_str() + start, 32);
    return true;
}

bool ReadSmallFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Covers an empty file as well as a failed tellg, which gives -1, and bounds the allocation
    // below.
    if (size <= 0 || static_cast<uint64_t>(size) > OndrelEngine::CloudWebService::CloudServiceHandler::kMaxServiceFileSize)
        return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    in.read(out.data(), size);
    // A short read sets the stream's fail bit, so a partly read file is reported as a failure.
    return static_cast<bool>(in);
}
} // namespace

OndrelConnectService::OndrelConnectService(IConnectClock* clock) : m_Clock(clock != nullptr ? clock : &GetSystemConnectClock())
{
}

OndrelConnectService::~OndrelConnectService()
{
    RemoveHooks();
    if (g_Service == this)
        g_Service = nullptr;
}

void OndrelConnectService::Create()
{
    if (g_Service != nullptr)
        return;
    g_Service = new OndrelConnectService();
    g_Service->InstallHooks();
}

void OndrelConnectService::Destroy()
{
    // The global is cleared before the delete, so a callback that arrives during destruction finds
    // null instead of a half-destroyed tracker.
    OndrelConnectService* service = g_Service;
    g_Service = nullptr;
    delete service;
}

OndrelConnectService* OndrelConnectService::Get()
{
    return g_Service;
}

OndrelConnectService::ManagedNotice OndrelConnectService::SetManagedNotice(ManagedNotice notice)
{
    return g_ManagedNotice.exchange(notice != nullptr ? notice : &CallManagedSessionStateChanged);
}

// The flag keeps each callback from being registered twice. An instance made without Create
// becomes the one the callbacks reach once it installs its hooks.
void OndrelConnectService::InstallHooks()
{
    if (m_HooksInstalled)
        return;
    m_HooksInstalled = true;
    g_Service = this;
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.playerPause.Register(&OnPlayerPause);
    lists.playerQuit.Register(&OnStopNotice);
    lists.beforeReleaseAllObjects.Register(&OnStopNotice); // the engine is going away: the exit notice
    lists.afterAwake.Register(&OnSceneAwakened);
}

void OndrelConnectService::RemoveHooks()
{
    if (!m_HooksInstalled)
        return;
    m_HooksInstalled = false;
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.playerPause.Unregister(&OnPlayerPause);
    lists.playerQuit.Unregister(&OnStopNotice);
    lists.beforeReleaseAllObjects.Unregister(&OnStopNotice);
    lists.afterAwake.Unregister(&OnSceneAwakened);
}

// Spreads the low 32 bits of the reading over four words and takes one xorshift step, so equal
// readings give equal ids. The upper half repeats the low 31 bits of r: for r = 0x80000001 the id
// is 0x0000000180000001.
uint64_t OndrelConnectService::NewSessionId(uint64_t monotonicNanoseconds)
{
    uint32_t x = static_cast<uint32_t>(monotonicNanoseconds);
    uint32_t y = 1812433253u * x + 1u;
    uint32_t z = 1812433253u * y + 1u;
    uint32_t w = 1812433253u * z + 1u;
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ (t ^ (t >> 8));
    const uint32_t r = w;
    return (static_cast<uint64_t>(r & 0x7fffffffu) << 32) | r;
}

void OndrelConnectService::SetState(int32_t newState)
{
    // Repeated notices end here, which keeps a second start from opening another session. Once
    // stopped, only a start leads out.
    if (newState == m_State || (m_State == kSessionStopped && newState != kSessionStarted))
        return;
    if (newState < kSessionStopped || newState > kSessionResumed)
        return;
    const uint64_t now = m_Clock->MillisecondsSinceStart();
    m_State = newState;
    bool newSession = false;
    if (newState == kSessionStarted || newState == kSessionResumed)
    {
        m_LastStartTime = now;
        // A resume exactly 1800000 ms after the pause keeps the id and play time; one millisecond
        // more opens a new session. An explicit start opens one whatever the gap.
        newSession = now - m_LastPauseTime > kSessionGapMilliseconds || newState == kSessionStarted || m_SessionId == 0;
        if (newSession)
        {
            m_PlayTime = 0;
            m_SessionId = NewSessionId(m_Clock->MonotonicNanoseconds());
            // The current count is the default, so with nothing stored the first session reads "0"
            // and becomes number 1. The stored value is read again for each new session and takes
            // precedence over the member.
            const core::string stored = PlayerPrefs::GetString(core::string(kSessionCountKey), Decimal(m_SessionCount));
            uint64_t count = m_SessionCount;
            if (!ParseDecimal(stored, count))
            {
                WarningString(Format("Online services: the stored \"%s\" is not a count; counting on from %llu", kSessionCountKey,
                    static_cast<unsigned long long>(m_SessionCount)));
                count = m_SessionCount;
            }
            m_SessionCount = count + 1;
            PlayerPrefs::SetString(core::string(kSessionCountKey), Decimal(m_SessionCount));
            PlayerPrefs::SetString(core::string(kSessionIdKey), Decimal(m_SessionId));
            PlayerPrefs::Sync();
        }
    }
    else
    {
        if (m_LastStartTime != 0)
            m_PlayTime += now - m_LastStartTime;
        m_LastPauseTime = now;
    }
    // Runs after the preferences are written, so a listener that reads them finds the id it is
    // being told about.
    EngineCallbackLists::Get().sessionStateChanged.Invoke(m_State, m_SessionId, m_PlayTime);
    if (ManagedNotice notice = g_ManagedNotice.load())
        notice(m_State, m_SessionId, m_PlayTime, newSession);
}

uint64_t OndrelConnectService::GetPlayTime() const
{
    uint64_t playTime = m_PlayTime;
    // With 4000 ms finished, a resume at 10000 and a clock at 12500, the result is 6500. Nothing
    // is stored, so asking repeatedly does not count the stretch twice.
    if ((m_State == kSessionStarted || m_State == kSessionResumed) && m_LastStartTime != 0)
        playTime += m_Clock->MillisecondsSinceStart() - m_LastStartTime;
    return playTime;
}

bool OndrelConnectService::FindArchivedUserId(core::string& out) const
{
    const core::string base = GetPersistentDataPath();
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (base.empty() || settings == nullptr)
        return false;
    const core::string& project = settings->m_CloudProjectId;
    // The project id becomes part of a file path below, so it must pass the identifier check
    // first.
    if (!OndrelEngine::CloudWebService::CloudServiceHandler::IsValidIdentifier(std::string_view(project.c_str(), project.size())))
        return false;
    const std::string folder = std::string(base.c_str()) + "/Ondrel/" + project.c_str();
    // The first file that can be read decides. If its id is malformed the search ends there, and
    // the second place is tried only when the first file is absent, empty, too large or
    // unreadable.
    for (const char* below : {"/Analytics/values", "/Cloud/Analytics/values"})
    {
        std::string text;
        if (!ReadSmallFile(folder + below, text))
            continue;
        if (UserIdInValues(text, out))
            return true;
        WarningString("Online services: an older install's \"values\" holds no well-formed user id; a new one is made");
        return false;
    }
    return false;
}

const core::string& OndrelConnectService::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    static const char kZeros[] = "00000000000000000000000000000000";
    const core::string stored = PlayerPrefs::GetString(core::string(kCloudUserIdKey));
    // A stored id of all zeros counts as none, and the search goes on.
    if (!stored.empty() && stored != kZeros)
    {
        m_CloudUserId = stored;
        return m_CloudUserId;
    }
    core::string found;
    if (FindArchivedUserId(found))
    {
        m_CloudUserId = found;
        PlayerPrefs::SetString(core::string(kCloudUserIdKey), m_CloudUserId);
        return m_CloudUserId;
    }
    GUID guid;
    GenerateGUID(guid);
    m_CloudUserId = GUIDToString(guid);
    PlayerPrefs::SetString(core::string(kCloudUserIdKey), m_CloudUserId);
    // A generated id cannot be found again from anywhere else, so it is written out at once.
    PlayerPrefs::Sync();
    return m_CloudUserId;
}

// The wall clock is read once, so later changes to the device's time do not make event stamps
// jump. If the first call sees monotonic 5000 and wall 1700000000000, a call at 7500 gives
// 1700000002500.
uint64_t OndrelConnectService::GetEpochMilliseconds()
{
    const uint64_t now = m_Clock->MillisecondsSinceStart();
    if (!m_EpochStarted)
    {
        m_EpochStarted = true;
        m_EpochStartMonotonic = now;
        const int64_t wall = m_Clock->WallMilliseconds();
        m_EpochStartWall = wall > 0 ? static_cast<uint64_t>(wall) : 0;
    }
    return m_EpochStartWall + (now - m_EpochStartMonotonic);
}
