// Blob owners of six shapes (a controller memory, a value array, a record with a static vector
// and a nested value array, a muscle clip, an avatar constant, a controller constant), each a size member and a
// root as assets keep them, and the input layout of the blob fuzz target that its corpus writer
// also uses: one kind byte (bits 0-1 and 4-5 the shape, bits 2-3 streamed read, checked read,
// swapped checked read, or the check of a packed copy), then the object's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/Animation/Quorrel/ClipMuscleConstant.h"
#include "Runtime/Animation/Quorrel/ControllerConstant.h"
#include "Runtime/Animation/Quorrel/RuntimeStateBlobs.h"
#include "Runtime/Serialize/MemoryCacher.h"

namespace quorrel_fuzz
{
struct HandShaped
{
    quorrel::StaticVector<SInt32, 15> m_HandBoneIndex;
    quorrel::OffsetPtr<quorrel::ValueArray> m_Values;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "HandShaped"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        quorrel::TransferStaticVector(m_HandBoneIndex, "m_HandBoneIndex", transfer);
        quorrel::TransferOffsetPtr(m_Values, "m_Values", transfer);
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

template<class TRoot>
struct BlobOwner
{
    quorrel::memory::ChainedAllocator allocator{kMemAnimation};
    UInt32 m_BlobSize = 0;
    TRoot* m_Blob = nullptr;

    static const char* GetTypeString() { return "BlobOwner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        quorrel::TransferBlobRoot(transfer, m_BlobSize, "m_BlobSize", m_Blob, "m_Blob", allocator, "FuzzOwner");
    }
};

enum BlobFuzzShape : uint8_t
{
    kFuzzControllerShape = 0,
    kFuzzValueArrayShape = 1,
    kFuzzHandShape = 2,
    kFuzzMuscleClipShape = 3,
    kFuzzAvatarShape = 4,
    kFuzzControllerConstantShape = 5,
};
enum BlobFuzzKind : uint8_t
{
    kFuzzStreamedRead = 0,
    kFuzzCheckedRead = 1,
    kFuzzSwappedCheckedRead = 2,
    kFuzzPackedCheck = 3,
};

inline uint8_t BlobFuzzKindByte(BlobFuzzShape shape, BlobFuzzKind kind)
{
    return static_cast<uint8_t>((shape & 3) | (kind << 2) | ((shape >> 2) << 4));
}
inline uint8_t BlobFuzzShapeOf(uint8_t kindByte)
{
    return static_cast<uint8_t>((kindByte & 3) | (((kindByte >> 4) & 3) << 2));
}

/// The streamed bytes of an owner.
template<class TOwner>
std::vector<uint8_t> WriteOwnerStream(TOwner& owner)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, 0);
    owner.Transfer(write);
    write.CompleteWriting();
    std::vector<uint8_t> bytes(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(bytes.data(), 0, bytes.size());
    return bytes;
}

/// The type tree of an owner, built from its types alone.
template<class TOwner>
void BuildOwnerTree(TypeTree& tree)
{
    TOwner owner;
    TypeTreeBuildTransfer build(tree, 0, &owner, sizeof(TOwner));
    build.Transfer(owner, "Base");
}
}
