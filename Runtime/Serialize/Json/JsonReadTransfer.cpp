#include "Runtime/Serialize/Json/JsonReadTransfer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace JsonConversions
{
uint32_t DoubleToUInt32(double value)
{
    if (!(value > 0.0))
        return 0; // negative values and NaN
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

namespace
{
// `atol` of the string's text, as strtol in base 10: the C library's conversion, which saturates
// where atol itself would leave an out-of-range text undefined.
long JsonStringToLong(const JsonValue& node)
{
    return std::strtol(node.GetString(), nullptr, 10);
}
} // namespace

int32_t ToInt32(const JsonValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return static_cast<int32_t>(DoubleToUInt32(node.GetDouble()));
    if (node.IsString())
        return static_cast<int32_t>(static_cast<uint32_t>(JsonStringToLong(node)));
    return 0;
}

uint32_t ToUInt32(const JsonValue& node)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return DoubleToUInt32(node.GetDouble());
    if (node.IsString())
        return static_cast<uint32_t>(JsonStringToLong(node));
    return 0;
}

uint8_t ToUInt8(const JsonValue& node, uint32_t metaFlags)
{
    if (node.IsBool())
        return (metaFlags & kMetaIntegerIsBoolean) != 0 && node.GetBool() ? 1 : 0;
    return static_cast<uint8_t>(ToUInt32(node));
}

float ToSingle(const JsonValue& node)
{
    if (node.IsNumber())
        return static_cast<float>(node.GetDouble());
    if (node.IsString())
        return StringToFloat(node.GetString());
    return 0.0f;
}

double ToDouble(const JsonValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return static_cast<double>(StringToFloat(node.GetString()));
    return 0.0;
}

uint64_t ToUInt64(const JsonValue& node, uint32_t metaFlags, bool isSigned)
{
    if ((metaFlags & kJsonHexMetaFlag) != 0)
    {
        // Exactly sixteen hexadecimal digits, else 0.
        if (!node.IsString() || node.GetStringLength() != 16)
            return 0;
        const char* text = node.GetString();
        for (int i = 0; i < 16; ++i)
        {
            if (!std::isxdigit(static_cast<unsigned char>(text[i])))
                return 0;
        }
        uint64_t value = 0;
        HexStringToBytes(text, sizeof(value), &value);
        return value;
    }
    if (node.IsUint64())
        return node.GetUint64();
    if (node.IsInt64())
        return static_cast<uint64_t>(node.GetInt64());
    if (node.IsNumber())
    {
        // A fraction or an exponent: truncated toward zero when the field's range holds it.
        const double value = std::trunc(node.GetDouble());
        if (isSigned && value >= -9223372036854775808.0 && value < 9223372036854775808.0)
            return static_cast<uint64_t>(static_cast<int64_t>(value));
        if (!isSigned && value >= 0.0 && value < 18446744073709551616.0)
            return static_cast<uint64_t>(value);
    }
    return 0;
}

bool ToBool(const JsonValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    if (node.IsString())
        return StrICmp(node.GetString(), "true") == 0;
    return false;
}

void ToText(const JsonValue& node, core::string& out)
{
    char buffer[400];
    if (node.IsString())
    {
        out.assign(node.GetString(), node.GetStringLength());
        return;
    }
    if (node.IsBool())
        out = node.GetBool() ? "true" : "false";
    else if (node.IsInt())
        std::snprintf(buffer, sizeof(buffer), "%i", node.GetInt()), out = buffer;
    else if (node.IsUint())
        std::snprintf(buffer, sizeof(buffer), "%u", node.GetUint()), out = buffer;
    else if (node.IsInt64())
        std::snprintf(buffer, sizeof(buffer), "%lli", static_cast<long long>(node.GetInt64())), out = buffer;
    else if (node.IsUint64())
        std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(node.GetUint64())), out = buffer;
    else if (node.IsNumber())
        std::snprintf(buffer, sizeof(buffer), "%f", node.GetDouble()), out = buffer;
    else
        out.clear();
}
} // namespace JsonConversions

void LogUnexpectedJsonNodeType()
{
    ErrorString("Unexpected node type.");
}

JsonReadTransfer::JsonReadTransfer(char* text, TransferInstructionFlags flags, bool inSitu) : TransferBase(flags)
{
    m_MetaFlags.reserve(64);
    m_MetaFlags.push_back(MetaFlagEntry{-1, 0});
    m_ElementCounters.push_back(0);
    m_ParseResult = inSitu ? ParseJsonInSitu(m_Document, text) : ParseJsonCopy(m_Document, text);
    m_CurrentNode = &m_Document;
}

const JsonValue* JsonReadTransfer::FindMember(const JsonValue* node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        const size_t length = std::strlen(name);
        for (JsonValue::ConstMemberIterator it = node->MemberBegin(); it != node->MemberEnd(); ++it)
        {
            if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), name, length) == 0)
                return &it->value;
        }
        return nullptr;
    }
    if (node->IsArray())
    {
        uint32_t& counter = m_ElementCounters.back();
        if (counter >= node->Size())
            return nullptr;
        return &(*node)[counter++];
    }
    return nullptr;
}

const JsonValue* JsonReadTransfer::FindMemberWithFormerNames(const JsonValue* node, const char* name)
{
    if (const JsonValue* found = FindMember(node, name))
        return found;
    if (m_CurrentTypeName == nullptr || name == nullptr || node == nullptr || !node->IsObject())
        return nullptr;
    const AllowNameConversions* tables[2] = {m_FieldAliases, &GetGlobalAllowNameConversions()};
    for (const AllowNameConversions* table : tables)
    {
        if (table == nullptr)
            continue;
        if (const std::set<std::string>* formerNames = table->GetStoredNames(m_CurrentTypeName, name))
        {
            for (const std::string& former : *formerNames)
            {
                if (const JsonValue* found = FindMember(node, former.c_str()))
                    return found;
            }
        }
    }
    return nullptr;
}

int32_t JsonReadTransfer::GetSerializedVersion()
{
    MetaFlagEntry& top = m_MetaFlags.back();
    if (top.version != -1)
        return top.version;
    int32_t version = 1;
    if (m_CurrentNode != nullptr && m_CurrentNode->IsObject())
    {
        const JsonValue::ConstMemberIterator found = m_CurrentNode->FindMember("serializedVersion");
        if (found != m_CurrentNode->MemberEnd())
        {
            const JsonValue& value = found->value;
            if (value.IsInt())
                version = value.GetInt();
            else if (value.IsNumber())
                version = static_cast<int32_t>(JsonConversions::DoubleToUInt32(value.GetDouble()));
            else if (value.IsString())
                version = static_cast<int32_t>(JsonConversions::JsonStringToLong(value));
            else
                version = 0;
        }
    }
    top.version = version;
    return version;
}

void JsonReadTransfer::ReadBool(bool& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_bool, metaFlags);
}

void JsonReadTransfer::ReadUInt8(uint8_t& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_UInt8, metaFlags);
}

void JsonReadTransfer::ReadUInt16(uint16_t& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_UInt16, metaFlags);
}

void JsonReadTransfer::ReadInt32(int32_t& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_int, metaFlags);
}

void JsonReadTransfer::ReadUInt32(uint32_t& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_unsigned_int, metaFlags);
}

void JsonReadTransfer::ReadUInt64(uint64_t& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadNumber(value, name, CommonString::k_UInt64, metaFlags);
}

void JsonReadTransfer::ReadString(core::string& value, const char* name, TransferMetaFlags metaFlags)
{
    ReadMember(name, CommonString::k_string, metaFlags, [&](const JsonValue& node) { JsonConversions::ToText(node, value); });
}

void JsonReadTransfer::ReadIntVector(dynamic_array<int32_t>& values, const char* name, TransferMetaFlags metaFlags)
{
    ReadMember(name, CommonString::k_vector, metaFlags, [&](const JsonValue& node) {
        values.clear();
        if (node.IsNull())
            return;
        if (!node.IsArray())
        {
            LogUnexpectedJsonNodeType();
            return;
        }
        values.resize_initialized(node.Size(), 0);
        ReadElements(node, CommonString::k_int, [&](uint32_t k, const JsonValue& element) {
            values[k] = JsonConversions::ToInt32(element);
        });
    });
}

void JsonReadTransfer::ReadColorRGBA32(ColorRGBA32& value, const char* name, TransferMetaFlags metaFlags)
{
    TransferWithTypeString(value, name, nullptr, metaFlags);
}

void JsonReadTransfer::ReadColorRGBAf(ColorRGBAf& value, const char* name, TransferMetaFlags metaFlags)
{
    TransferWithTypeString(value, name, nullptr, metaFlags);
}

void JsonReadTransfer::ReadKeyframeArray(dynamic_array<Keyframe>& keys, const char* name, TransferMetaFlags metaFlags)
{
    ReadVector(keys, name, metaFlags);
}

void JsonReadTransfer::ReadGradientMembers(Gradient& gradient)
{
    static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    {
        const bool floatKeys = GetSerializedVersion() > 1;
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            if (floatKeys)
            {
                ReadColorRGBAf(gradient.m_Keys[i], kKeyNames[i], kMetaInternalField);
                continue;
            }
            // Byte colours; a channel the key lacks keeps the key's current colour (as a byte).
            ColorRGBA32 bytes(gradient.m_Keys[i]);
            ReadColorRGBA32(bytes, kKeyNames[i], kMetaInternalField);
            if (DidReadLastProperty())
            {
                gradient.m_Keys[i] =
                    ColorRGBAf(static_cast<float>(bytes.r / 255.0), static_cast<float>(bytes.g / 255.0), static_cast<float>(bytes.b / 255.0),
                        static_cast<float>(bytes.a / 255.0));
            }
        }
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            ReadUInt16(gradient.m_ColorTime[i], kColorTimeNames[i], kMetaInternalField);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
            ReadUInt16(gradient.m_AlphaTime[i], kAlphaTimeNames[i], kMetaInternalField);
        ReadInt32(gradient.m_Mode, "m_Mode", kMetaInternalField);
        ReadUInt8(gradient.m_NumColorKeys, "m_NumColorKeys", kMetaInternalField);
        ReadUInt8(gradient.m_NumAlphaKeys, "m_NumAlphaKeys", kMetaInternalField);
        gradient.ValidateColorKeys();
        gradient.ValidateAlphaKeys();
    }
}

JsonReadTransfer* ParseJsonForReading(char* text, core::string& error, TransferInstructionFlags flags)
{
    JsonReadTransfer* transfer = ONDREL_NEW(JsonReadTransfer, kMemTempAlloc)(text, flags | kJsonTransferFlag, true);
    if (transfer->HasParseError())
    {
        char message[160];
        std::snprintf(message, sizeof(message), "JSON parse error: %s", GetJsonParseErrorText(transfer->GetParseErrorCode()));
        error = message;
        DeleteJsonReadTransfer(transfer);
        return nullptr;
    }
    if (!transfer->GetRoot().IsObject())
    {
        error = "JSON must represent an object type.";
        DeleteJsonReadTransfer(transfer);
        return nullptr;
    }
    return transfer;
}

void DeleteJsonReadTransfer(JsonReadTransfer* transfer)
{
    if (transfer != nullptr)
        ONDREL_DELETE(transfer, kMemTempAlloc);
}
