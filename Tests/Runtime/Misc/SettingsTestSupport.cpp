/*
 * Sets up a fresh object model for a test, and moves objects to and from byte images through their
 * own transfer operations. Reads get their image in small blocks and return the position they
 * reached, which a test can compare with the image size. ImageWriter builds expected images by
 * hand, and NodeList turns a type tree into text lines for comparison.
 */
#include "Tests/Runtime/Misc/SettingsTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

void SettingsTest::SetUp()
{
    // Clears whatever an earlier test in the process left before initialising again.
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    BuildManagerTypeTable();
    // The conversion registry is not reset between tests, so it is filled just when empty;
    // otherwise the conversions would be registered again for each test.
    if (GetConversionRegistry().GetCount() == 0)
        RegisterStandardConversions(GetConversionRegistry());
}

void SettingsTest::TearDown()
{
    // Emptied before the deletes, so the table never points at a deleted manager.
    ClearGameManagerTable();
    for (Object* object : m_Made)
        DeleteObjectInternal(object);
    m_Made.clear();
    CleanupObjectClass();
}

std::vector<uint8_t> WriteObject(Object& object, TransferInstructionFlags flags)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    object.TransferWrite(write);
    write.CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    if (!bytes.empty())
        reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

namespace
{
// The image cut into 256-byte blocks, so that reads cross block edges.
struct SettingsBlocks
{
    explicit SettingsBlocks(const std::vector<uint8_t>& bytes)
    {
        // The at == 0 case gives an empty image one zeroed block. An image of 300 bytes gives two
        // blocks, the second with 44 bytes of data and 212 zeros.
        for (size_t at = 0; at < bytes.size() || at == 0; at += kBlockSize)
        {
            storage.emplace_back(kBlockSize, 0);
            if (at < bytes.size())
                std::memcpy(storage.back().data(), bytes.data() + at, std::min(kBlockSize, bytes.size() - at));
            // The pointer stays valid as storage grows, because moving an inner vector keeps its
            // buffer.
            blocks.push_back(storage.back().data());
        }
    }
    static constexpr size_t kBlockSize = 256;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
};
} // namespace

size_t ReadObject(Object& object, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags)
{
    SettingsBlocks blocks(bytes);
    // The real size is passed, so the zeros that fill the last block do not count as data.
    MemoryCacherReadBlocks cacher(blocks.blocks.data(), bytes.size(), SettingsBlocks::kBlockSize);
    BinaryReadTransfer read;
    read.SetupRead(flags, object.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    object.TransferRead(read);
    return read.GetCache().End();
}

TypeTree ObjectTree(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    return tree;
}

size_t CheckedReadObject(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags)
{
    SettingsBlocks blocks(bytes);
    MemoryCacherReadBlocks cacher(blocks.blocks.data(), bytes.size(), SettingsBlocks::kBlockSize);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), flags, object.GetMemoryLabel()).InitRead(cacher, 0, bytes.size());
    // Fields absent from the stored tree are not read, so without the reset they would keep their
    // old values.
    object.Reset();
    transfer.BeginTransfer(tree.Root().Name(), tree.Root().Type(), nullptr, true);
    object.TransferCheckedRead(transfer);
    transfer.EndTransfer();
    return transfer.GetCache().End();
}

namespace
{
class SettingsReferenceCollector : public GenerateIDFunctor
{
public:
    explicit SettingsReferenceCollector(int32_t offset) : m_Offset(offset) {}
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        // The shifted value is returned in either mode; writeBack decides whether it replaces the
        // reference. With offset 100, id 5 is recorded as 5 and becomes 105.
        return instanceID + m_Offset;
    }
    std::vector<int32_t> seen;

private:
    int32_t m_Offset;
};
} // namespace

std::vector<int32_t> VisitReferences(Object& object, bool writeBack, int32_t offset)
{
    SettingsReferenceCollector collector(offset);
    ReferenceRemapTransfer remap(0, writeBack);
    remap.SetGenerateIDFunctor(&collector);
    object.TransferRemapPPtr(remap);
    return collector.seen;
}

std::vector<std::string> NodeList(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.NodeAt(i);
        std::string line(static_cast<size_t>(node.m_Level) * 2, ' ');
        line += std::string(tree.GetString(node.m_NameStrOffset)) + " " + tree.GetString(node.m_TypeStrOffset) + " " +
            std::to_string(node.m_ByteSize) + " v" + std::to_string(node.m_Version);
        if (node.m_MetaFlag & kMetaAlignAfter)
            line += " align";
        if (node.m_IsArray)
            line += " array";
        if (node.m_MetaFlag & kMetaInternalField)
            line += " internal";
        if (node.m_MetaFlag & kMetaVectorValue)
            line += " vector";
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> NodesContaining(const TypeTree& tree, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : NodeList(tree))
    {
        // Matches anywhere in the line, so a type name or a flag such as align selects lines too.
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

ImageWriter& ImageWriter::Int(int32_t value)
{
    uint8_t raw[4];
    // Copies the host's byte order, so the image is little-endian on a little-endian host.
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
    return *this;
}

ImageWriter& ImageWriter::Int64(int64_t value)
{
    uint8_t raw[8];
    std::memcpy(raw, &value, 8);
    bytes.insert(bytes.end(), raw, raw + 8);
    return *this;
}

ImageWriter& ImageWriter::Float(float value)
{
    int32_t raw;
    std::memcpy(&raw, &value, 4);
    return Int(raw);
}

ImageWriter& ImageWriter::Byte(uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

ImageWriter& ImageWriter::String(const std::string& text)
{
    // The length counts the characters without padding: "First" takes 4 + 5 bytes and 3 zeros, 12
    // in all when it starts aligned.
    Int(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return Align();
}

ImageWriter& ImageWriter::Align()
{
    // Counts from the start of the image and adds nothing at a multiple of 4.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return *this;
}

ImageWriter& ImageWriter::PPtr(int32_t fileID, int64_t pathID)
{
    return Int(fileID).Int64(pathID);
}
