/*
 * Gathers consecutive nodes that can share a draw and hands each group to the nodes' own draw
 * callbacks. Init comes first, then SetupPass for a pass, then its nodes; Flush or EndJob draws
 * what is still pending. SetupPass applies the pass and condenses the outcome into a pass result
 * and flag words, and these decide whether a node joins the batch, is drawn alone or is dropped. A
 * pass result of -1 means the pass could not be applied.
 */
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"

// Only the program pointers are copied; the state does not own what they point to.
void InstancingState::Setup(const void* const* newBindings, const Shader* newShader)
{
    for (int i = 0; i < kBindingCount; ++i)
        bindings[i] = newBindings[i];
    shader = newShader;
    active = 0;
}

// Any property at all makes a sheet incompatible; only a null or empty one passes. AddWithChecks
// then applies the sheet to the device as ordinary properties.
bool InstancingState::IsCompatible(const ShaderPropertySheet* properties) const
{
    return properties == nullptr || properties->GetPropertyCount() == 0;
}

int ApplyMaterialPassForBatcher(SharedMaterialData* data, ShaderPassContext& passContext, Shader* shader, ShaderPass* pass,
    int passIndex, void*, DrawPassInfo& info)
{
    if (data == nullptr)
        return -1;
    SubProgram* programs[InstancingState::kBindingCount] = {};
    const int result = ApplyMaterialPass(*data, passContext, shader, pass, passIndex, nullptr, programs);
    // The programs are passed on as plain pointers, which SetupPass compares to find out whether
    // the instancing state can be kept.
    for (int i = 0; i < InstancingState::kBindingCount; ++i)
        info.bindings[i] = programs[i];
    // Passes do not report instanced variants yet: instancing stays off in their batches.
    info.supportsInstancing = false;
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    info.disableBatching = runtime != nullptr ? runtime->GetDisableBatching() : 0;
    return result;
}

DrawBatcher::DrawBatcher() : m_PerDrawProperties(kMemTempAlloc), m_Pending(kMemTempAlloc)
{
}

DrawBatcher::~DrawBatcher() = default;

void DrawBatcher::AssertOwningThread() const
{
    // The pending array grows from the job's own temporary memory: one thread only.
    AssertMsg(m_Thread == std::this_thread::get_id(), "A DrawBatcher is used by the thread that set it up only");
}

void DrawBatcher::Init(const RenderNodeQueue& queue, bool dynamicBatching, bool instancing, DrawPassApplyFunc applyPass)
{
    m_Thread = std::this_thread::get_id();
    m_Device = GetGfxDevice();
    m_Queue = &queue;
    m_Nodes = queue.GetNodes();
    m_ApplyPass = applyPass != nullptr ? applyPass : &ApplyMaterialPassForBatcher;
    m_DynamicBatchingAllowed = dynamicBatching;
    m_InstancingAllowed = instancing && IsInstancingSupported();
    m_Pending.clear();
    m_Pending.reserve(kInitialBatchCapacity);
    m_PendingCount = 0;
    m_HasKey = false;
    // Until SetupPass succeeds the result stays -1, so AddWithChecks drops nodes added before
    // then.
    m_PassResult = -1;
    m_Instancing.Reset();
    m_JoinsWithoutChecks = false;
    UpdateJoinLimit();
}

void DrawBatcher::SetupPass(ShaderPassContext& passContext, SharedMaterialData* material, Shader* shader, ShaderPass* pass,
    int passIndex, uint32_t nodeBatchingKey, bool severalPasses, void* extra)
{
    AssertOwningThread();
    // Nodes still pending were set up for the pass in force until now: they draw with it.
    Flush();
    const bool materialInstancing = material != nullptr && (material->flags & SharedMaterialData::kInstancingEnabled) != 0;
    // A pass without an instancing variant cannot draw instanced. Whether one that has it does is
    // known once it is applied; the keywords it is applied with depend on the material and the
    // node.
    const bool wantInstancing = m_InstancingAllowed && materialInstancing && (pass == nullptr || pass->HasInstancingVariant());
    ShaderKeywordSet& keywords = passContext.keywords;
    // The two instancing keywords are kept mutually exclusive. If the key asks for both, plain
    // instancing wins when it is wanted, and the procedural keyword is used otherwise.
    const auto SetKeywords = [&](bool instancing) {
        if ((nodeBatchingKey & kKeyInstancingKeywords) != 0 && instancing)
        {
            keywords.Enable(kKeywordInstancingOn);
            keywords.Disable(kKeywordProceduralInstancingOn);
        }
        else
        {
            keywords.Disable(kKeywordInstancingOn);
            if ((nodeBatchingKey & kKeyProceduralInstancingKeywords) != 0)
                keywords.Enable(kKeywordProceduralInstancingOn);
            else
                keywords.Disable(kKeywordProceduralInstancingOn);
        }
    };
    SetKeywords(wantInstancing);
    DrawPassInfo info;
    m_PassResult = m_ApplyPass(material, passContext, shader, pass, passIndex, extra, info);
    const bool instancing = wantInstancing && info.supportsInstancing;
    // Without the key's instancing bit, both settings of SetKeywords give the same keywords, so a
    // second application would change nothing and is skipped. With the default apply function,
    // which reports no instancing, a wanted instanced pass whose key has the bit is applied twice.
    if (instancing != wantInstancing && (nodeBatchingKey & kKeyInstancingKeywords) != 0)
    {
        // Applied with the instancing keywords but drawn plainly: the pass's programs must be
        // those of the plain variant, so it is applied again without them.
        SetKeywords(instancing);
        info = DrawPassInfo();
        m_PassResult = m_ApplyPass(material, passContext, shader, pass, passIndex, extra, info);
    }
    // Bit 0 says the pass draws instanced; bits 2 and 3 repeat bits 1 and 2 of the node's key. An
    // instanced pass with key 6 gives 1 | (3 << 2) = 13. Assigning the whole word also clears bit
    // 4, which AddWithChecks sets per batch.
    m_InstancingFlags = (instancing ? 1u : 0u) | (((nodeBatchingKey >> 1) & 3u) << 2);
    // Bit 0 allows batching, bit 1 marks several passes, and bits 2-3 hold the disable mode.
    // Result 1 with several passes and mode 2 gives 1 | 2 | 8 = 11. The test against -1 is needed
    // because -1 has its lowest bit set too and would read as permission to batch.
    m_PassFlags = ((m_PassResult != -1 && (m_PassResult & 1) != 0) ? 1u : 0u) | (severalPasses ? 2u : 0u) |
                  (static_cast<uint32_t>(info.disableBatching & 3) << 2);
    if (m_PassResult == -1 || !keywords.IsEnabled(kKeywordInstancingOn))
    {
        m_Instancing.Reset();
    }
    else
    {
        // An active state with the same programs is kept as it is; a single differing binding sets
        // it up anew.
        bool changed = !m_Instancing.IsActive();
        for (int i = 0; i < InstancingState::kBindingCount && !changed; ++i)
            changed = info.bindings[i] != m_Instancing.bindings[i];
        if (changed)
            m_Instancing.Setup(info.bindings, shader);
    }
    // Refreshed even when the state was kept, since two materials can share the same programs but
    // not their properties.
    if (m_Instancing.IsActive())
        m_Instancing.materialProperties = material != nullptr ? &material->properties : nullptr;
    UpdateJoinShortcut();
}

void DrawBatcher::ApplyPerDrawProperties()
{
    if (m_PerDrawProperties.GetPropertyCount() == 0 && !m_PerDrawProperties.HasAdditionalData())
        return;
    m_PerDrawProperties.CommitPendingProperties();
    if (m_Device != nullptr)
        m_Device->ApplyShaderProperties(m_PerDrawProperties);
    // Cleared once sent, so the same values are not applied again for the next node.
    m_PerDrawProperties.Clear(true);
}

// Works out in advance the answers AddWithChecks would otherwise find node by node. Mode 2 is left
// out because it depends on each node's fade, and instancing because its batches need the layout
// handling. It must run again whenever the key, the pass flags or the instancing state changes.
void DrawBatcher::UpdateJoinShortcut()
{
    const uint32_t disableMode = (m_PassFlags >> 2) & 3u;
    m_JoinsWithoutChecks = m_HasKey && (m_Key.batching & kKeyMayBatch) != 0 && m_PassResult != -1 && (m_PassFlags & 1u) != 0 &&
                           disableMode == 0 && !InstancingActive();
    UpdateJoinLimit();
}

void DrawBatcher::AddWithChecks(BatchEntry entry, const RenderNode& node)
{
    if (m_PassResult == -1)
    {
        // The node is dropped along with its per-draw properties, which would otherwise reach the
        // next node that does get drawn.
        m_PerDrawProperties.Clear(true);
        return;
    }
    ApplyPerDrawProperties();
    if (!m_HasKey || node.drawCallback != m_Key.draw || node.drawMultipleCallback != m_Key.drawMultiple ||
        node.batchingKey != m_Key.batching || node.batchingKey2 != m_Key.batching2)
    {
        // DrawBatch takes the callbacks from the first entry only, so nodes with another callback
        // or batching key may not share its batch. The key survives a flush, and a following node
        // with the same key needs no new one.
        Flush();
        m_Key = BatchKey{node.drawCallback, node.drawMultipleCallback, node.batchingKey, node.batchingKey2};
        m_HasKey = true;
        UpdateJoinShortcut();
    }
    const bool instancing = InstancingActive();
    if (!instancing)
    {
        const uint32_t disableMode = (m_PassFlags >> 2) & 3u;
        // Mode 1 refuses every node and mode 2 only fading ones: under mode 2 a node with lodFade
        // 0.5 is drawn alone, while one with 0 may join.
        const bool mayJoin = (m_PassFlags & 1u) != 0 && (node.batchingKey & kKeyMayBatch) != 0 && disableMode != 1 &&
                             (disableMode != 2 || node.lodFade == 0.0f);
        if (!mayJoin)
        {
            // Pending nodes go first, so that the draw order stays the order in which nodes were
            // added.
            Flush();
            DrawBatch(&entry, 1);
            m_FirstPropertyHash = node.customPropertiesHash;
            return;
        }
    }
    if (m_PendingCount == 0)
    {
        // The first node of a batch supplies the property hash for the whole batch and, when
        // instancing, the layout hash too. Bit 4 of the instancing flags records whether its
        // properties fit the instanced layout.
        m_FirstPropertyHash = node.customPropertiesHash;
        if (instancing)
        {
            m_FirstLayoutHash = node.customPropertiesLayoutHash;
            const bool compatible = m_FirstLayoutHash == 0 || m_Instancing.IsCompatible(node.customProperties);
            m_InstancingFlags = compatible ? (m_InstancingFlags | 0x10u) : (m_InstancingFlags & ~0x10u);
            if (!compatible && node.customProperties != nullptr && m_Device != nullptr)
                m_Device->ApplySharedShaderProperties(*node.customProperties);
        }
    }
    // Growth takes the job's own temporary memory: only the thread that set the batcher up.
    if (m_PendingCount == m_Pending.capacity())
    {
        AssertOwningThread();
        // Entries are written through data(), so the array's own size lags behind m_PendingCount.
        // The size is brought up to date before reserve, which carries over only the elements the
        // array knows of when it moves to larger memory.
        m_Pending.resize_uninitialized(m_PendingCount);
        m_Pending.reserve(m_PendingCount != 0 ? 2 * m_PendingCount : kInitialBatchCapacity);
    }
    m_Pending.data()[m_PendingCount++] = entry;
    UpdateJoinLimit();
}

void DrawBatcher::Flush()
{
    AssertOwningThread();
    if (m_PendingCount == 0)
        return;
    DrawBatch(m_Pending.data(), static_cast<uint32_t>(m_PendingCount));
    m_PendingCount = 0;
    m_JoinLimit = 0;
}

// A single plain node gets its world matrix set here and uses its single-draw callback. Everything
// else, including one instanced node, goes to the callback for several nodes. A node without the
// callback in question draws nothing.
void DrawBatcher::DrawBatch(const BatchEntry* entries, uint32_t count)
{
    const RenderNode& first = m_Queue->GetNode(entries[0].nodeIndex);
    const bool instancing = InstancingActive();
    const void* passResult = &m_PassResult;
    if (count == 1 && !instancing)
    {
        if (m_Device != nullptr)
            m_Device->SetWorldMatrixAndType(first.worldMatrix, first.transformType);
        if (first.drawCallback != nullptr)
            first.drawCallback(*m_Queue, entries[0].nodeIndex, passResult, static_cast<int>(entries[0].subMeshIndex));
        return;
    }
    const bool severalPasses = (m_PassFlags & 2u) != 0;
    // The flags live on this stack frame, so a callback must not keep the pointer after it
    // returns.
    BatchFlags flags;
    flags.dynamicBatching = m_DynamicBatchingAllowed && !severalPasses ? 1 : 0;
    flags.reserved = 0;
    flags.singlePass = severalPasses ? 0 : 1;
    flags.instancing = instancing ? &m_Instancing : nullptr;
    if (first.drawMultipleCallback != nullptr)
        first.drawMultipleCallback(*m_Queue, RenderNodeBatch{entries, count, &flags}, passResult);
}

// Draws one node at once with a pass of its own, outside the batch. It does not flush, and the
// device is left with this pass applied, so callers need to flush earlier nodes first and call
// SetupPass again before adding more.
void DrawBatcher::DrawNode(ShaderPassContext& passContext, SharedMaterialData* material, Shader* shader, ShaderPass* pass,
    int passIndex, void* extra, uint32_t nodeIndex, uint32_t subMeshIndex, bool customDraw)
{
    AssertOwningThread();
    passContext.keywords.Disable(kKeywordInstancingOn);
    m_Instancing.Reset();
    m_InstancingFlags = 0;
    UpdateJoinShortcut();
    DrawPassInfo info;
    const int result = m_ApplyPass(material, passContext, shader, pass, passIndex, extra, info);
    ApplyPerDrawProperties();
    if (result == -1)
        return;
    const int saved = m_PassResult;
    // The draw callbacks receive a pointer to this member, so the node's own result is swapped in
    // for the draw and the former one put back on each way out.
    m_PassResult = result;
    const RenderNode& node = m_Queue->GetNode(nodeIndex);
    if (customDraw)
    {
        if (m_Device != nullptr)
            m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        // A node without a custom callback falls through to the ordinary draw below.
        if (node.customDrawCallback != nullptr)
        {
            node.customDrawCallback(*m_Queue, nodeIndex, &m_PassResult, static_cast<int>(subMeshIndex));
            m_PassResult = saved;
            return;
        }
    }
    const BatchEntry entry{nodeIndex, subMeshIndex};
    DrawBatch(&entry, 1);
    m_PassResult = saved;
}

void DrawBatcher::EndJob(ShaderPassContext& passContext)
{
    // Flushing comes first, because pending nodes still need the instancing keyword and the
    // transform sign that are reset next. Clearing the sign keeps a mirrored last node from
    // affecting whatever the device draws afterwards.
    Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
    if (m_Device != nullptr)
        m_Device->SetOddNegativeScale(false);
}
