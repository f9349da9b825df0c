#pragma once
// Shared pieces of the clip tests: an engine with its classes, the clip's two messages recorded
// as they arrive, the stored form of a clip (type tree and bytes) and reading it back in both
// reading kinds, log capture, and a muscle clip blob built in a clip's own allocator.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/BuiltinBindingNames.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace animation_clip_test
{
/// Records every log line with its type while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        Lines().clear();
        AddLogPrintHook(&Hook);
    }
    ~LogRecorder() { RemoveLogPrintHook(&Hook); }
    struct Line
    {
        LogType type;
        std::string text;
    };
    static std::vector<Line>& Lines()
    {
        static std::vector<Line> lines;
        return lines;
    }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        for (const Line& line : Lines())
            n += line.text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static void Hook(LogType type, const char* format, va_list args)
    {
        char buffer[2048];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        Lines().push_back({type, buffer});
    }
};

struct ReceivedMotionMessage
{
    Object* receiver;
    int messageID;
};
inline std::vector<ReceivedMotionMessage>& ReceivedMotionMessages()
{
    static std::vector<ReceivedMotionMessage> messages;
    return messages;
}
inline void RecordMotionMessage(Object* receiver, int messageID, MessageData&)
{
    ReceivedMotionMessages().push_back({receiver, messageID});
}

/// A dependent of clips that records what they tell it.
class MotionUser : public NamedObject
{
public:
    explicit MotionUser(MemLabelId label) : NamedObject(label), links(this) { CacheTypeIndex(); }
    UserList links;
};

class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        InitBuiltinBindingNames();
        AnimationClip::InitializeClass();
        m_SavedModify = kDidModifyMotion.messageID;
        m_SavedDelete = kDidDeleteMotion.messageID;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        m_Registry.Add(&kDidModifyMotion);
        m_Registry.Add(&kDidDeleteMotion);
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::NamedObject, kDidModifyMotion, &RecordMotionMessage, nullptr);
        handler.RegisterMessageCallback(&ClassType::NamedObject, kDidDeleteMotion, &RecordMotionMessage, nullptr);
        handler.ResolveCallbacks();
        ReceivedMotionMessages().clear();
    }
    void TearDown() override
    {
        SetClipChangedCallback(nullptr);
        GetMessageHandler().Cleanup();
        kDidModifyMotion.messageID = m_SavedModify;
        kDidDeleteMotion.messageID = m_SavedDelete;
        CleanupBuiltinBindingNames();
        CleanupObjectClass();
    }

    MessageIdentifierRegistry m_Registry;
    int m_SavedModify = -1;
    int m_SavedDelete = -1;
};

/// A muscle clip blob in the clip's allocator with one streamed, dense and constant curve each
/// left empty; the caller fills what it needs.
inline quorrel::ClipMuscleConstant* AddMuscleClip(AnimationClip& clip, float start, float stop, UInt32 storedSize = 4096)
{
    quorrel::ClipMuscleConstant* blob = quorrel::AllocateBlobRecord<quorrel::ClipMuscleConstant>(&clip.GetClipAllocator());
    blob->m_Clip.Set(quorrel::AllocateBlobRecord<quorrel::Clip>(&clip.GetClipAllocator()));
    blob->m_Clip->m_Binding.Set(quorrel::AllocateBlobRecord<quorrel::ValueArrayConstant>(&clip.GetClipAllocator()));
    blob->m_StartTime = start;
    blob->m_StopTime = stop;
    clip.SetMuscleClip(blob, storedSize);
    return blob;
}

/// The type tree GenerateTypeTree builds and the bytes of the binary write.
inline StoredObject StoreClip(AnimationClip& clip, TransferInstructionFlags flags = 0)
{
    StoredObject stored;
    GenerateTypeTree(clip, stored.tree, flags);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write;
    write.SetupWrite(memory, flags);
    clip.TransferWrite(write);
    write.CompleteWriting();
    stored.bytes.resize(memory.GetFileLength());
    MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), memory.GetFileLength(), 256);
    reader.DirectRead(stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

inline void ReadClipBinary(const std::vector<uint8_t>& bytes, AnimationClip& clip, TransferInstructionFlags flags = 0)
{
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(flags).InitRead(cacher, 0, bytes.size());
    clip.TransferRead(read);
    read.GetCache().End();
}

inline void ReadClipChecked(const TypeTree& tree, const std::vector<uint8_t>& bytes, AnimationClip& clip, TransferInstructionFlags flags = 0)
{
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), flags).InitRead(cacher, 0, bytes.size());
    transfer.BeginTransfer("Base", "AnimationClip", nullptr, true);
    clip.TransferCheckedRead(transfer);
    transfer.EndTransfer();
    transfer.GetCache().End();
}
}
