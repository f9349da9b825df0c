/*
 * Turns events into JSON text, packs such texts into request bodies, and converts them to and from
 * the names and line records kept on disk. WriteEvent produces one event's text by calling the
 * event's virtual WriteBody; the two body builders then copy finished texts without parsing them
 * again. Both builders filter with the cheap brace test, while IsJsonObjectText adds a full parse
 * for text that comes back from disk. The functions share no state, so the results depend on the
 * arguments alone.
 */
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace OndrelEngine::CloudWebService
{
CloudServiceEvent::CloudServiceEvent(const char* name, uint32_t flags) : m_Name(name, kMemCloudService), m_Flags(flags)
{
}

void CloudServiceEvent::WriteBody(JsonWriteTransfer& writer) const
{
    writer.WriteUInt64(m_Ts, "ts");
    // Zero stands for a time that was not filled in, so the member is left out rather than sent as
    // 0.
    if (m_TSinceStart != 0)
        writer.WriteUInt64(m_TSinceStart, "t_since_start");
}

DataErrorEvent::DataErrorEvent() : CloudServiceEvent("error", 1)
{
}

void DataErrorEvent::WriteBody(JsonWriteTransfer& writer) const
{
    // The base members go first, so the time values come ahead of the name in the body.
    CloudServiceEvent::WriteBody(writer);
    writer.WriteString("delete_failed", 13, "name");
    writer.WriteMember("custom_params", 0, [&](JsonValue&) {
        writer.WriteString(m_Path.c_str(), m_Path.size(), "path");
        writer.WriteString(m_Folder.c_str(), m_Folder.size(), "folder");
        writer.WriteMember("files", 0, [&](JsonValue& files) {
            // The value is made an array before the loop; its elements are then written with an
            // empty name.
            files.SetArray();
            for (const FileRecord& file : m_Files)
            {
                writer.WriteMember("", 0, [&](JsonValue&) {
                    writer.WriteString(file.name.c_str(), file.name.size(), "name");
                    writer.WriteInt32(file.result, "result");
                    writer.WriteInt32(file.locked, "locked");
                });
            }
        });
    });
}

void WriteEvent(const CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer writer(0);
    const core::string& name = event.GetName();
    // Version 0 has no envelope: the body's members sit beside "type". Any other version nests
    // them under "msg".
    if (version == 0)
    {
        writer.WriteString(name.c_str(), name.size(), "type");
        event.WriteBody(writer);
    }
    else
    {
        char type[512];
        const int length = prefix != nullptr && prefix[0] != '\0'
                               ? std::snprintf(type, sizeof(type), "%s.%s.v%u", prefix, name.c_str(), version)
                               : std::snprintf(type, sizeof(type), "%s.v%u", name.c_str(), version);
        // snprintf returns the length it wanted, not what it stored. A 600-character type is
        // therefore cut to the 511 characters in the buffer, and a negative error result becomes
        // an empty type.
        writer.WriteString(type, length > 0 ? std::min(static_cast<size_t>(length), sizeof(type) - 1) : 0, "type");
        writer.WriteMember("msg", 0, [&](JsonValue&) { event.WriteBody(writer); });
    }
    writer.WriteToString(out, false);
}

bool IsValidEventText(std::string_view text)
{
    // The empty test must come first, because front and back are undefined on an empty view.
    // Nothing is trimmed, so a trailing blank or line feed makes the text invalid.
    return !text.empty() && text.front() == '{' && text.back() == '}';
}

namespace
{
// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): what the services'
// JSON texts are made of, so that binary damage in an archived file never reaches a body.
bool IsWellFormedUtf8(std::string_view text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        int extra;
        uint32_t code;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so starting at 0xC2 rules
        // these out for two-byte sequences without a later check.
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            code = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            code = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            code = c & 0x07;
        }
        else
            return false;
        // The sequence needs extra + 1 bytes; this stops a text cut off in mid-character from
        // being read past its end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Longer forms can be checked only once decoded: E0 80 80 has valid byte patterns but
        // gives 0, below the three-byte minimum of 0x800.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}
} // namespace

bool IsJsonObjectText(std::string_view text)
{
    // A NUL inside would end the parsed text early and let what follows it through.
    if (!IsValidEventText(text) || std::memchr(text.data(), '\0', text.size()) != nullptr || !IsWellFormedUtf8(text))
        return false;
    JsonDocument document;
    core::string copy(text.data(), text.size(), kMemTempAlloc); // the reader wants a terminated text
    const JsonParseResult result = ParseJsonCopy(document, copy.c_str());
    return !result.IsError() && document.IsObject();
}

namespace
{
// Bodies are built in two passes: the valid events are counted and measured, then the string is
// sized once and filled with plain copies.
struct BodyPlan
{
    BodyCounts counts;
    size_t eventBytes = 0;
};

// The fill loops must apply this same validity test to the same events. Otherwise they would write
// more or fewer bytes than were reserved here.
BodyPlan PlanBody(const EventTextView* events, size_t count)
{
    BodyPlan plan;
    for (size_t i = 0; i < count; ++i)
    {
        if (IsValidEventText(std::string_view(events[i].text, events[i].length)))
        {
            ++plan.counts.written;
            plan.eventBytes += events[i].length;
        }
        else
            ++plan.counts.skipped;
    }
    return plan;
}

char* Put(char* at, const char* text, size_t length)
{
    std::memcpy(at, text, length);
    return at + length;
}

char* Put(char* at, std::string_view text)
{
    return Put(at, text.data(), text.size());
}
} // namespace

// The header and event views must not point into the output string, since growing it can move its
// buffer.
BodyCounts AppendFormat1Body(core::string& out, std::string_view header, std::string_view headerKey, std::string_view eventsKey,
    const EventTextView* events, size_t count)
{
    const BodyPlan plan = PlanBody(events, count);
    // Guards the unsigned subtraction, which would wrap to a huge size when no event is valid.
    const size_t separators = plan.counts.written > 0 ? plan.counts.written - 1 : 0;
    const size_t headerPart = header.empty() ? 0 : headerKey.size() + header.size() + 4; // "key":header,
    // With header {"a":1}, keys "h" and "e" and two events {}, this is 1 + 12 + 1 + 4 + 4 + 1 + 2
    // = 25 bytes. Any change to the punctuation written below must be matched here.
    const size_t length = 1 + headerPart + eventsKey.size() + 4 + plan.eventBytes + separators + 2;
    const size_t start = out.size();
    out.resize(start + length);
    char* at = out.data() + start;
    at = Put(at, "{", 1);
    if (!header.empty())
    {
        at = Put(at, "\"", 1);
        at = Put(at, headerKey);
        at = Put(at, "\":", 2);
        at = Put(at, header);
        at = Put(at, ",", 1);
    }
    at = Put(at, "\"", 1);
    at = Put(at, eventsKey);
    at = Put(at, "\":[", 3);
    bool first = true;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string_view text(events[i].text, events[i].length);
        if (!IsValidEventText(text))
            continue;
        // Tracks whether an event was written, not the index: if event 0 is skipped, event 1 must
        // still go without a comma.
        if (!first)
            at = Put(at, ",", 1);
        first = false;
        at = Put(at, text);
    }
    Put(at, "]}", 2);
    return plan.counts;
}

BodyCounts AppendFormat2Body(core::string& out, std::string_view header, std::string_view commonKey, const EventTextView* events,
    size_t count)
{
    const BodyPlan plan = PlanBody(events, count);
    const size_t headerPart = header.empty() ? 0 : commonKey.size() + header.size() + 6; // {"key":header}\n
    const size_t start = out.size();
    // Every event ends in its own line feed, hence the full count and not one less. Without a
    // header and valid events the output stays unchanged.
    out.resize(start + headerPart + plan.eventBytes + plan.counts.written);
    char* at = out.data() + start;
    if (!header.empty())
    {
        at = Put(at, "{\"", 2);
        at = Put(at, commonKey);
        at = Put(at, "\":", 2);
        at = Put(at, header);
        at = Put(at, "}\n", 2);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const std::string_view text(events[i].text, events[i].length);
        if (!IsValidEventText(text))
            continue;
        at = Put(at, text);
        at = Put(at, "\n", 1);
    }
    return plan.counts;
}

core::string DataBlockId(std::string_view body)
{
    uint64_t halves[2] = {0, 0};
    SpookyHash128(body.data(), body.size(), &halves[0], &halves[1]);
    uint8_t bytes[16];
    // Shifting fixes the byte order whatever the machine's own: a half of 0x0123456789abcdef is
    // printed as efcdab8967452301.
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 8; ++i)
            bytes[half * 8 + i] = static_cast<uint8_t>(halves[half] >> (8 * i));
    char hex[32];
    BytesToHexString(bytes, sizeof(bytes), hex);
    return core::string(hex, sizeof(hex), kMemCloudService);
}

core::string BlockFolderName(uint64_t blockId, std::string_view sessionHeader)
{
    const uint32_t hash = XXH32(sessionHeader.data(), sessionHeader.size(), kSessionHeaderHashSeed);
    char name[40];
    // The longest name is 20 digits, a dot and 8 hash digits, 29 characters, so it always fits.
    const int length = std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(blockId), hash);
    return core::string(name, static_cast<size_t>(length), kMemCloudService);
}

// Checks the form of the hash part but does not compare it with any header. The output id is
// assigned only on success.
bool ParseBlockFolderName(std::string_view name, uint64_t& blockId)
{
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 20 || name.size() != dot + 9)
        return false;
    uint64_t value = 0;
    for (size_t i = 0; i < dot; ++i)
    {
        const char c = name[i];
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so the value never wraps: after 1844674407370955161 a final 5
        // is accepted as the 64-bit maximum, and a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false; // beyond 64 bits
        value = value * 10 + digit;
    }
    for (size_t i = dot + 1; i < name.size(); ++i)
    {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    blockId = value;
    return true;
}

// The text must hold no raw line feed, or reading the record back would split it in two.
void AppendEventRecord(core::string& out, uint32_t flags, std::string_view text)
{
    if (flags != 0)
    {
        char prefix[16];
        const int length = std::snprintf(prefix, sizeof(prefix), "(%u)", flags);
        out.append(prefix, static_cast<size_t>(length));
    }
    out.append(text.data(), text.size());
    out.append("\n", 1);
}

// The text is a view into the line and lives no longer than it. "(2){}" gives flags 2 and text {},
// while "(x){}" stays whole with flags 0.
void ParseEventRecord(std::string_view line, uint32_t& flags, std::string_view& text)
{
    flags = 0;
    text = line;
    if (line.size() < 3 || line[0] != '(')
        return;
    uint64_t value = 0;
    size_t i = 1;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        // Checked after every digit, so the 64-bit accumulator cannot overflow however long the
        // digit run is.
        if (value > UINT32_MAX)
            return; // not a flags value: the whole line is the text
    }
    if (i == 1 || i >= line.size() || line[i] != ')')
        return;
    flags = static_cast<uint32_t>(value);
    text = line.substr(i + 1);
}
} // namespace OndrelEngine::CloudWebService
