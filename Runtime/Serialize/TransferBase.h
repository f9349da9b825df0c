#pragma once
// The head every transfer kind starts with: its flags, a caller's user data and the memory
// label of the object being read. A transfer belongs to the one call that uses it.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(TransferInstructionFlags flags = kNoTransferInstructionFlags, MemLabelId label = MemLabelId{0})
        : m_Flags(flags), m_MemLabel(label)
    {
    }

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void SetFlags(TransferInstructionFlags flags) { m_Flags = flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferPersistentReferences) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapBytes) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    void SetMemoryLabel(MemLabelId label) { m_MemLabel = label; }

    // Defaults the tree kinds override.
    /// Ors meta flags into the node being described (only the type-tree builder records them).
    void AddMetaFlag(TransferMetaFlags) {}
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

protected:
    TransferInstructionFlags m_Flags;
    void* m_UserData = nullptr;
    MemLabelId m_MemLabel;
};
