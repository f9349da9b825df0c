/*
 * Builds a JSON document in memory, member by member, and prints it on request. The typed routines
 * end up in WriteMember, which makes a fresh value current, lets a callback fill it and hands it
 * to AddToContainer. Nesting follows from this: members written inside a callback go into the
 * value being filled.
 */
#include "Runtime/Serialize/Json/JsonWriteTransfer.h"

#include <cstdio>

JsonWriteTransfer::JsonWriteTransfer(TransferInstructionFlags flags) : TransferBase(flags)
{
    // A new document is null, and AddToContainer would drop members added to a null root.
    m_Document.SetObject();
    m_CurrentNode = &m_Document;
    m_MetaFlags.reserve(64);
    // The bottom entry gives the first member something to combine with. Flags are inherited: a
    // member with flags 4 inside one with flags 1 works with 5.
    m_MetaFlags.push_back(0);
}

void JsonWriteTransfer::WriteToString(core::string& out, bool pretty) const
{
    PrintJsonValue(m_Document, out, pretty);
}

void JsonWriteTransfer::AddToContainer(JsonValue& container, const char* name, JsonValue& value)
{
    if (container.IsObject())
    {
        // RapidJSON moves the value into the container, leaving the caller's value null. Names are
        // not compared, so writing one twice gives two members.
        JsonValue key(name != nullptr ? name : "", m_Document.GetAllocator());
        container.AddMember(key, value, m_Document.GetAllocator());
    }
    else if (container.IsArray())
        container.PushBack(value, m_Document.GetAllocator());
    else
        LogUnexpectedJsonNodeType();
}

void JsonWriteTransfer::SetVersion(int version)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%d", version);
    JsonValue value(text, m_Document.GetAllocator());
    AddToContainer(*m_CurrentNode, "serializedVersion", value);
}

void JsonWriteTransfer::SetCurrentString(const char* text, size_t length)
{
    // The length is passed on, so a NUL inside the text does not end it. Null text gives an empty
    // string whatever the length.
    m_CurrentNode->SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(text != nullptr ? length : 0), m_Document.GetAllocator());
}

void JsonWriteTransfer::WriteBool(uint8_t value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue& node) { node.SetBool(value != 0); });
}

void JsonWriteTransfer::WriteUInt8(uint8_t value, const char* name, TransferMetaFlags metaFlags)
{
    // With kMetaIntegerIsBoolean in effect, set here or inherited, a value of 5 becomes true.
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteUInt16(uint16_t value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteInt32(int32_t value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteUInt32(uint32_t value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteUInt64(uint64_t value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteFloat(float value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteDouble(double value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentNumber(value); });
}

void JsonWriteTransfer::WriteString(const char* text, size_t length, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) { SetCurrentString(text, length); });
}

void JsonWriteTransfer::WriteColorRGBA32(const ColorRGBA32& value, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue&) {
        WriteUInt8(value.r, "r");
        WriteUInt8(value.g, "g");
        WriteUInt8(value.b, "b");
        WriteUInt8(value.a, "a");
    });
}

void JsonWriteTransfer::WriteColorRGBAf(const ColorRGBAf& value, const char* name, TransferMetaFlags metaFlags)
{
    // Transfer takes a mutable reference, so the constant value is copied first.
    ColorRGBAf copy = value;
    Transfer(copy, name, metaFlags);
}

void JsonWriteTransfer::WriteKeyframeArray(const dynamic_array<Keyframe>& keys, const char* name, TransferMetaFlags metaFlags)
{
    WriteMember(name, metaFlags, [&](JsonValue& array) {
        // The fresh value starts as an object and must become an array before keys are added, or
        // each key would become a named member. No keys gives [].
        array.SetArray();
        for (Keyframe key : keys)
            Transfer(key, CommonString::k_data);
    });
}
