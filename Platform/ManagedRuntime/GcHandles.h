// GC handles: 32-bit values (index shifted left, plus the kind) that keep (strong) or observe
// (weak) a managed object from native memory. Safe from several threads; one mutex guards all.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace mr {

class Object;

enum class GcHandleKind : uint32_t { kWeak = 0, kWeakTrackResurrection = 1, kNormal = 2, kPinned = 3 };

inline constexpr uint32_t kGcHandleKindBits = 2;
inline constexpr uint32_t kGcHandleChunkSlots = 1024;
inline constexpr uint32_t kMaxGcHandles = 1u << 24;  // per table (strong, weak)

class GcHandleTable {
public:
    GcHandleTable();
    ~GcHandleTable();
    GcHandleTable(const GcHandleTable&) = delete;
    GcHandleTable& operator=(const GcHandleTable&) = delete;

    static GcHandleTable& Global();

    // Strong handles, pinned or not, are the same thing: the heap does not move objects.
    uint32_t NewStrong(Object* target, bool pinned);
    // Weak handles read null once the target has died (trackResurrection: after finalization).
    uint32_t NewWeak(Object* target, bool trackResurrection);
    // Null for freed and never-issued handles.
    Object* GetTarget(uint32_t handle);
    void SetTarget(uint32_t handle, Object* target);
    // Frees the slot; a second free of the same handle is ignored (and reported in debug builds).
    void Free(uint32_t handle);

private:
    struct Table {
        std::vector<void**> m_Chunks;  // slot chunks; never move once made
        std::vector<uint32_t> m_FreeSlots;
        std::vector<bool> m_InUse;
        std::vector<uint8_t> m_Kinds;
        uint32_t m_Used = 0;
    };
    bool Locate(uint32_t handle, Table*& table, void**& slot, uint32_t& index);
    uint32_t NewSlot(Table& table, bool strong, uint32_t kind, Object* target);

    std::mutex m_Mutex;
    Table m_Strong;  // chunks in uncollectable scanned memory
    Table m_Weak;    // chunks in unscanned memory, each slot a disappearing link
};

}  // namespace mr
