// The DrawBatcher draws render nodes pass by pass: it applies a material pass once, collects the
// consecutive nodes that may share it (same draw callbacks and batching keys), and hands them as
// one batch to the renderer type's multi-node draw callback, deciding dynamic batching and
// instancing per batch. One batcher lives on one render-loop job's stack and is used by that
// job's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Shader;
class ShaderPass;
class SharedMaterialData;

// The per-instance bindings a pass's programs use and what they need (least form: the six
// binding pointers and the shader they were set up from). Inactive while `active` is -1.
struct InstancingState
{
    static constexpr int kBindingCount = 6;
    int32_t active = -1;
    const void* bindings[kBindingCount] = {};
    const Shader* shader = nullptr;
    const ShaderPropertySheet* materialProperties = nullptr;

    void Reset() { *this = InstancingState(); }
    void Setup(const void* const* newBindings, const Shader* newShader);
    bool IsActive() const { return active != -1; }
    // Whether a node's own properties can ride in the instance data: a sheet without values has
    // nothing to apply apart from the instances.
    bool IsCompatible(const ShaderPropertySheet* properties) const;
};

// What applying a pass tells the batcher.
struct DrawPassInfo
{
    const void* bindings[InstancingState::kBindingCount] = {};
    bool supportsInstancing = false;
    int disableBatching = 0; // the shader's mode: 0 none, 1 always, 2 while LOD-fading
};
// Applies one material pass and returns its vertex-channel mask, -1 when the pass is unusable.
using DrawPassApplyFunc = int (*)(SharedMaterialData* data, ShaderPassContext& passContext, Shader* shader, ShaderPass* pass,
    int passIndex, void* extra, DrawPassInfo& info);
// ApplyMaterialPass over the shader's runtime data.
int ApplyMaterialPassForBatcher(SharedMaterialData* data, ShaderPassContext& passContext, Shader* shader, ShaderPass* pass,
    int passIndex, void* extra, DrawPassInfo& info);

class DrawBatcher
{
public:
    static constexpr uint32_t kInitialBatchCapacity = 128;
    // Bits of a node's batchingKey.
    enum : uint32_t
    {
        kKeyMayBatch = 1,
        kKeyInstancingKeywords = 2,
        kKeyProceduralInstancingKeywords = 4,
    };

    DrawBatcher();
    ~DrawBatcher();
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    // For the current device (null device: nothing is drawn); reserves 128 entries. The calling
    // thread is the only one that may use the batcher afterwards.
    void Init(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, DrawPassApplyFunc applyPass = nullptr);
    // Applies a pass for the nodes that follow.
    void SetupPass(ShaderPassContext& passContext, SharedMaterialData* material, Shader* shader, ShaderPass* pass, int passIndex,
        uint32_t nodeBatchingKey, bool severalPasses, void* extra);
    // By value: the entry travels in a register. Inlined: the loops call it once per node.
    [[gnu::always_inline]] void Add(BatchEntry entry)
    {
        // The common case inline: a node that continues the pending batch while there is room and
        // no per-draw property waits (both folded into the join limit). Its callbacks and keys are
        // one run at the start of the node, compared with the batch's in one go.
        const RenderNode& node = m_Nodes[entry.nodeIndex];
        const size_t size = m_PendingCount;
        // One branch for both tests: the three words of the node's run and of the batch's key are
        // compared by their differences, and a full batch adds a difference of its own.
        uint64_t run[3], key[3];
        std::memcpy(run, &node.drawCallback, sizeof(run));
        std::memcpy(key, &m_Key, sizeof(key));
        const uint64_t differs = (run[0] ^ key[0]) | (run[1] ^ key[1]) | (run[2] ^ key[2]) | static_cast<uint64_t>(size >= m_JoinLimit);
        if (__builtin_expect(differs == 0, 1))
        {
            // One 64-bit store for the entry's two words.
            const uint64_t packed = uint64_t(entry.nodeIndex) | (uint64_t(entry.subMeshIndex) << 32);
            std::memcpy(m_Pending.data() + size, &packed, sizeof(packed));
            m_PendingCount = size + 1;
            return;
        }
        AddWithChecks(entry, node);
    }
    // Draws and empties the pending batch.
    void Flush();
    // Applies a pass and draws one node at once, outside any batch.
    void DrawNode(ShaderPassContext& passContext, SharedMaterialData* material, Shader* shader, ShaderPass* pass, int passIndex,
        void* extra, uint32_t nodeIndex, uint32_t subMeshIndex, bool customDraw);
    // The end of a job: flush, instancing keywords off, odd negative scale off.
    void EndJob(ShaderPassContext& passContext);

    // Properties for the next draw only. Asking for the sheet makes the next Add apply what it
    // holds, so take it again for each draw rather than keeping the reference.
    DynamicPropertySheet& GetPerDrawProperties()
    {
        m_JoinLimit = 0;
        return m_PerDrawProperties;
    }
    int GetPassResult() const { return m_PassResult; }
    size_t GetPendingCount() const { return m_PendingCount; }
    size_t GetPendingCapacity() const { return m_Pending.capacity(); }
    const InstancingState& GetInstancingState() const { return m_Instancing; }

private:
    void AddWithChecks(BatchEntry entry, const RenderNode& node);
    void UpdateJoinShortcut();
    void UpdateJoinLimit()
    {
        const bool sheetEmpty = m_PerDrawProperties.GetPropertyCount() == 0 && !m_PerDrawProperties.HasAdditionalData();
        m_JoinLimit = m_JoinsWithoutChecks && m_PendingCount != 0 && sheetEmpty ? m_Pending.capacity() : 0;
    }
    void AssertOwningThread() const;
    void ApplyPerDrawProperties();
    void DrawBatch(const BatchEntry* entries, uint32_t count);
    bool InstancingActive() const { return (m_InstancingFlags & 1u) != 0 && m_Instancing.IsActive(); }

    GfxDevice* m_Device = nullptr;
    const RenderNodeQueue* m_Queue = nullptr;
    const RenderNode* m_Nodes = nullptr; // the queue's node array: it does not move while loops draw
    DrawPassApplyFunc m_ApplyPass = nullptr;
    DynamicPropertySheet m_PerDrawProperties;
    // The pending batch: the first m_PendingCount entries of the array's storage (the array's own
    // size is only brought up to date when it grows, so that appending is a store and a count).
    dynamic_array<BatchEntry> m_Pending;
    size_t m_PendingCount = 0;
    bool m_DynamicBatchingAllowed = false;
    bool m_InstancingAllowed = false;
    // The pending batch's key: the first node's callbacks and keys, laid out as in the node.
    struct BatchKey
    {
        RenderNodeDrawCallback draw;
        RenderNodeDrawMultipleCallback drawMultiple;
        uint32_t batching;
        uint32_t batching2;
    };
    static_assert(sizeof(BatchKey) == 3 * sizeof(uint64_t), "the batching run is compared as three 64-bit words");
    static_assert(sizeof(BatchEntry) == sizeof(uint64_t) && offsetof(BatchEntry, subMeshIndex) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
        "an entry is stored as one little-endian word, node index in the low half");
    static_assert(sizeof(BatchKey) == offsetof(RenderNode, batchingKey2) + sizeof(uint32_t) - offsetof(RenderNode, drawCallback) &&
                      offsetof(RenderNode, drawMultipleCallback) - offsetof(RenderNode, drawCallback) == offsetof(BatchKey, drawMultiple) &&
                      offsetof(RenderNode, batchingKey) - offsetof(RenderNode, drawCallback) == offsetof(BatchKey, batching) &&
                      offsetof(RenderNode, batchingKey2) - offsetof(RenderNode, drawCallback) == offsetof(BatchKey, batching2),
        "a node's callbacks and batching keys must lie as in BatchKey");
    BatchKey m_Key = {};
    bool m_HasKey = false;
    // A pass that batches without instancing or fade rules, under a key that may batch: continuing
    // nodes need only the key test.
    bool m_JoinsWithoutChecks = false;
    // While joining needs only the key test, a batch is pending and no per-draw property waits: the
    // pending array's capacity (a node joins at once while there is room); else 0.
    size_t m_JoinLimit = 0;
    int32_t m_PassResult = -1;
    uint32_t m_FirstPropertyHash = 0;
    uint32_t m_FirstLayoutHash = 0;
    uint32_t m_PassFlags = 0;      // bit 0 may batch, bit 1 several passes, bits 2-3 disable-batching mode
    uint32_t m_InstancingFlags = 0; // bit 0 on for this pass, bits 2-3 key bits 1-2, bit 4 node properties ride along
    InstancingState m_Instancing;
    std::thread::id m_Thread;
};
