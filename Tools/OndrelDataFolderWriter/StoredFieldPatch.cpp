#include "Tools/OndrelDataFolderWriter/StoredFieldPatch.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace StoredFieldPatchDetail
{
// The most elements a record array of a description may have.
constexpr long long kMaxStoredRecords = 4096;

bool IsFloatType(const char* type)
{
    return std::strcmp(type, "float") == 0 || std::strcmp(type, "double") == 0;
}

// One value in the stored form of a primitive field of `size` bytes.
bool EncodePrimitive(const char* type, int32_t size, const std::string& text, std::vector<uint8_t>& out)
{
    char* end = nullptr;
    uint8_t bytes[8] = {};
    if (IsFloatType(type))
    {
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
            return false;
        if (size == 4)
        {
            const float single = static_cast<float>(value);
            std::memcpy(bytes, &single, 4);
        }
        else if (size == 8)
            std::memcpy(bytes, &value, 8);
        else
            return false;
    }
    else
    {
        int64_t value = 0;
        if (text == "true")
            value = 1;
        else if (text == "false")
            value = 0;
        else
        {
            value = std::strtoll(text.c_str(), &end, 0);
            if (end == text.c_str() || *end != '\0')
                return false;
        }
        if (size != 1 && size != 2 && size != 4 && size != 8)
            return false;
        std::memcpy(bytes, &value, static_cast<size_t>(size)); // little-endian: the low bytes
    }
    out.insert(out.end(), bytes, bytes + size);
    return true;
}

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

void AlignTo4(std::vector<uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The stored text of a reference's member: its file index or its path id.
std::string ReferenceMember(const char* member, const StoredReference& target)
{
    if (std::strcmp(member, "m_PathID") == 0)
        return std::to_string(target.pathID);
    return std::strcmp(member, "m_FileID") == 0 ? std::to_string(target.fileIndex) : "0";
}

struct PatchWalk
{
    const std::vector<uint8_t>& in;
    const std::vector<StoredFieldValue>& values;
    const StoredReferenceResolver& references;
    std::vector<bool> used;
    std::vector<uint8_t> out;
    size_t position = 0;
    std::string error;

    const StoredFieldValue* Find(const std::string& path)
    {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].path == path)
            {
                used[i] = true;
                return &values[i];
            }
        return nullptr;
    }

    bool Take(size_t count, bool emit)
    {
        if (count > in.size() - position)
        {
            error = "the stored bytes end before the type tree does";
            return false;
        }
        if (emit)
            out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(position), in.begin() + static_cast<ptrdiff_t>(position + count));
        position += count;
        return true;
    }

    void AlignAfter(const TypeTreeNode& node, bool emit)
    {
        if ((node.m_MetaFlag & kMetaAlignAfter) == 0)
            return;
        position = (position + 3) & ~static_cast<size_t>(3);
        if (emit)
            AlignTo4(out);
    }

    // The stored form of a field with every value at its default: zero numbers, null references,
    // empty strings and arrays.
    bool EmitDefault(const TypeTreeCursor& node)
    {
        const TypeTreeNode& record = node.GetNode();
        if (record.m_IsArray)
            PutInt32(out, 0);
        else if (node.Children().IsNull())
        {
            if (record.m_ByteSize <= 0)
            {
                error = std::string("the field ") + node.Name() + " has no fixed size";
                return false;
            }
            out.insert(out.end(), static_cast<size_t>(record.m_ByteSize), 0);
        }
        else
        {
            for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
                if (!EmitDefault(child))
                    return false;
        }
        if ((record.m_MetaFlag & kMetaAlignAfter) != 0)
            AlignTo4(out);
        return true;
    }

    // Whether an array's elements are records (compounds other than references and strings):
    // such an array takes its element count, and its elements' fields are set by their index.
    static bool HoldsRecords(const TypeTreeCursor& array)
    {
        const TypeTreeCursor data = array.Children().Next();
        return !data.IsNull() && !data.Children().IsNull() && std::strncmp(data.Type(), "PPtr<", 5) != 0 &&
            std::strcmp(data.Type(), "string") != 0;
    }

    // A record array resized to the value's count: the stored elements up to it are kept, new ones
    // take their defaults.
    bool ResizeRecords(const TypeTreeCursor& array, const std::string& path, const StoredFieldValue& value)
    {
        char* end = nullptr;
        const std::string text = value.values.size() == 1 ? value.values[0] : std::string();
        const long long wanted = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || wanted < 0 || wanted > kMaxStoredRecords)
        {
            error = path + " holds records and takes their count, 0 to " + std::to_string(kMaxStoredRecords);
            return false;
        }
        if (position + 4 > in.size())
        {
            error = "the stored bytes end inside the array " + path;
            return false;
        }
        int32_t stored = 0;
        std::memcpy(&stored, in.data() + position, 4);
        if (stored < 0 || !Take(4, false))
        {
            error = error.empty() ? "a negative count in the array " + path : error;
            return false;
        }
        PutInt32(out, static_cast<int32_t>(wanted));
        const TypeTreeCursor data = array.Children().Next();
        for (int32_t i = 0; i < stored; ++i)
            if (!Node(data, path + "." + std::to_string(i), i < wanted))
                return false;
        for (long long i = stored; i < wanted; ++i)
            if (!EmitDefault(data))
                return false;
        AlignAfter(array.GetNode(), false);
        return true;
    }

    // The elements of a patched array or string, in place of the stored ones.
    bool EmitArray(const TypeTreeCursor& array, const StoredFieldValue& value, bool isString)
    {
        const TypeTreeCursor data = array.Children().Next();
        if (data.IsNull())
        {
            error = value.path + " is not an array";
            return false;
        }
        if (isString)
        {
            const std::string& text = value.values.empty() ? std::string() : value.values[0];
            PutInt32(out, static_cast<int32_t>(text.size()));
            out.insert(out.end(), text.begin(), text.end());
            return true;
        }
        PutInt32(out, static_cast<int32_t>(value.values.size()));
        const TypeTreeNode& element = data.GetNode();
        const bool elementIsString = std::strcmp(data.Type(), "string") == 0;
        for (const std::string& text : value.values)
        {
            if (elementIsString)
            {
                PutInt32(out, static_cast<int32_t>(text.size()));
                out.insert(out.end(), text.begin(), text.end());
                AlignTo4(out); // stored strings of an array are aligned
            }
            else if (data.Children().IsNull())
            {
                if (!EncodePrimitive(data.Type(), element.m_ByteSize, text, out))
                {
                    error = "\"" + text + "\" does not fit an element of " + value.path;
                    return false;
                }
            }
            else if (std::strncmp(data.Type(), "PPtr<", 5) == 0)
            {
                // A reference element: the named object's file index and path id.
                StoredReference target;
                if (text != "none" && (!references || !references(text, target)))
                {
                    error = value.path + " refers to \"" + text + "\", which is no object of this file";
                    return false;
                }
                for (TypeTreeCursor member = data.Children(); !member.IsNull(); member = member.Next())
                {
                    const std::string encoded = ReferenceMember(member.Name(), target);
                    if (!EncodePrimitive(member.Type(), member.GetNode().m_ByteSize, encoded, out))
                    {
                        error = "\"" + text + "\" does not fit an element of " + value.path;
                        return false;
                    }
                }
            }
            else
            {
                error = value.path + " holds compound elements, which cannot be set";
                return false;
            }
        }
        return true;
    }

    // A reference (its file index 0, the named object's path id) or a compound of plain members
    // (one value each), in place of the stored one.
    bool EmitCompound(const TypeTreeCursor& node, const std::string& path, const StoredFieldValue& value)
    {
        const bool reference = std::strncmp(node.Type(), "PPtr<", 5) == 0;
        size_t members = 0;
        for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next())
        {
            if (!child.Children().IsNull() || child.GetNode().m_IsArray)
            {
                error = path + " is a compound field with compound members; set its members instead";
                return false;
            }
            ++members;
        }
        StoredReference target;
        if (reference)
        {
            if (value.values.size() != 1)
            {
                error = path + " is a reference and takes one object name";
                return false;
            }
            if (value.values[0] != "none" && (!references || !references(value.values[0], target)))
            {
                error = path + " refers to \"" + value.values[0] + "\", which is no object of this file";
                return false;
            }
        }
        else if (value.values.size() != members)
        {
            error = path + " of type " + node.Type() + " takes " + std::to_string(members) + " values, not " + std::to_string(value.values.size());
            return false;
        }
        size_t index = 0;
        for (TypeTreeCursor child = node.Children(); !child.IsNull(); child = child.Next(), ++index)
        {
            const TypeTreeNode& member = child.GetNode();
            std::string text = reference ? ReferenceMember(child.Name(), target) : value.values[index];
            if (!EncodePrimitive(child.Type(), member.m_ByteSize, text, out))
            {
                error = "\"" + text + "\" does not fit " + path + "." + child.Name() + " of type " + child.Type();
                return false;
            }
            if (!Take(static_cast<size_t>(member.m_ByteSize), false))
                return false;
            AlignAfter(member, true);
        }
        return true;
    }

    bool Node(const TypeTreeCursor& node, const std::string& path, bool emit)
    {
        const TypeTreeNode& record = node.GetNode();
        const StoredFieldValue* value = emit && !path.empty() ? Find(path) : nullptr;
        const TypeTreeCursor first = node.Children();
        if (value != nullptr)
        {
            if (first.IsNull())
            {
                if (value->values.size() != 1 || !EncodePrimitive(node.Type(), record.m_ByteSize, value->values[0], out))
                {
                    error = "the value of " + path + " does not fit its field of type " + node.Type();
                    return false;
                }
                if (!Take(static_cast<size_t>(record.m_ByteSize), false))
                    return false;
            }
            else if (first.GetNode().m_IsArray)
            {
                // Step over the stored value, then write the new one (records: keep and add).
                if (HoldsRecords(first))
                {
                    if (!ResizeRecords(first, path, *value))
                        return false;
                }
                else if (!Node(first, path, false) || !EmitArray(first, *value, std::strcmp(node.Type(), "string") == 0))
                    return false;
                if ((first.GetNode().m_MetaFlag & kMetaAlignAfter) != 0)
                    AlignTo4(out);
            }
            else if (!EmitCompound(node, path, *value))
                return false;
            AlignAfter(record, true);
            return true;
        }

        if (record.m_IsArray)
        {
            if (position + 4 > in.size())
            {
                error = "the stored bytes end inside the array " + path;
                return false;
            }
            int32_t count = 0;
            std::memcpy(&count, in.data() + position, 4);
            if (count < 0 || !Take(4, emit))
            {
                error = error.empty() ? "a negative count in the array " + path : error;
                return false;
            }
            const TypeTreeCursor data = first.Next();
            if (data.IsNull())
            {
                error = "the array " + path + " has no element node";
                return false;
            }
            const TypeTreeNode& element = data.GetNode();
            if (data.Children().IsNull() && element.m_ByteSize > 0 && (element.m_MetaFlag & kMetaAlignAfter) == 0)
            {
                if (static_cast<uint64_t>(count) * static_cast<uint64_t>(element.m_ByteSize) > in.size() - position)
                {
                    error = "the stored bytes end inside the array " + path;
                    return false;
                }
                if (!Take(static_cast<size_t>(count) * static_cast<size_t>(element.m_ByteSize), emit))
                    return false;
            }
            else
            {
                // A record's fields are named by its index ("groups.0.levels").
                const bool records = !path.empty() && HoldsRecords(node);
                for (int32_t i = 0; i < count; ++i)
                    if (!Node(data, records ? path + "." + std::to_string(i) : std::string(), emit))
                        return false;
            }
            AlignAfter(record, emit);
            return true;
        }

        if (first.IsNull())
        {
            if (record.m_ByteSize < 0 || !Take(static_cast<size_t>(record.m_ByteSize), emit))
            {
                error = error.empty() ? "the field " + path + " has no fixed size" : error;
                return false;
            }
        }
        else
        {
            for (TypeTreeCursor child = first; !child.IsNull(); child = child.Next())
            {
                // Array nodes keep the path of the field that holds them; element paths are not set.
                std::string childPath;
                if (child.GetNode().m_IsArray)
                    childPath = path;
                else if (!path.empty() || node.GetPosition() == 0)
                    childPath = path.empty() ? child.Name() : path + "." + child.Name();
                if (!Node(child, childPath, emit))
                    return false;
            }
        }
        AlignAfter(record, emit);
        return true;
    }
};
} // namespace StoredFieldPatchDetail

bool PatchStoredFields(const TypeTree& tree, std::vector<uint8_t>& bytes, const std::vector<StoredFieldValue>& values, std::string& error,
    const StoredReferenceResolver& references)
{
    using namespace StoredFieldPatchDetail;
    if (values.empty())
        return true;
    PatchWalk walk{bytes, values, references, std::vector<bool>(values.size(), false), {}, 0, {}};
    if (tree.GetNodeCount() == 0 || !walk.Node(tree.Root(), std::string(), true))
    {
        error = walk.error.empty() ? "the type tree is empty" : walk.error;
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (!walk.used[i])
        {
            error = "no stored field is named " + values[i].path;
            return false;
        }
    if (walk.position != bytes.size())
    {
        error = "the type tree ends before the stored bytes do";
        return false;
    }
    bytes.swap(walk.out);
    return true;
}
