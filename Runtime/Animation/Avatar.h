// Avatar: the asset that describes a skeleton for the animators that use it: the compiled avatar
// constant (one blob in the avatar's own arena), the names of its hashes ("m_TOS") and the list
// of the animators linked to it, which hear "OnDidModifyAvatar" when it is loaded or goes.
// Also the human name tables the animator builds at its class initialisation: 95 muscle names,
// 55 bone names and the display order of the bones. Loaded on the loading thread (the
// transfers), then read on the main thread and by animation jobs; the tables are built and freed
// on the main thread and read by any thread in between.
#pragma once

#include <map>

#include "Runtime/Animation/Quorrel/AvatarConstant.h"
#include "Runtime/Animation/Quorrel/Memory/ChainedAllocator.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"

/// Sent to the users of an avatar that was loaded or goes away.
extern MessageIdentifier kDidModifyAvatar;

class Avatar final : public NamedObject
{
public:
    typedef NamedObject Super;
    typedef std::map<UInt32, core::string> NameTable;

    /// The arena's block size; the first block is the stored constant's size.
    static constexpr uint64_t kAllocatorBlockSize = 4096;

    explicit Avatar(MemLabelId label);
    ~Avatar() override;

    /// Tells the users "OnDidModifyAvatar", then unlinks them.
    void CleanupOnMainThread() override;
    /// Tells the users "OnDidModifyAvatar"; the mode is ignored.
    void AfterLoad(int mode) override;
    /// Rebuilds the human skeleton's index array when its count is not the human node count.
    void CheckConsistency() override;
    const TypeRecord* GetType() const override;

    /// The constant (a default one once the avatar has been read or written), or null.
    const quorrel::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    /// A human description whose skeleton has nodes.
    bool IsHuman() const { return m_Avatar != nullptr && m_Avatar->IsHuman(); }
    /// Replaces the constant with a packed copy of constant in the avatar's arena and records its
    /// byte size; false (the avatar left unchanged) when the copy fails the check of stored data.
    bool SetAvatarConstant(const quorrel::AvatarConstant& constant);
    UInt32 GetAvatarSize() const { return m_AvatarSize; }

    const NameTable& GetNameTable() const { return m_TOS; }
    void AddName(UInt32 hash, const char* name) { m_TOS[hash] = core::string(name); }
    /// The name of a hash, or "" when the table lacks it.
    const char* NameFromHash(UInt32 hash) const;

    /// Links an animator's list with the dependents.
    void AddDependent(UserList& user) { m_Dependents.AddUser(user); }
    UserList& GetDependents() { return m_Dependents; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    ONDREL_DECLARE_OBJECT_SERIALIZE(Avatar)

private:
    /// After a read: a refused constant is dropped with a message, and a default one stands in.
    void FinishRead(uint64_t blobBytesLeft);
    void CreateDefaultConstant();


    quorrel::memory::ChainedAllocator m_Allocator;
    quorrel::AvatarConstant* m_Avatar = nullptr;
    NameTable m_TOS;
    UInt32 m_AvatarSize = 0;
    UserList m_Dependents;
};

// ---- human name tables ----
constexpr int kHumanMuscleNameCount = 95;
constexpr int kHumanBoneNameCount = 55;

/// Builds the three tables (again after a cleanup); the animator's class initialisation calls it.
void InitializeHumanNameTables();
void CleanupHumanNameTables();
/// The 55 body muscles, then 20 left-hand and 20 right-hand finger muscles; "" outside 0..94 or
/// while the tables are not built.
const char* GetHumanMuscleDisplayName(int index);
/// The 25 body bones, then 15 left-hand and 15 right-hand finger bones; "" outside 0..54.
const char* GetHumanBoneDisplayName(int index);
/// The bone at display position p (UpperChest last); -1 outside 0..54.
int GetHumanBoneAtDisplayPosition(int position);
/// The display position of a bone; -1 outside 0..54.
int GetHumanBoneDisplayPosition(int bone);
/// The bone names in display order; "" outside 0..54.
const char* GetHumanBoneDisplayNameInOrder(int position);
