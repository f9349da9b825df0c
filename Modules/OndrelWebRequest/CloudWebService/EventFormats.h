// The texts the cloud web services write and read: an event's JSON envelope, the bodies of event
// batches (one JSON object, or one JSON text per line), the batch request headers' values, the
// archive folder names and the event records of archived "e" files, read back line by line across
// read chunks. Pure functions and small value types; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class JsonWriteTransfer;

namespace OndrelEngine::CloudWebService
{
/// An engine string's characters as a view.
inline std::string_view View(const core::string& text)
{
    return std::string_view(text.c_str(), text.size());
}

/// An event the online services send: a name, the queueing flags (bit 0 closes its data block at
/// once, bit 1 archives the block at once) and the two time members the client fills in before
/// writing. Derived events add their own members in WriteBody.
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, uint32_t flags);
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;
    virtual ~CloudServiceEvent() = default;

    /// "ts", then "t_since_start" only when it is not 0.
    virtual void WriteBody(JsonWriteTransfer& writer) const;

    const core::string& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }

    uint64_t m_Ts = 0;          // epoch milliseconds
    uint64_t m_TSinceStart = 0; // microseconds since the process started

private:
    core::string m_Name;
    uint32_t m_Flags;
};

/// The report sent when a sent block's archive folder could not be deleted: "error" with flags 1,
/// the archive folder, the block folder and what deleting "e" and "s" gave.
class DataErrorEvent : public CloudServiceEvent
{
public:
    struct FileRecord
    {
        core::string name{kMemCloudService};
        int32_t result = 0;
        int32_t locked = 0;
    };

    DataErrorEvent();
    void WriteBody(JsonWriteTransfer& writer) const override;

    core::string m_Path{kMemCloudService};
    core::string m_Folder{kMemCloudService};
    FileRecord m_Files[2]; // "e", then "s"
};

/// The compact JSON text of an event. With a version: {"type":"<prefix>.<name>.v<version>",
/// "msg":{body}} ("<name>.v<version>" without a prefix); with version 0: {"type":"<name>",body...}.
void WriteEvent(const CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix);

/// Non-empty text that begins with "{" and ends with "}": the only texts a batch carries.
bool IsValidEventText(std::string_view text);
/// The stricter test applied to archived events: the whole text is one JSON object.
bool IsJsonObjectText(std::string_view text);

/// An event's text as a body builder sees it.
struct EventTextView
{
    const char* text;
    size_t length;
};

/// What building a body took: events written and events skipped as invalid.
struct BodyCounts
{
    uint32_t written = 0;
    uint32_t skipped = 0;
};

/// Format 1: {"<headerKey>":<header>,"<eventsKey>":[e1,e2,...]}; the header member only when the
/// header is not empty. Appends to `out`; invalid events are skipped and counted.
BodyCounts AppendFormat1Body(core::string& out, std::string_view header, std::string_view headerKey, std::string_view eventsKey,
    const EventTextView* events, size_t count);
/// Format 2: {"<commonKey>":<header>}\n when the header is not empty, then each event and "\n".
BodyCounts AppendFormat2Body(core::string& out, std::string_view header, std::string_view commonKey, const EventTextView* events,
    size_t count);

/// "data_block_id": the 128-bit SpookyHash (version 2, seeds 0) of the body as 32 lowercase
/// hexadecimal digits, each 64-bit half in little-endian byte order, the first half first.
core::string DataBlockId(std::string_view body);

/// The block id: creation time in wall-clock seconds × 100000 + the counter.
constexpr uint64_t kBlockIdTimeFactor = 100000;
inline uint64_t MakeBlockId(uint32_t creationTime, uint16_t counter)
{
    return static_cast<uint64_t>(creationTime) * kBlockIdTimeFactor + counter;
}
/// The seed of the session-header hash in folder names.
constexpr uint32_t kSessionHeaderHashSeed = 0x8F37154Bu;
/// "%llu.%08x": the block id and the 32-bit xxHash of the session header.
core::string BlockFolderName(uint64_t blockId, std::string_view sessionHeader);
/// True for exactly a decimal id that fits 64 bits (no sign, no blank, at most 20 digits), ".",
/// and 8 lowercase hexadecimal digits; the id in `blockId`.
bool ParseBlockFolderName(std::string_view name, uint64_t& blockId);

/// One record of an "e" file: "(<flags>)<text>\n" for non-zero flags, else "<text>\n".
void AppendEventRecord(core::string& out, uint32_t flags, std::string_view text);
/// Reads one line (without its "\n"): "(<digits>)" that fit 32 bits gives the flags and the rest
/// is the text; any other line is the text with flags 0.
void ParseEventRecord(std::string_view line, uint32_t& flags, std::string_view& text);

/// Splits chunks of an "e" file into lines: a line split across chunks is joined, empty lines
/// are skipped, a final line without "\n" is never given out, and a line longer than the limit is
/// dropped whole (counted in OverlongLines).
class EventLineReader
{
public:
    /// No event the services make comes near this; a longer line is damage, not an event.
    static constexpr size_t kDefaultMaxLineLength = 1024 * 1024;

    explicit EventLineReader(size_t maxLineLength = kDefaultMaxLineLength) : m_MaxLineLength(maxLineLength) {}

    /// Calls line(text) for each complete line in the chunk (the view lives for the call).
    template<class LineFunction>
    void Feed(const char* data, size_t length, LineFunction&& line);
    size_t OverlongLines() const { return m_Overlong; }

private:
    template<class LineFunction>
    void Emit(std::string_view text, LineFunction& line);

    core::string m_Carry{kMemCloudService};
    size_t m_MaxLineLength;
    size_t m_Overlong = 0;
    bool m_Dropping = false; // inside a line that is already too long
};

template<class LineFunction>
void EventLineReader::Emit(std::string_view text, LineFunction& line)
{
    if (!text.empty())
        line(text);
}

template<class LineFunction>
void EventLineReader::Feed(const char* data, size_t length, LineFunction&& line)
{
    size_t start = 0;
    while (start < length)
    {
        const void* found = std::memchr(data + start, '\n', length - start);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : length;
        const size_t piece = end - start;
        if (!m_Dropping && m_Carry.size() + piece > m_MaxLineLength)
        {
            m_Dropping = true;
            m_Carry.clear();
        }
        if (!m_Dropping)
        {
            if (found != nullptr && m_Carry.empty())
                Emit(std::string_view(data + start, piece), line); // the common case: no copy
            else
                m_Carry.append(data + start, piece);
        }
        if (found == nullptr)
            return;
        if (m_Dropping)
        {
            ++m_Overlong;
            m_Dropping = false;
        }
        else if (!m_Carry.empty())
        {
            Emit(std::string_view(m_Carry.c_str(), m_Carry.size()), line);
            m_Carry.clear();
        }
        start = end + 1;
    }
}
} // namespace OndrelEngine::CloudWebService
