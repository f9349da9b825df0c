// Writing as a JSON document: each field routine adds one member to the current object (or the
// next element to the current array), compound values becoming the current node while their own
// members are written; the document is then printed compactly or pretty. One writer per write,
// used by one thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/StringUtilities.h"

class JsonWriteTransfer : public TransferBase
{
public:
    explicit JsonWriteTransfer(TransferInstructionFlags flags);
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool ConvertEndianess() { return false; }

    // Prints the document: compact, or pretty with four spaces per level.
    void WriteToString(core::string& out, bool pretty) const;
    const JsonValue& GetRoot() const { return m_Document; }
    JsonValue* GetCurrentNode() { return m_CurrentNode; }
    uint32_t GetEffectiveMetaFlags() const { return m_MetaFlags.back(); }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }
    JsonPoolAllocator& GetAllocator() { return m_Document.GetAllocator(); }

    // The member frame: a new value (an empty object) becomes current, fill(value) gives it its
    // value, and it is added to the node that was current. Skipped members are not written.
    template <class Fill>
    void WriteMember(const char* name, TransferMetaFlags metaFlags, Fill&& fill);
    // Appends to an object (the name copied) or an array (the name ignored); any other node
    // logs "Unexpected node type." and drops the value.
    void AddToContainer(JsonValue& container, const char* name, JsonValue& value);
    // Adds "serializedVersion" as the text of the version to the current node.
    void SetVersion(int version);
    // Makes the current node a copied string.
    void SetCurrentString(const char* text, size_t length);

    void WriteBool(uint8_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteUInt8(uint8_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteUInt16(uint16_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteInt32(int32_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteUInt32(uint32_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteUInt64(uint64_t value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteFloat(float value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteDouble(double value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteString(const char* text, size_t length, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteColorRGBA32(const ColorRGBA32& value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteColorRGBAf(const ColorRGBAf& value, const char* name, TransferMetaFlags metaFlags = 0);
    void WriteKeyframeArray(const dynamic_array<Keyframe>& keys, const char* name, TransferMetaFlags metaFlags = 0);

    // Sets the current node (a value being filled) to a number by the rule of the type.
    template <class T>
    void SetCurrentNumber(T value);

    // The field protocol the engine types' routines use.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        TransferWithTypeString(data, name, nullptr, metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = 0);
    void Align() {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

private:
    JsonDocument m_Document;
    JsonValue* m_CurrentNode = nullptr;
    dynamic_array<uint32_t> m_MetaFlags{kMemTempAlloc};
};

template <class Fill>
void JsonWriteTransfer::WriteMember(const char* name, TransferMetaFlags metaFlags, Fill&& fill)
{
    if ((metaFlags & kJsonSkippedMemberMetaFlag) != 0 && (m_Flags & kJsonSkipMarkedMembersFlag) != 0)
        return;
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    JsonValue* container = m_CurrentNode;
    JsonValue value(rapidjson::kObjectType);
    m_CurrentNode = &value;
    fill(value);
    AddToContainer(*container, name, value);
    m_MetaFlags.pop_back();
    m_CurrentNode = container;
}

template <class T>
void JsonWriteTransfer::SetCurrentNumber(T value)
{
    JsonValue& node = *m_CurrentNode;
    if constexpr (std::is_same_v<T, bool>)
        node.SetBool(value);
    else if constexpr (std::is_same_v<T, uint8_t>)
    {
        if ((GetEffectiveMetaFlags() & kMetaIntegerIsBoolean) != 0)
            node.SetBool(value != 0);
        else
            node.SetUint(value);
    }
    else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t>)
        node.SetInt(value);
    else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
        node.SetUint(value);
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
    {
        const uint64_t bits = static_cast<uint64_t>(value);
        if ((GetEffectiveMetaFlags() & kJsonHexMetaFlag) != 0)
        {
            char hex[16];
            BytesToHexString(&bits, sizeof(bits), hex);
            node.SetString(hex, 16, m_Document.GetAllocator());
        }
        else
            node.SetUint64(bits);
    }
    else if constexpr (std::is_same_v<T, float>)
        node.SetDouble(static_cast<double>(value));
    else
    {
        static_assert(std::is_same_v<T, double>, "a number type of the transfers");
        node.SetDouble(value);
    }
}

template <class T>
void JsonWriteTransfer::TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags)
{
    if constexpr (std::is_arithmetic_v<T>)
        WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(data); });
    else if constexpr (std::is_same_v<T, core::string>)
        WriteString(data.c_str(), data.size(), name, metaFlags);
    else if constexpr (std::is_same_v<T, ColorRGBA32>)
        WriteColorRGBA32(data, name, metaFlags);
    else if constexpr (SerializeTraits<T>::kIsContainer && requires { data.resize_initialized(0); })
    {
        WriteMember(name, metaFlags, [&](JsonValue& array) {
            array.SetArray();
            for (auto& element : data)
                Transfer(element, CommonString::k_data);
        });
    }
    else
        WriteMember(name, metaFlags, [&](JsonValue&) { SerializeTraits<T>::Transfer(data, *this); });
}
