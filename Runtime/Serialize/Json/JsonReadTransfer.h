// Reading JSON text as a transfer: the text is parsed once (in place when asked), then each field
// routine finds its member by name in the current object (with former field names inside typed
// values), converts whatever value stands there to the field's type, and leaves the field as it
// was when the member is absent. One reader per read, used by one thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

class AllowNameConversions;

// Transfer flag 0x2 skips members whose meta flags hold this bit (both JSON transfers).
inline constexpr uint32_t kJsonSkippedMemberMetaFlag = 0x80000;
inline constexpr uint32_t kJsonSkipMarkedMembersFlag = 0x2;
// Every JSON transfer made for objects carries this transfer flag.
inline constexpr uint32_t kJsonTransferFlag = 0x4000;
// 64-bit values under this meta flag are 16 hexadecimal digits, least significant byte first.
inline constexpr uint32_t kJsonHexMetaFlag = 0x1000000;

namespace JsonConversions
{
// A number's double as an unsigned 32-bit integer: truncated toward zero; negative values and NaN
// give 0, values from 4294967295 up give 4294967295.
uint32_t DoubleToUInt32(double value);
// The conversions of one value node to a field type; `metaFlags` are the effective flags
// (0x100 lets true and false count for one-byte fields, 0x1000000 selects the hexadecimal form).
int32_t ToInt32(const JsonValue& node);
uint32_t ToUInt32(const JsonValue& node);
uint8_t ToUInt8(const JsonValue& node, uint32_t metaFlags);
float ToSingle(const JsonValue& node);
double ToDouble(const JsonValue& node);
uint64_t ToUInt64(const JsonValue& node, uint32_t metaFlags, bool isSigned);
bool ToBool(const JsonValue& node);
void ToText(const JsonValue& node, core::string& out);

// Any number field: the rule of its type.
template <class T>
T ToNumber(const JsonValue& node, uint32_t metaFlags)
{
    if constexpr (std::is_same_v<T, bool>)
        return ToBool(node);
    else if constexpr (std::is_same_v<T, uint8_t>)
        return ToUInt8(node, metaFlags);
    else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
        return static_cast<T>(ToInt32(node));
    else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
        return static_cast<T>(ToUInt32(node));
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        return static_cast<T>(ToUInt64(node, metaFlags, std::is_same_v<T, int64_t>));
    else if constexpr (std::is_same_v<T, float>)
        return ToSingle(node);
    else
    {
        static_assert(std::is_same_v<T, double>, "a number type of the transfers");
        return ToDouble(node);
    }
}
} // namespace JsonConversions

class JsonReadTransfer : public TransferBase
{
public:
    struct MetaFlagEntry
    {
        int32_t version;
        uint32_t metaFlags;
    };

    // Parses the NUL-terminated text (in place when `inSitu`: the buffer is changed and must
    // outlive the reader); the root becomes the current node. An embedded NUL ends the text.
    JsonReadTransfer(char* text, TransferInstructionFlags flags, bool inSitu);
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool ConvertEndianess() { return false; }

    bool HasParseError() const { return m_ParseResult.IsError(); }
    int GetParseErrorCode() const { return m_ParseResult.code; }
    size_t GetParseErrorOffset() const { return m_ParseResult.offset; }
    const JsonValue& GetRoot() const { return m_Document; }

    const JsonValue* GetCurrentNode() const { return m_CurrentNode; }
    void SetCurrentNode(const JsonValue* node) { m_CurrentNode = node; }
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    void SetCurrentTypeName(const char* typeName) { m_CurrentTypeName = typeName; }
    // Whether the last member read found its member.
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }
    // Former field names of this reader, searched before the global registry (not owned).
    void SetFieldAliases(const AllowNameConversions* aliases) { m_FieldAliases = aliases; }
    uint32_t GetEffectiveMetaFlags() const { return m_MetaFlags.back().metaFlags; }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    // An object's member of that exact name; an array's next element by the element counter
    // (null past its end); null for other nodes.
    const JsonValue* FindMember(const JsonValue* node, const char* name);
    // The same, then the former names of (current type name, name) when a type name is set.
    const JsonValue* FindMemberWithFormerNames(const JsonValue* node, const char* name);
    const JsonValue* FindMemberOfCurrent(const char* name) { return FindMemberWithFormerNames(m_CurrentNode, name); }
    // The "serializedVersion" of the value being read (1 without one), looked up once per member.
    int32_t GetSerializedVersion();

    // The member frame: finds the member in the current object and, when found, runs
    // read(node) with the member current, its type name set and one meta-flag entry pushed.
    // With a null name the current node's next element is taken. True when the member was found.
    template <class Read>
    bool ReadMember(const char* name, const char* typeName, TransferMetaFlags metaFlags, Read&& read);
    // Runs read(index, node) for each element of an array node, each current in turn with the type
    // name; no meta-flag entry is pushed per element.
    template <class Read>
    void ReadElements(const JsonValue& array, const char* typeName, Read&& read);

    void ReadBool(bool& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadUInt8(uint8_t& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadUInt16(uint16_t& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadInt32(int32_t& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadUInt32(uint32_t& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadUInt64(uint64_t& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadString(core::string& value, const char* name, TransferMetaFlags metaFlags = 0);
    // Null gives no elements; a node neither array nor null logs "Unexpected node type." and
    // gives none.
    void ReadIntVector(dynamic_array<int32_t>& values, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadColorRGBA32(ColorRGBA32& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadColorRGBAf(ColorRGBAf& value, const char* name, TransferMetaFlags metaFlags = 0);
    void ReadKeyframeArray(dynamic_array<Keyframe>& keys, const char* name, TransferMetaFlags metaFlags = 0);

    // The field protocol the engine types' routines use.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        TransferWithTypeString(data, name, nullptr, metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = 0);
    // Reads the members of one value from the current node (no frame of its own).
    template <class T>
    void ReadValueMembers(T& data);
    void Align() {}
    void SetVersion(int version) { m_Version = version; }
    bool IsOldVersion(int version) { return GetSerializedVersion() == version; }
    bool IsVersionSmallerOrEqual(int version) { return GetSerializedVersion() <= version; }
    bool IsCurrentVersion() { return GetSerializedVersion() == m_Version; }

private:
    // Any number, by the rule of its type; absent: unchanged.
    template <class T>
    void ReadNumber(T& value, const char* name, const char* typeName, TransferMetaFlags metaFlags)
    {
        ReadMember(name, typeName, metaFlags, [&](const JsonValue& node) { value = JsonConversions::ToNumber<T>(node, GetEffectiveMetaFlags()); });
    }
    template <class T>
    void ReadVector(dynamic_array<T>& values, const char* name, TransferMetaFlags metaFlags);
    void ReadGradientMembers(Gradient& gradient);

    JsonDocument m_Document;
    JsonParseResult m_ParseResult;
    const JsonValue* m_CurrentNode = nullptr;
    const char* m_CurrentTypeName = nullptr;
    bool m_DidReadLastProperty = false;
    dynamic_array<MetaFlagEntry> m_MetaFlags{kMemTempAlloc};
    dynamic_array<uint32_t> m_ElementCounters{kMemTempAlloc};
    const AllowNameConversions* m_FieldAliases = nullptr;
    int m_Version = 1;
};

// Reports "Unexpected node type." (a list, array or container member holding another kind of value).
void LogUnexpectedJsonNodeType();

// Makes the reader for the text (flags | 0x4000, parsed in place). On a parse error, or a root
// that is not an object, returns null with the error text set ("JSON parse error: %s",
// "JSON must represent an object type."). Release with DeleteJsonReadTransfer.
JsonReadTransfer* ParseJsonForReading(char* text, core::string& error, TransferInstructionFlags flags);
void DeleteJsonReadTransfer(JsonReadTransfer* transfer);

template <class Read>
bool JsonReadTransfer::ReadMember(const char* name, const char* typeName, TransferMetaFlags metaFlags, Read&& read)
{
    m_DidReadLastProperty = false;
    if ((metaFlags & kJsonSkippedMemberMetaFlag) != 0 && (m_Flags & kJsonSkipMarkedMembersFlag) != 0)
        return false;
    if (name != nullptr && (m_CurrentNode == nullptr || !m_CurrentNode->IsObject()))
        return false;
    const JsonValue* member = FindMemberWithFormerNames(m_CurrentNode, name);
    if (member == nullptr)
        return false;
    const JsonValue* savedNode = m_CurrentNode;
    const char* savedTypeName = m_CurrentTypeName;
    m_CurrentNode = member;
    m_CurrentTypeName = typeName;
    m_MetaFlags.push_back(MetaFlagEntry{-1, metaFlags | m_MetaFlags.back().metaFlags});
    read(*member);
    m_MetaFlags.pop_back();
    m_CurrentNode = savedNode;
    m_CurrentTypeName = savedTypeName;
    m_DidReadLastProperty = true;
    return true;
}

template <class Read>
void JsonReadTransfer::ReadElements(const JsonValue& array, const char* typeName, Read&& read)
{
    if (!array.IsArray())
        return;
    const JsonValue* savedNode = m_CurrentNode;
    const char* savedTypeName = m_CurrentTypeName;
    m_ElementCounters.push_back(0);
    const uint32_t count = array.Size();
    for (uint32_t k = 0; k < count; ++k)
    {
        const JsonValue* element = FindMember(&array, nullptr);
        if (element == nullptr)
            break;
        m_CurrentNode = element;
        m_CurrentTypeName = typeName;
        read(k, *element);
    }
    m_ElementCounters.pop_back();
    m_CurrentNode = savedNode;
    m_CurrentTypeName = savedTypeName;
}

template <class T>
void JsonReadTransfer::ReadVector(dynamic_array<T>& values, const char* name, TransferMetaFlags metaFlags)
{
    ReadMember(name, CommonString::k_vector, metaFlags, [&](const JsonValue& node) {
        if (node.IsNull())
        {
            values.clear();
            return;
        }
        if (!node.IsArray())
        {
            // The container keeps what it held.
            LogUnexpectedJsonNodeType();
            return;
        }
        values.resize_initialized(node.Size());
        const char* elementType = SerializeTraits<T>::GetTypeString();
        ReadElements(node, elementType, [&](uint32_t k, const JsonValue& element) {
            if constexpr (std::is_arithmetic_v<T>)
                values[k] = JsonConversions::ToNumber<T>(element, GetEffectiveMetaFlags());
            else
                ReadValueMembers(values[k]);
        });
    });
}

template <class T>
void JsonReadTransfer::TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    if constexpr (std::is_arithmetic_v<T>)
        ReadNumber(data, name, typeName != nullptr ? typeName : SerializeTraits<T>::GetTypeString(), metaFlags);
    else if constexpr (std::is_same_v<T, core::string>)
        ReadString(data, name, metaFlags);
    else if constexpr (SerializeTraits<T>::kIsContainer && requires { data.resize_initialized(0); })
        ReadVector(data, name, metaFlags);
    else
        ReadMember(name, typeName != nullptr ? typeName : SerializeTraits<T>::GetTypeString(), metaFlags, [&](const JsonValue&) { ReadValueMembers(data); });
}

template <class T>
void JsonReadTransfer::ReadValueMembers(T& data)
{
    if constexpr (std::is_same_v<T, ColorRGBA32>)
    {
        ReadUInt8(data.r, "r");
        ReadUInt8(data.g, "g");
        ReadUInt8(data.b, "b");
        ReadUInt8(data.a, "a");
    }
    else if constexpr (std::is_same_v<T, Gradient>)
        ReadGradientMembers(data);
    else
        SerializeTraits<T>::Transfer(data, *this);
}
