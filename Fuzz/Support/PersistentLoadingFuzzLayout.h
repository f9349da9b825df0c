// The input layout of the persistent-loading fuzz target, shared with its seed writer, and the
// small stored class both use: two integers and two references, bound to the Material record.
// Main thread (the fuzz target and the seed writer are single-threaded).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

namespace persistentloadingfuzz
{
// Input: a header, then up to three parts joined by kSeparator.
//   byte 0      mode (bits 0-1), flags (bits 2-3), block-size selector (bits 4-7)
//   bytes 1-4   base offset, little-endian (offset mode)
//   bytes 5-8   end of the window in the file (base offset + the file's size), little-endian,
//               0xFFFFFFFF for the end of the file (offset mode)
constexpr size_t kHeaderSize = 9;
constexpr char kSeparator[] = "@PART@";
constexpr size_t kSeparatorSize = sizeof(kSeparator) - 1;

// Loose files: main file, its external and its resource companion, loaded by the manager.
constexpr uint8_t kModeLoose = 0;
// The first part is an archive whose nodes are those three files, mounted and loaded the same way.
constexpr uint8_t kModeArchive = 1;
// The first part holds a serialized file at the header's offset and length (an archive whose
// blocks are stored plain, say), opened straight from that window.
constexpr uint8_t kModeOffset = 2;
// The first part is a file read through the file-based stream reader, by the operations of the
// second part (4 bytes each: kind, then a 24-bit little-endian block or position).
constexpr uint8_t kModeStreamReader = 3;
// Objects loaded one by one by reference (else the whole file at once).
constexpr uint8_t kLoadOneByOne = 4;
// The stream reader reads the next block ahead.
constexpr uint8_t kReadAhead = 8;

// Names of the three files inside their folder (loose folder or archive).
constexpr const char* kMainName = "main.assets";
constexpr const char* kExternalName = "shared.assets";
constexpr const char* kResourceName = "main.assets.res";
constexpr const char* kLooseFolder = "mem:/Loose";
constexpr const char* kArchiveFolder = "mem:/Archive";

inline size_t BlockSizeOf(uint8_t flags)
{
    return size_t(16) << ((flags >> 4) % 10); // 16 bytes .. 8 KiB
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline uint32_t LE32(const uint8_t* data)
{
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

inline std::vector<uint8_t> Seed(uint8_t flags, uint32_t baseOffset, uint32_t length, const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out = {flags};
    PutLE32(out, baseOffset);
    PutLE32(out, length);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            out.insert(out.end(), kSeparator, kSeparator + kSeparatorSize);
        out.insert(out.end(), parts[i].begin(), parts[i].end());
    }
    return out;
}

inline std::vector<std::vector<uint8_t>> Parts(const uint8_t* data, size_t size, size_t maxParts)
{
    std::vector<std::vector<uint8_t>> parts;
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (parts.size() + 1 < maxParts)
    {
        const uint8_t* next = std::search(at, end, kSeparator, kSeparator + kSeparatorSize);
        if (next == end)
            break;
        parts.emplace_back(at, next);
        at = next + kSeparatorSize;
    }
    parts.emplace_back(at, end);
    return parts;
}

/// A stored reference as the class routines see it.
struct FuzzReference
{
    SInt32 instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class T>
    void Transfer(T& transfer) { transfer.TransferPPtr(instanceID); }
};

class LoadFuzzThing : public EditorExtension
{
public:
    explicit LoadFuzzThing(MemLabelId label) : EditorExtension(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Material; }

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference | kMetaInternalField);
        transfer.Transfer(m_Weak, "m_Weak");
    }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void TransferCheckedRead(TypeTreeCheckedReadTransfer& transfer) override { Transfer(transfer); }
    void TransferGenerateTypeTree(TypeTreeBuildTransfer& transfer) override { Transfer(transfer); }
    void TransferRemapPPtr(ReferenceRemapTransfer& transfer) override { Transfer(transfer); }

    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(LoadFuzzThing, label)(label); }

    SInt32 m_A = 0;
    SInt32 m_B = 0;
    FuzzReference m_Strong;
    FuzzReference m_Weak;
};

/// The stored bytes of one LoadFuzzThing, in little-endian order: a, b, then each reference as
/// a local file index and a path id.
inline std::vector<uint8_t> ThingBytes(int32_t a, int32_t b, int32_t strongFile, int64_t strongPath, int32_t weakFile, int64_t weakPath)
{
    std::vector<uint8_t> out;
    auto put = [&out](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    };
    put(uint32_t(a), 4);
    put(uint32_t(b), 4);
    put(uint32_t(strongFile), 4);
    put(uint64_t(strongPath), 8);
    put(uint32_t(weakFile), 4);
    put(uint64_t(weakPath), 8);
    return out;
}

/// The layout a LoadFuzzThing writes, as type trees of stored files record it.
inline TypeTree ThingTree()
{
    LoadFuzzThing thing(kMemBaseObject);
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0, &thing, sizeof(LoadFuzzThing));
    build.BeginTransfer("Base", "Material", nullptr, kNoTransferMetaFlags);
    thing.TransferGenerateTypeTree(build);
    build.EndTransfer();
    return tree;
}

/// Makes Material objects LoadFuzzThings; before the type manager initialises its types.
inline void BindLoadFuzzThing()
{
    ClassImplementation implementation = GetClassImplementation(ClassType::Material);
    implementation.factory = &LoadFuzzThing::Produce;
    implementation.size = sizeof(LoadFuzzThing);
    AttachClassImplementation(ClassType::Material, implementation);
}
} // namespace persistentloadingfuzz
