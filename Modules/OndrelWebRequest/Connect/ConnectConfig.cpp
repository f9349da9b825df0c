/*
 * Turns the parsed "connect" object into settings one member at a time, so a partial configuration
 * changes only what it names. ConnectConfig::Read looks up each member and hands endpoints, lists
 * and the session to helpers, which convert the value through ConnectConfigReading and store it
 * only once it has passed their checks. Numbers share one path, WideNumber then ClampedNumber, so
 * limits are tested before any narrowing cast. The constructors fill the two schedules, which
 * gives a missing or unusable list something to fall back on.
 */
#include "Modules/OndrelWebRequest/Connect/ConnectConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const int32_t kDefaultRetrySeconds[] = {1, 2, 30, 60, 120, 300};
const int32_t kDefaultRunningSeconds[] = {60, 120, 120, 300, 600, 900};

template<size_t N>
void Fill(dynamic_array<int32_t>& list, const int32_t (&values)[N])
{
    list.clear();
    for (int32_t value : values)
        list.push_back(value);
}

// The number a value gives before clamping, as a wide signed value and whether it was out of
// even that range; false for kinds that give 0.
bool WideNumber(const JsonValue& value, long double& out)
{
    // Integers are tested before IsNumber, which is true for them as well; the double branch is
    // left with values that fit neither 64-bit kind.
    if (value.IsInt64())
        out = static_cast<long double>(value.GetInt64());
    else if (value.IsUint64())
        out = static_cast<long double>(value.GetUint64());
    else if (value.IsNumber())
    {
        const double number = value.GetDouble();
        // NaN compares false with both limits and would slip past the range check into the cast,
        // so it becomes 0 here. Truncating before that check lets 4294967295.5 pass as 4294967295
        // without a warning.
        out = std::isnan(number) ? 0.0L : std::trunc(static_cast<long double>(number));
    }
    else if (value.IsString())
    {
        // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE
        // would be mistaken for one from this call.
        errno = 0;
        char* end = nullptr;
        const long long parsed = std::strtoll(value.GetString(), &end, 10);
        // No digits were consumed, as for "" or "abc". Trailing text is accepted: "12abc" gives
        // 12.
        if (end == value.GetString())
            return false;
        // 1e30 lies outside both 32-bit types, so an overflowing string is clamped on the side its
        // sign points to.
        out = errno == ERANGE ? (parsed < 0 ? -1e30L : 1e30L) : static_cast<long double>(parsed);
    }
    else
        return false;
    return true;
}

// Unusable kinds give 0 without a warning; numbers outside T give the nearest limit with one. For
// uint32_t, -5 gives 0 and 5000000000 gives 4294967295.
template<class T>
T ClampedNumber(const JsonValue& value, const char* member, const char* typeName)
{
    long double number = 0.0L;
    if (!WideNumber(value, number))
        return 0;
    const long double low = static_cast<long double>(std::numeric_limits<T>::min());
    const long double high = static_cast<long double>(std::numeric_limits<T>::max());
    if (number < low || number > high)
    {
        WarningString(Format("Online services: the configuration's \"%s\" is out of the range of %s; %s is used", member, typeName,
            number < low ? "the smallest value" : "the largest value"));
        return number < low ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    return static_cast<T>(number);
}

// Null means the member is absent; a member holding JSON null still gives a pointer. The pointer
// refers into the document and must not outlive it.
const JsonValue* Member(const JsonValue& object, const char* name)
{
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// Two limits apply in turn, the type's and then the setting's own: 5000 for "max_num_in_group" is
// stored as 1000. A present value of a wrong kind stores 0, while an absent one keeps the field.
void ReadUInt32Limited(const JsonValue& object, const char* name, uint32_t maximum, uint32_t& field)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
        return;
    uint32_t read = ConnectConfigReading::ReadUInt32(*value, name);
    if (read > maximum)
    {
        WarningString(Format("Online services: the configuration's \"%s\" (%u) is more than %u; %u is used", name, read, maximum, maximum));
        read = maximum;
    }
    field = read;
}

// Empty text is acceptable, so a configuration can clear an endpoint with "" and also with null,
// an object or an array, which ReadString turns into empty text. A number such as 42 becomes "42"
// and is refused for want of a scheme.
void ReadEndPoint(const JsonValue& object, const char* name, core::string& field)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
        return;
    core::string url = ConnectConfigReading::ReadString(*value);
    if (!ConnectConfigReading::IsAcceptableEndPoint(url))
    {
        // The text itself is outside data and may carry credentials: only its length is logged.
        ErrorString(Format("Online services: the configuration's \"%s\" (%zu characters) is refused: only https, or http to this "
                           "machine, without user information; the previous endpoint stays",
            name, url.size()));
        return;
    }
    field = url;
}

void ReadList(const JsonValue& object, const char* name, dynamic_array<int32_t>& field)
{
    const JsonValue* value = Member(object, name);
    if (value == nullptr)
        return;
    // Reading goes into a scratch list that starts empty. Null, a non-array and an array of zeros
    // therefore all reach ApplyList with nothing to keep, and the schedule in use survives.
    dynamic_array<int32_t> read(kMemOndrelConnect);
    ConnectConfigReading::ReadInt32List(*value, name, read);
    ConnectConfigReading::ApplyList(read, field);
}

void ReadGrouping(const JsonValue& grouping, GroupingConfig& config)
{
    if (!grouping.IsObject())
        return;
    ReadUInt32Limited(grouping, "max_num_in_queue", GroupingConfig::kMaxNumInQueue, config.m_MaxNumInQueue);
    ReadUInt32Limited(grouping, "max_num_in_group", GroupingConfig::kMaxNumInGroup, config.m_MaxNumInGroup);
    ReadUInt32Limited(grouping, "min_wait_num_in_group", GroupingConfig::kMaxNumInGroup, config.m_MinWaitNumInGroup);
    ReadUInt32Limited(grouping, "max_timeout_in_sec", GroupingConfig::kMaxTimeoutSeconds, config.m_MaxTimeoutSeconds);
    // The maximum is the type's own, so only the 32-bit clamp limits this value.
    ReadUInt32Limited(grouping, "archived_session_expiry_time_in_sec", std::numeric_limits<uint32_t>::max(),
        config.m_ArchivedSessionExpirySeconds);
    ReadUInt32Limited(grouping, "max_continuous_request", GroupingConfig::kMaxContinuousRequests, config.m_MaxContinuousRequests);
    ReadUInt32Limited(grouping, "max_continuous_request_timeout_in_sec", GroupingConfig::kMaxTimeoutSeconds,
        config.m_MaxContinuousRequestTimeoutSeconds);
}

void ReadSession(const JsonValue& session, SessionConfig& config)
{
    if (!session.IsObject())
        return;
    if (const JsonValue* value = Member(session, "resume_timeout_in_sec"))
    {
        const int32_t timeout = ConnectConfigReading::ReadInt32(*value, "resume_timeout_in_sec");
        // Zero also stands for null, text without digits and other unusable kinds, so none of them
        // replaces the timeout in use.
        if (timeout != 0)
            config.m_ResumeTimeoutSeconds = timeout;
    }
    ReadList(session, "dispatch_retry_in_sec", config.m_DispatchRetrySeconds);
    if (const JsonValue* grouping = Member(session, "grouping"))
        ReadGrouping(*grouping, config.m_Grouping);
}

bool IsLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    if (host.substr(0, 4) != "127.")
        return false;
    // Only digits and dots may follow, because a name such as 127.example.com also starts with
    // "127." yet can resolve to another machine.
    for (char c : host)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    return true;
}
} // namespace

SessionConfig::SessionConfig()
{
    Fill(m_DispatchRetrySeconds, kDefaultRetrySeconds);
}

ConnectConfig::ConnectConfig()
{
    Fill(m_AppRunningTimeoutSeconds, kDefaultRunningSeconds);
}

// Nothing is reset first: a second configuration is laid over the first, and members it leaves out
// keep their earlier values.
void ConnectConfig::Read(const JsonValue& connect)
{
    if (!connect.IsObject())
        return;
    if (const JsonValue* value = Member(connect, "enabled"))
        m_Enabled = ConnectConfigReading::ReadBool(*value);
    ReadEndPoint(connect, "events_end_point", m_EventsEndPoint);
    ReadEndPoint(connect, "events_new_end_point", m_EventsNewEndPoint);
    ReadEndPoint(connect, "config_end_point", m_ConfigEndPoint);
    if (const JsonValue* value = Member(connect, "limit_user_tracking"))
        m_LimitUserTracking = ConnectConfigReading::ReadBool(*value);
    if (const JsonValue* value = Member(connect, "protocol_version"))
        m_ProtocolVersion = ConnectConfigReading::ReadInt32(*value, "protocol_version");
    ReadList(connect, "app_running_timeout_in_sec", m_AppRunningTimeoutSeconds);
    if (const JsonValue* session = Member(connect, "session"))
        ReadSession(*session, m_Session);
}

namespace ConnectConfigReading
{
bool ReadBool(const JsonValue& value)
{
    if (value.IsBool())
        return value.GetBool();
    if (value.IsString())
    {
        const char* text = value.GetString();
        if (value.GetStringLength() != 4)
            return false;
        const char* word = "true";
        // Setting bit 0x20 folds ASCII capitals to small letters, so 'T' (0x54) matches 't'
        // (0x74). The length check above keeps the index inside the text.
        for (int i = 0; i < 4; ++i)
            if ((text[i] | 0x20) != word[i])
                return false;
        return true;
    }
    // Fractions are not truncated here: 0.5 counts as true, although ReadInt32 gives 0 for it.
    if (value.IsNumber())
        return value.IsInt64() ? value.GetInt64() != 0 : value.IsUint64() ? value.GetUint64() != 0 : value.GetDouble() != 0.0;
    return false;
}

core::string ReadString(const JsonValue& value)
{
    // Passing the length keeps a NUL inside the string, which IsAcceptableEndPoint then refuses as
    // a control character.
    if (value.IsString())
        return core::string(value.GetString(), value.GetStringLength(), kMemOndrelConnect);
    if (value.IsBool())
        return core::string(value.GetBool() ? "true" : "false", kMemOndrelConnect);
    // Room for the longest case: "%.17g" needs at most 24 characters and a 64-bit integer at most
    // 20.
    char text[64];
    if (value.IsInt64())
        std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value.GetInt64()));
    else if (value.IsUint64())
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value.GetUint64()));
    else if (value.IsNumber())
        std::snprintf(text, sizeof(text), "%.17g", value.GetDouble());
    else
        return core::string(kMemOndrelConnect);
    return core::string(text, kMemOndrelConnect);
}

int32_t ReadInt32(const JsonValue& value, const char* member)
{
    return ClampedNumber<int32_t>(value, member, "a 32-bit integer");
}

uint32_t ReadUInt32(const JsonValue& value, const char* member)
{
    return ClampedNumber<uint32_t>(value, member, "an unsigned 32-bit integer");
}

void ReadInt32List(const JsonValue& value, const char* member, dynamic_array<int32_t>& list)
{
    if (value.IsNull())
    {
        list.clear();
        return;
    }
    if (!value.IsArray())
    {
        ErrorString("Unexpected node type.");
        return;
    }
    list.clear();
    const size_t count = std::min<size_t>(value.Size(), kMaxListElements);
    for (size_t i = 0; i < count; ++i)
        list.push_back(ReadInt32(value[static_cast<rapidjson::SizeType>(i)], member));
}

void ApplyList(const dynamic_array<int32_t>& read, dynamic_array<int32_t>& field)
{
    dynamic_array<int32_t> kept(kMemOndrelConnect);
    // The cap counts elements before zeros are dropped, so a zero still uses up a place. {0, 5, 0,
    // 10} gives {5, 10}, and {0, 0} leaves the field alone.
    const size_t count = std::min(read.size(), kMaxListElements);
    for (size_t i = 0; i < count; ++i)
        if (read[i] != 0)
            kept.push_back(read[i]);
    if (!kept.empty())
        field = kept;
}

bool IsAcceptableEndPoint(const core::string& url)
{
    if (url.empty())
        return true;
    if (url.size() > kMaxEndPointLength)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    std::string_view text(url.c_str(), url.size());
    bool secure;
    if (text.substr(0, 8) == "https://")
        secure = true;
    else if (text.substr(0, 7) == "http://")
        secure = false;
    else
        return false;
    text.remove_prefix(secure ? 8 : 7);
    const std::string_view authority = text.substr(0, text.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return false;
    if (secure)
        return true;
    std::string_view host = authority;
    // An IPv6 host has colons of its own, so it is cut after the bracket rather than at the first
    // colon: "[::1]:8080" gives "[::1]". front() relies on the check above that the authority is
    // not empty.
    if (host.front() == '[')
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    else
        host = host.substr(0, host.find(':'));
    return IsLoopbackHost(host);
}
} // namespace ConnectConfigReading
