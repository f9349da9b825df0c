/*
 * Builds display-name tables for human muscles and bones, and implements the avatar asset that
 * holds a skeleton constant and a hash-to-name table. The name lookups share one heap table, so
 * InitializeHumanNameTables must run before they return real names, and CleanupHumanNameTables
 * ends the life of the strings they hand out. The asset keeps its constant in its own arena.
 * Loading runs Transfer, which fills the arena, then FinishRead, which swaps a rejected constant
 * for an empty one. SetAvatarConstant is the other way in: it checks, packs and copies a constant
 * supplied by code.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Quorrel/Blob/CopyBlob.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Format.h"

MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar");

namespace AvatarDetail
{
// The initializer matters for its side effect: it registers the creation, setup and cleanup
// callbacks together with the object size.
const bool kAvatarAttached = AttachClassImplementation(
    ClassType::Avatar, ClassImplementation{&Avatar::Produce, static_cast<int32_t>(sizeof(Avatar)), &Avatar::InitializeClass, nullptr, &Avatar::CleanupClass});

// ---- human name tables ----
const char* const kFingerNames[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerMuscleNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kPhalanxNames[3] = {"Proximal", "Intermediate", "Distal"};
const char* const kHandPrefixes[2] = {"Left ", "Right "};

// Muscles and bones share one layout: body entries first, then the left hand's, then the right
// hand's. Bone indices and display positions are different numberings, linked by the two int
// arrays.
struct HumanNameTables
{
    core::string muscles[kHumanMuscleNameCount];
    core::string bones[kHumanBoneNameCount];
    // Indexed by display position, gives the bone.
    int order[kHumanBoneNameCount];
    // Inverse of order: indexed by bone, gives the display position.
    int position[kHumanBoneNameCount];
    bool built = false;
};
// Null before initialization and after cleanup; the lookups then answer with an empty string or
// -1.
HumanNameTables* g_Tables = nullptr;

core::string Join(const char* prefix, const char* finger, const char* part)
{
    core::string name(prefix);
    name += finger;
    name += " ";
    name += part;
    return name;
}

// The unsigned cast folds two range checks into one: -1 becomes a huge value and fails the
// comparison, just as an index equal to count does.
bool InTable(int index, int count)
{
    return g_Tables != nullptr && static_cast<unsigned>(index) < static_cast<unsigned>(count);
}
} // namespace AvatarDetail

// A repeated call reuses the existing table and rewrites its entries.
void InitializeHumanNameTables()
{
    using namespace AvatarDetail;
    if (g_Tables == nullptr)
        g_Tables = ONDREL_NEW(HumanNameTables, kMemAnimation)();
    for (int m = 0; m < quorrel::kHumanMuscleCount; ++m)
        g_Tables->muscles[m] = quorrel::GetMuscleName(m);
    constexpr int kFingerMuscles = 20;
    // Four muscles per finger: for hand 1 and k = 6, 6 / 4 = 1 and 6 % 4 = 2 give "Right Index 2
    // Stretched", stored 26 places after the body muscles.
    for (int hand = 0; hand < 2; ++hand)
        for (int k = 0; k < kFingerMuscles; ++k)
            g_Tables->muscles[quorrel::kHumanMuscleCount + hand * kFingerMuscles + k] = Join(kHandPrefixes[hand], kFingerNames[k / 4], kFingerMuscleNames[k % 4]);
    for (int b = 0; b < quorrel::kHumanBoneCount; ++b)
        g_Tables->bones[b] = quorrel::GetHumanBoneName(b);
    // Three bones per finger: for hand 0 and k = 7, 7 / 3 = 2 and 7 % 3 = 1 give "Left Middle
    // Intermediate".
    for (int hand = 0; hand < 2; ++hand)
        for (int k = 0; k < quorrel::kHandBoneCount; ++k)
            g_Tables->bones[quorrel::kHumanBoneCount + hand * quorrel::kHandBoneCount + k] = Join(kHandPrefixes[hand], kFingerNames[k / 3], kPhalanxNames[k % 3]);
    // UpperChest, added after the other body bones, is shown last.
    for (int p = 0; p < kHumanBoneNameCount; ++p)
        g_Tables->order[p] = p < quorrel::kUpperChest ? p : (p == kHumanBoneNameCount - 1 ? quorrel::kUpperChest : p + 1);
    // Inverting works because order holds each bone exactly once. Were UpperChest bone 2 of 5,
    // order would be 0, 1, 3, 4, 2 and position 0, 1, 4, 2, 3.
    for (int p = 0; p < kHumanBoneNameCount; ++p)
        g_Tables->position[g_Tables->order[p]] = p;
    g_Tables->built = true;
}

void CleanupHumanNameTables()
{
    using namespace AvatarDetail;
    if (g_Tables == nullptr)
        return;
    ONDREL_DELETE(g_Tables, kMemAnimation);
    // Resetting the pointer lets InTable reject later lookups and lets a new initialization
    // allocate again.
    g_Tables = nullptr;
}

// The returned pointer belongs to the table, so callers must not keep it past
// CleanupHumanNameTables.
const char* GetHumanMuscleDisplayName(int index)
{
    return AvatarDetail::InTable(index, kHumanMuscleNameCount) ? AvatarDetail::g_Tables->muscles[index].c_str() : "";
}

const char* GetHumanBoneDisplayName(int index)
{
    return AvatarDetail::InTable(index, kHumanBoneNameCount) ? AvatarDetail::g_Tables->bones[index].c_str() : "";
}

int GetHumanBoneAtDisplayPosition(int position)
{
    return AvatarDetail::InTable(position, kHumanBoneNameCount) ? AvatarDetail::g_Tables->order[position] : -1;
}

int GetHumanBoneDisplayPosition(int bone)
{
    return AvatarDetail::InTable(bone, kHumanBoneNameCount) ? AvatarDetail::g_Tables->position[bone] : -1;
}

// Takes a display position, not a bone index, and maps it through order first.
const char* GetHumanBoneDisplayNameInOrder(int position)
{
    return AvatarDetail::InTable(position, kHumanBoneNameCount) ? AvatarDetail::g_Tables->bones[AvatarDetail::g_Tables->order[position]].c_str() : "";
}

// ---- the asset ----

Avatar::Avatar(MemLabelId label) : NamedObject(label), m_Allocator(label, kAllocatorBlockSize), m_Dependents(this)
{
}

Avatar::~Avatar()
{
    m_Dependents.Clear();
    // The constant lives only in the arena's blocks: released all at once.
    m_Avatar = nullptr;
    m_Allocator.FreeAll();
}

Object* Avatar::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Avatar, label, 16)(label);
}

void Avatar::InitializeClass()
{
    // Avatars stored before the skeletons were told apart named the avatar skeleton plainly.
    RegisterAllowNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

const TypeRecord* Avatar::GetType() const
{
    return &ClassType::Avatar;
}

void Avatar::CleanupOnMainThread()
{
    // Dependents must be told before the list is cleared, or the message would reach nobody.
    m_Dependents.SendMessage(kDidModifyAvatar);
    m_Dependents.Clear();
    Super::CleanupOnMainThread();
}

void Avatar::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    m_Dependents.SendMessage(kDidModifyAvatar);
}

// An unknown hash gives an empty string, not null. A found name points into m_TOS and lasts only
// as long as that entry is unchanged.
const char* Avatar::NameFromHash(UInt32 hash) const
{
    const NameTable::const_iterator found = m_TOS.find(hash);
    return found != m_TOS.end() ? found->second.c_str() : "";
}

void Avatar::CreateDefaultConstant()
{
    m_Avatar = quorrel::AllocateBlobRecord<quorrel::AvatarConstant>(&m_Allocator);
}

// Rebuilds the map from human skeleton nodes to avatar skeleton nodes when its length differs from
// the human node count. With 20 human nodes and a stored count of 0, it allocates 80 bytes and
// looks up 20 IDs.
void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull())
        return;
    const quorrel::Skeleton* humanSkeleton = m_Avatar->m_Human->m_Skeleton.Get();
    const UInt32 n = humanSkeleton != nullptr ? humanSkeleton->m_NodeCount : 0;
    if (n == 0 || n == m_Avatar->m_HumanSkeletonIndexCount)
        return;
    // Taken from the same arena as the constant, so the array needs no release of its own and goes
    // with it at FreeAll.
    SInt32* indices = static_cast<SInt32*>(m_Allocator.Allocate(uint64_t(n) * sizeof(SInt32), 4));
    if (indices == nullptr)
        return;
    const quorrel::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get();
    for (UInt32 i = 0; i < n; ++i)
        indices[i] = avatarSkeleton != nullptr ? quorrel::FindNode(*avatarSkeleton, humanSkeleton->m_ID[i]) : -1;
    m_Avatar->m_HumanSkeletonIndexArray.Set(indices);
    m_Avatar->m_HumanSkeletonIndexCount = n;
}

// A constant that fails the check or cannot be packed leaves the current one in place. Past that
// point the old one is gone, and a false return leaves m_Avatar null.
bool Avatar::SetAvatarConstant(const quorrel::AvatarConstant& constant)
{
    core::string reason;
    if (!quorrel::CheckAvatarConstant(constant, reason))
    {
        ErrorStringObject(Format("Avatar '%s' refuses its new constant: %s", GetName(), reason.c_str()), GetInstanceID());
        return false;
    }
    // Packed into one block, so the first block of a later read is exactly this size.
    quorrel::memory::ChainedAllocator packed(GetMemoryLabel(), kAllocatorBlockSize);
    size_t size = 0;
    void* block = quorrel::CopyBlob(const_cast<quorrel::AvatarConstant&>(constant), packed, size);
    if (block == nullptr)
        return false;
    // The old arena is released only after the copy exists, so the input may itself live in that
    // arena.
    m_Avatar = nullptr;
    m_Allocator.FreeAll();
    if (!m_Allocator.Reserve(size))
        return false;
    void* own = m_Allocator.Allocate(size, 16);
    if (own == nullptr)
        return false;
    std::memcpy(own, block, size);
    m_Avatar = static_cast<quorrel::AvatarConstant*>(own);
    m_AvatarSize = static_cast<UInt32>(size);
    return true;
}

// Runs after a read only. UINT64_MAX means the remaining byte count is unknown, so the size limit
// is skipped and the multiplication is never done on it.
void Avatar::FinishRead(uint64_t blobBytesLeft)
{
    if (m_Avatar != nullptr)
    {
        core::string reason;
        // Bounds the claimed size by the data available: at a factor of 4, 100 bytes left would
        // allow up to 464. An oversized claim is rejected without examining the constant.
        if (blobBytesLeft != UINT64_MAX && m_AvatarSize > blobBytesLeft * quorrel::kBlobMemoryPerStoredByte + 64)
            reason = Format("a stored size of %u for %llu bytes", m_AvatarSize, static_cast<unsigned long long>(blobBytesLeft));
        else
            quorrel::CheckAvatarConstant(*m_Avatar, reason);
        // An empty reason is what counts as a pass here; the check's return value is not used.
        if (!reason.empty())
        {
            ErrorStringObject(Format("Avatar '%s' has a corrupt avatar constant (%s); it is replaced by an empty one", GetName(), reason.c_str()),
                              GetInstanceID());
            m_Allocator.FreeAll();
            m_Avatar = nullptr;
            m_AvatarSize = 0;
        }
    }
    // Users always find a constant after loading.
    if (m_Avatar == nullptr)
        CreateDefaultConstant();
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Must be measured before TransferBlobRoot consumes the bytes. Transfers matching neither
    // branch keep the "unknown" value.
    uint64_t blobBytesLeft = UINT64_MAX;
    if constexpr (quorrel::detail::IsStreamedRead<TransferFunction>::value)
        blobBytesLeft = transfer.GetCache().GetBytesLeftInRange();
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
        blobBytesLeft = quorrel::detail::CheckedBytesLeft(transfer);
    quorrel::TransferBlobRoot(transfer, m_AvatarSize, "m_AvatarSize", m_Avatar, "m_Avatar", m_Allocator, GetName());
    if constexpr (TransferFunction::IsReading())
        FinishRead(blobBytesLeft);
    transfer.Transfer(m_TOS, "m_TOS");
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Avatar)
