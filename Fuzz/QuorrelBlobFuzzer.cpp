// Reads arbitrary bytes as the stored blob of an owner (streamed, checked and byte-swapped
// checked) and checks arbitrary bytes as a packed copy. Whatever is read must pack into a copy
// that passes the check; an avatar constant that passes the avatar check is walked by the
// skeleton kernels, and a controller constant that passes the controller check is stepped by the
// state machines for a few frames. Input layout: see QuorrelBlobFuzzFixture.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Support/QuorrelBlobFuzzFixture.h"
#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Runtime/Animation/Quorrel/AvatarRuntime.h"
#include "Tests/Runtime/Animation/Quorrel/ControllerTestSupport.h"

namespace
{
// An avatar constant the load check accepts is one the evaluation can walk: its records, the
// global poses of its skeletons and the reverse index table.
template<class TRoot>
void WalkAcceptedAvatar(const TRoot& root)
{
    if constexpr (std::is_same_v<TRoot, quorrel::AvatarConstant>)
    {
        core::string reason;
        if (!quorrel::CheckAvatarConstant(root, reason))
            return;
        quorrel::memory::ChainedAllocator scratch(kMemAnimation);
        quorrel::DestroyAvatarEvalScratch(quorrel::CreateAvatarEvalScratch(root, scratch), scratch);
        quorrel::DestroyAvatarEvalOutput(quorrel::CreateAvatarEvalOutput(root, false, scratch), scratch);
        for (const quorrel::OffsetPtr<quorrel::SkeletonPose>* pose : {&root.m_AvatarSkeletonPose, &root.m_DefaultPose})
        {
            if (root.m_AvatarSkeleton.IsNull() || pose->IsNull())
                continue;
            quorrel::SkeletonPose* global = quorrel::CreateSkeletonPose(*root.m_AvatarSkeleton, scratch);
            if (global != nullptr)
                quorrel::ComputeGlobalPose(*root.m_AvatarSkeleton, **pose, *global);
        }
        const quorrel::Human* human = root.m_Human.Get();
        if (human != nullptr && !human->m_Skeleton.IsNull() && !human->m_SkeletonPose.IsNull())
        {
            quorrel::SkeletonPose* global = quorrel::CreateSkeletonPose(*human->m_Skeleton, scratch);
            if (global != nullptr)
                quorrel::ComputeGlobalPose(*human->m_Skeleton, *human->m_SkeletonPose, *global);
        }
        for (UInt32 i = 0; i < root.m_HumanSkeletonIndexCount && !root.m_AvatarSkeleton.IsNull(); ++i)
        {
            const SInt32 node = root.m_HumanSkeletonIndexArray[i];
            if (node >= 0)
                (void)root.m_AvatarSkeleton->m_ID[node];
        }
    }
}

// A controller constant the load check accepts is one the state machines can step: the runtime
// records are sized from it and every frame flips the boolean parameters.
template<class TRoot>
void StepAcceptedController(const TRoot& root)
{
    if constexpr (std::is_same_v<TRoot, quorrel::ControllerConstant>)
    {
        core::string reason;
        if (!quorrel::CheckControllerConstant(root, reason))
            return;
        controller_test::ControllerRun run(root);
        if (run.memory == nullptr || run.scratch == nullptr || run.params == nullptr)
            return;
        for (int frame = 0; frame < 4; ++frame)
        {
            quorrel::ValueArray& values = run.Values();
            for (UInt32 i = 0; i < values.m_BoolCount; ++i)
                values.m_BoolValues[i] = ((frame + i) & 1) != 0;
            for (UInt32 i = 0; i < values.m_FloatCount; ++i)
                values.m_FloatValues[i] = 0.4f * static_cast<float>(frame);
            if (!run.Step(frame == 0 ? 0.0f : 0.25f))
                return;
        }
    }
}

template<class TRoot>
void ReadBlobFuzzInput(uint8_t kind, const uint8_t* bytes, size_t size)
{
    using Owner = quorrel_fuzz::BlobOwner<TRoot>;
    const size_t blockSize = (size & 1) != 0 ? 16 : size + 16;
    FuzzBlocks copy(bytes, size, blockSize);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), size, blockSize);
    Owner owner;
    if (kind == quorrel_fuzz::kFuzzStreamedRead)
    {
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, size);
        owner.Transfer(read);
        read.GetCache().End();
    }
    else
    {
        static TypeTree* s_Tree = [] {
            TypeTree* tree = new TypeTree(kMemTempAlloc);
            quorrel_fuzz::BuildOwnerTree<Owner>(*tree);
            return tree;
        }();
        TypeTreeCheckedReadTransfer read;
        const TransferInstructionFlags flags = kind == quorrel_fuzz::kFuzzSwappedCheckedRead ? TransferInstructionFlags(kTransferSwapBytes) : TransferInstructionFlags(0);
        read.Init(s_Tree->Root(), 0, size, flags).InitRead(cacher, 0, size);
        read.Transfer(owner, "Base");
        read.GetCache().End();
    }
    if (owner.m_Blob == nullptr)
        return;
    WalkAcceptedAvatar(*owner.m_Blob);
    StepAcceptedController(*owner.m_Blob);
    // What was read packs into a copy that passes the check of copied blocks.
    quorrel::memory::ChainedAllocator target(kMemAnimation);
    size_t packedSize = 0;
    void* packed = quorrel::CopyBlob(*owner.m_Blob, target, packedSize);
    if (packed != nullptr && !quorrel::ValidateBlob<TRoot>(packed, packedSize))
        std::abort();
}

template<class TRoot>
void CheckPackedFuzzInput(const uint8_t* bytes, size_t size)
{
    // Copied to a 16-aligned block, as CopyBlob returns them.
    std::vector<uint8_t> storage(size + 16);
    uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    if (size > 0)
        std::memcpy(block, bytes, size);
    if (!quorrel::ValidateBlob<TRoot>(block, size))
        return;
    // A block that passes can be packed again.
    quorrel::memory::ChainedAllocator target(kMemAnimation);
    size_t packedSize = 0;
    void* packed = quorrel::CopyBlob(*reinterpret_cast<TRoot*>(block), target, packedSize);
    if (packed != nullptr && !quorrel::ValidateBlob<TRoot>(packed, packedSize))
        std::abort();
}

template<class TRoot>
void RunBlobFuzzInput(uint8_t kind, const uint8_t* bytes, size_t size)
{
    if (kind == quorrel_fuzz::kFuzzPackedCheck)
        CheckPackedFuzzInput<TRoot>(bytes, size);
    else
        ReadBlobFuzzInput<TRoot>(kind, bytes, size);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = StartSerializationFuzzing();
    (void)s_Started;
    if (size < 1)
        return 0;
    const uint8_t shape = quorrel_fuzz::BlobFuzzShapeOf(data[0]);
    const uint8_t kind = (data[0] >> 2) & 3;
    if (shape == quorrel_fuzz::kFuzzValueArrayShape)
        RunBlobFuzzInput<quorrel::ValueArray>(kind, data + 1, size - 1);
    else if (shape == quorrel_fuzz::kFuzzHandShape)
        RunBlobFuzzInput<quorrel_fuzz::HandShaped>(kind, data + 1, size - 1);
    else if (shape == quorrel_fuzz::kFuzzMuscleClipShape)
        RunBlobFuzzInput<quorrel::ClipMuscleConstant>(kind, data + 1, size - 1);
    else if (shape == quorrel_fuzz::kFuzzAvatarShape)
        RunBlobFuzzInput<quorrel::AvatarConstant>(kind, data + 1, size - 1);
    else if (shape == quorrel_fuzz::kFuzzControllerConstantShape)
        RunBlobFuzzInput<quorrel::ControllerConstant>(kind, data + 1, size - 1);
    else
        RunBlobFuzzInput<quorrel::ControllerMemory>(kind, data + 1, size - 1);
    return 0;
}
