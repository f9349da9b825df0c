// A serialized file holding one 2D texture at path id 1, its record written by the texture's own
// transfer: for tests, fuzz seeds and benchmarks. The big-endian form reverses every number of
// the record by walking the texture's type tree, as a writer of that byte order would have stored
// it. Main thread. Header-only, like the file builder it uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"

namespace TextureFileWriter
{
struct Options
{
    uint32_t version = 17;
    bool typeTrees = true;
    bool bigEndian = false;
    // Bytes cut from the end of the record: the file states fewer than the fields need.
    size_t cut = 0;
};

// The bytes of one field as the other byte order stores them: numbers reversed, arrays by their
// stored count, alignment after the fields that ask for it. Answers the position after the field.
inline size_t SwapAsTree(const TypeTreeCursor& field, std::vector<uint8_t>& bytes, size_t at)
{
    const TypeTreeNode& node = field.GetNode();
    auto reverse = [&](size_t size) {
        if (at + size <= bytes.size())
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    };
    if (node.m_IsArray != 0)
    {
        uint32_t count = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&count, &bytes[at], 4);
        reverse(4);
        const TypeTreeCursor element = field.Children().Next();
        for (uint32_t i = 0; i < count && at < bytes.size(); ++i)
            at = SwapAsTree(element, bytes, at);
    }
    else if (field.Children().IsNull())
    {
        if (node.m_ByteSize > 1)
            reverse(static_cast<size_t>(node.m_ByteSize));
        else if (node.m_ByteSize == 1)
            ++at;
    }
    else
    {
        for (TypeTreeCursor child = field.Children(); !child.IsNull(); child = child.Next())
            at = SwapAsTree(child, bytes, at);
    }
    if ((node.m_MetaFlag & kMetaAlignAfter) != 0)
        at = (at + 3) & ~size_t(3);
    return at;
}

// Any texture class: the file records the object's own class.
template <class TextureClass>
std::vector<uint8_t> Write(TextureClass& texture, const Options& options = {})
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(texture, tree, 0);
    SerializedFileBuilder builder;
    builder.version = options.version;
    builder.hasTypeTrees = options.typeTrees;
    builder.bigEndian = options.bigEndian;
    BuilderType type;
    type.classID = texture.GetType()->persistentTypeID;
    type.tree = &tree;
    builder.types.push_back(type);
    BuilderObject object;
    object.pathID = 1;
    object.type = options.version >= 16 ? 0 : type.classID;
    object.classID = static_cast<uint16_t>(type.classID);
    object.bytes = WriteObjectBytes(texture, 0);
    if (options.bigEndian)
        SwapAsTree(tree.Root(), object.bytes, 0);
    object.bytes.resize(object.bytes.size() - std::min(options.cut, object.bytes.size()));
    builder.objects.push_back(object);
    return builder.Build();
}
} // namespace TextureFileWriter
