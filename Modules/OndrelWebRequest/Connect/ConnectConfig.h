// The "connect" section of the online services' remote configuration: switches, endpoints, the
// running-report schedule and the session's grouping and retry values, read from outside data
// with forgiving typed rules (a wrong kind gives a defined value, a number out of range is
// clamped with a log, an endpoint that could leak data is refused). Written on the cloud
// handler's worker during a dispatch, read on the main thread by the work that dispatch schedules.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/Json/JsonDocument.h"

struct GroupingConfig
{
    // The largest values a downloaded configuration may set: beyond them a block, a group or a
    // wait would grow without bound.
    static constexpr uint32_t kMaxNumInQueue = 10000;
    static constexpr uint32_t kMaxNumInGroup = 1000;
    static constexpr uint32_t kMaxTimeoutSeconds = 86400;
    static constexpr uint32_t kMaxContinuousRequests = 10000;

    uint32_t m_MaxNumInQueue = 300;
    uint32_t m_MaxNumInGroup = 30;
    uint32_t m_MinWaitNumInGroup = 1;
    uint32_t m_MaxTimeoutSeconds = 300;
    uint32_t m_ArchivedSessionExpirySeconds = 2592000;
    uint32_t m_MaxContinuousRequests = 20;
    uint32_t m_MaxContinuousRequestTimeoutSeconds = 60;
};

struct SessionConfig
{
    SessionConfig();
    int32_t m_ResumeTimeoutSeconds = 1800;
    dynamic_array<int32_t> m_DispatchRetrySeconds{kMemOndrelConnect};
    GroupingConfig m_Grouping;
};

struct ConnectConfig
{
    ConnectConfig();
    bool m_Enabled = true;
    // Empty by default: nothing is sent until a configuration or the test settings name one.
    core::string m_EventsEndPoint{kMemOndrelConnect};
    core::string m_EventsNewEndPoint{kMemOndrelConnect};
    core::string m_ConfigEndPoint{kMemOndrelConnect};
    bool m_LimitUserTracking = false;
    int32_t m_ProtocolVersion = -1;
    dynamic_array<int32_t> m_AppRunningTimeoutSeconds{kMemOndrelConnect};
    SessionConfig m_Session;

    /// Reads the members of the "connect" object that are present; a value that is not an
    /// object leaves everything as it is.
    void Read(const JsonValue& connect);
};

namespace ConnectConfigReading
{
/// The list rules apply to at most this many leading elements.
constexpr size_t kMaxListElements = 20;

/// true/false; a string equal to "true" in any case; a non-zero number; anything else false.
bool ReadBool(const JsonValue& value);
/// Strings as they are, true/false as text, numbers as decimal text; anything else empty.
core::string ReadString(const JsonValue& value);
/// Numbers (fractions truncated) and decimal strings, clamped to the type's range with a log
/// naming the member; any other kind 0.
int32_t ReadInt32(const JsonValue& value, const char* member);
uint32_t ReadUInt32(const JsonValue& value, const char* member);
/// Null gives an empty list; a non-array logs "Unexpected node type." and leaves `list`.
/// Only the first kMaxListElements elements are read.
void ReadInt32List(const JsonValue& value, const char* member, dynamic_array<int32_t>& list);
/// Takes at most the first kMaxListElements of `read`, skipping zeros; when one remains they
/// replace `field`, otherwise the field keeps what it had.
void ApplyList(const dynamic_array<int32_t>& read, dynamic_array<int32_t>& field);
/// Longer endpoints are refused: no service's URL comes near it.
constexpr size_t kMaxEndPointLength = 2048;
/// An endpoint a downloaded configuration may set: empty, https without user information, or
/// http to a loopback host; no blank or control character anywhere; at most kMaxEndPointLength.
bool IsAcceptableEndPoint(const core::string& url);
} // namespace ConnectConfigReading
