// The shared steps of flattening one renderer into a render node (basic data, the material
// list, the request for renderers further down the visible list), written inline so that a
// renderer type's walk over thousands of visible renderers compiles them into its own loop: the
// walk is bound by the renderer's memory and by the calls between the steps, not by their work.
// BaseRenderer's and RenderNodePrepareContext's out-of-line steps are these same functions.
// The same threads as those steps: the main-thread material step on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectCache.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/PageAllocator.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadSharedObject.h"

struct RenderNodeFlattener
{
    // Where the BaseRenderer part of a Renderer component starts inside it.
    static ptrdiff_t RendererBaseOffset()
    {
        // Any aligned address serves: only the distance between the two views of it is used.
        alignas(Renderer) static const char s_Probe[sizeof(Renderer)] = {};
        const Renderer* component = reinterpret_cast<const Renderer*>(s_Probe);
        return reinterpret_cast<const char*>(static_cast<const BaseRenderer*>(component)) - s_Probe;
    }

    static const Renderer* AsComponent(const BaseRenderer& renderer)
    {
        return renderer.GetRendererType() <= kRendererSpriteMask ? static_cast<const Renderer*>(&renderer) : nullptr;
    }

    // The renderer's transform, sorting, property-sheet and lightmap records, in the node's
    // address order (every flatten writes them alike).
    [[gnu::always_inline]] static void CopyRendererRecords(const BaseRenderer& r, RenderNode& node, ShaderPropertySheet* sheet)
    {
        node.worldMatrix = r.m_TransformInfo.worldMatrix;
        node.prevWorldMatrix = r.m_TransformInfo.prevWorldMatrix;
        node.worldBounds = r.m_TransformInfo.worldBounds;
        node.localBounds = r.m_TransformInfo.localBounds;
        node.transformType = r.m_TransformInfo.transformType;
        node.staticBatchInfo = r.m_StaticBatchInfo;
        node.sortingKey = r.m_SortingKey;
        node.sortingGroup = r.m_SortingGroup;
        node.customProperties = sheet;
        node.lightmapScaleOffset = r.m_LightmapScaleOffset;
        node.realtimeLightmapScaleOffset = r.m_RealtimeLightmapScaleOffset;
        node.lightmapIndex = r.m_LightmapIndex;
        node.realtimeLightmapIndex = r.m_RealtimeLightmapIndex;
        node.lightProbeHint = r.m_LightProbeHint;
        node.rendererFlags = r.m_RendererFlags;
    }

    // Transform, sorting, lightmap and flag data and the property sheet's reference; zero for
    // the type-specific fields it owns (geometry id, batching keys).
    // With `sheetReferences` the sheet's reference is held back in that group (flushed by the
    // caller before its walk returns).
    [[gnu::always_inline]] static void Basic(const BaseRenderer& r, RenderNode& node, float lodFade, int layer,
        PropertySheetReferences* sheetReferences = nullptr)
    {
        node.geometryID = 0;
        node.sortingFudge = 0.0f;
        node.probeVolumeIndex = -1;
        node.subSortOrder = 0;
        node.probeAnchorIndices[0] = -1;
        node.batchingKey = 0;
        node.batchingKey2 = 0;
        node.lodMask = 0;

        CopyRendererRecords(r, node, r.m_CustomProperties);

        if (ShaderPropertySheet* sheet = r.m_CustomProperties)
        {
            if (sheetReferences != nullptr)
                sheetReferences->Take(sheet);
            else
                sheet->AddRef();
            node.customPropertiesHash = sheet->GetHash();
            node.customPropertiesLayoutHash = sheet->GetLayoutHash();
        }
        else
        {
            node.customPropertiesHash = 0;
            node.customPropertiesLayoutHash = 0;
        }

        node.nodeKind = kRenderNodeRenderer;
        node.lodFade = lodFade;
        node.layer = layer;
        if (const Renderer* component = AsComponent(r))
        {
            node.lodMask = component->GetLODMask();
            node.rendererInstanceID = component->GetInstanceID();
        }
        else
            node.rendererInstanceID = 0;
        node.renderer = const_cast<BaseRenderer*>(&r);
    }

    // Zeroes the bytes of a node that a renderer walk's steps (Basic, the material list, the type's
    // draw data and callbacks) leave unwritten: the custom draw callback, the lod mask's word, the
    // probe fields (the lighting step fills them when it runs) and the tail from the renderer's
    // instance id on, padding included. A walked node then has the bytes of one cleared whole
    // first, without storing most of the node twice. The assertions pin the layout this assumes.
    [[gnu::always_inline]] static void ClearUnwrittenBytes(RenderNode& node)
    {
        static_assert(offsetof(RenderNode, customDrawCallback) == offsetof(RenderNode, batchingKey2) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, worldMatrix) == offsetof(RenderNode, customDrawCallback) + sizeof(void*));
        static_assert(offsetof(RenderNode, prevWorldMatrix) == offsetof(RenderNode, worldMatrix) + sizeof(Matrix4x4f));
        static_assert(offsetof(RenderNode, worldBounds) == offsetof(RenderNode, prevWorldMatrix) + sizeof(Matrix4x4f));
        static_assert(offsetof(RenderNode, localBounds) == offsetof(RenderNode, worldBounds) + sizeof(AABB));
        static_assert(offsetof(RenderNode, transformType) == offsetof(RenderNode, localBounds) + sizeof(AABB));
        static_assert(offsetof(RenderNode, staticBatchInfo) == offsetof(RenderNode, transformType) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, sortingKey) == offsetof(RenderNode, staticBatchInfo) + sizeof(StaticBatchInfo));
        static_assert(offsetof(RenderNode, sortingGroup) == offsetof(RenderNode, sortingKey) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, customProperties) == offsetof(RenderNode, sortingGroup) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, lightmapScaleOffset) == offsetof(RenderNode, customProperties) + sizeof(void*));
        static_assert(offsetof(RenderNode, realtimeLightmapScaleOffset) == offsetof(RenderNode, lightmapScaleOffset) + sizeof(Vector4f));
        static_assert(offsetof(RenderNode, lightmapIndex) == offsetof(RenderNode, realtimeLightmapScaleOffset) + sizeof(Vector4f));
        static_assert(offsetof(RenderNode, realtimeLightmapIndex) == offsetof(RenderNode, lightmapIndex) + sizeof(uint16_t));
        static_assert(offsetof(RenderNode, lightProbeHint) == offsetof(RenderNode, realtimeLightmapIndex) + sizeof(uint16_t));
        static_assert(offsetof(RenderNode, rendererFlags) == offsetof(RenderNode, lightProbeHint) + sizeof(int32_t));
        static_assert(offsetof(RenderNode, nodeKind) == offsetof(RenderNode, rendererFlags) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, layer) == offsetof(RenderNode, nodeKind) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, materialCount) == offsetof(RenderNode, layer) + sizeof(int32_t));
        static_assert(offsetof(RenderNode, geometryID) == offsetof(RenderNode, materialCount) + sizeof(int32_t));
        static_assert(offsetof(RenderNode, lodFade) == offsetof(RenderNode, geometryID) + sizeof(int32_t));
        static_assert(offsetof(RenderNode, lodMask) == offsetof(RenderNode, lodFade) + sizeof(float));
        static_assert(offsetof(RenderNode, sortingFudge) == offsetof(RenderNode, lodMask) + 4);
        static_assert(offsetof(RenderNode, customPropertiesHash) == offsetof(RenderNode, sortingFudge) + sizeof(float));
        static_assert(offsetof(RenderNode, customPropertiesLayoutHash) == offsetof(RenderNode, customPropertiesHash) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, probeVolumeIndex) == offsetof(RenderNode, customPropertiesLayoutHash) + sizeof(uint32_t));
        static_assert(offsetof(RenderNode, subSortOrder) == offsetof(RenderNode, probeVolumeIndex) + sizeof(int16_t));
        static_assert(offsetof(RenderNode, probeAnchorIndices) == offsetof(RenderNode, subSortOrder) + sizeof(uint16_t));
        static_assert(offsetof(RenderNode, customData) == offsetof(RenderNode, materials) + sizeof(void*));
        static_assert(offsetof(RenderNode, cleanupCallback) == offsetof(RenderNode, customData) + sizeof(void*));
        static_assert(offsetof(RenderNode, rendererInstanceID) == offsetof(RenderNode, cleanupCallback) + sizeof(void*));
        char* bytes = reinterpret_cast<char*>(&node);
        std::memset(bytes + offsetof(RenderNode, customDrawCallback), 0, sizeof(void*));
        std::memset(bytes + offsetof(RenderNode, lodMask), 0, offsetof(RenderNode, sortingFudge) - offsetof(RenderNode, lodMask));
        std::memset(bytes + offsetof(RenderNode, probeAnchorIndices), 0, offsetof(RenderNode, materials) - offsetof(RenderNode, probeAnchorIndices));
        std::memset(bytes + offsetof(RenderNode, rendererInstanceID), 0, sizeof(RenderNode) - offsetof(RenderNode, rendererInstanceID));
    }

    // What a renderer type gives a node beside the shared data: its callbacks, batching key,
    // geometry, material list and draw data.
    struct TypeNodeData
    {
        RenderNodeDrawCallback drawCallback;
        RenderNodeDrawMultipleCallback drawMultipleCallback;
        RenderNodeCleanupCallback cleanupCallback;
        uint32_t batchingKey;
        int32_t geometryID;
        RenderNodeMaterial* materials;
        int32_t materialCount;
        void* customData;
    };

    // The whole node of a Renderer component outside an LOD group (fade and level mask as Basic
    // gives them there) when the preparation does not ask for the lighting step: every byte in
    // address order, once, with the bytes of a node cleared first and then written by Basic, the
    // material list and the type's step. The property sheet's reference is taken at once.
    [[gnu::always_inline]] static void WriteComponentNode(const Renderer& component, int32_t layer, const TypeNodeData& type, RenderNode& node)
    {
        const BaseRenderer& r = component;
        node.drawCallback = type.drawCallback;
        node.drawMultipleCallback = type.drawMultipleCallback;
        node.batchingKey = type.batchingKey;
        node.batchingKey2 = 0;
        node.customDrawCallback = nullptr;
        ShaderPropertySheet* const sheet = r.m_CustomProperties;
        CopyRendererRecords(r, node, sheet);
        node.nodeKind = kRenderNodeRenderer;
        node.layer = layer;
        node.materialCount = type.materialCount;
        node.geometryID = type.geometryID;
        node.lodFade = 0.0f;
        // The level mask and the padding after it, as one word.
        char* const bytes = reinterpret_cast<char*>(&node);
        const uint32_t lodWord = component.GetLODMask();
        static_assert(offsetof(RenderNode, sortingFudge) - offsetof(RenderNode, lodMask) == sizeof(lodWord));
        std::memcpy(bytes + offsetof(RenderNode, lodMask), &lodWord, sizeof(lodWord));
        node.sortingFudge = 0.0f;
        if (sheet != nullptr)
        {
            sheet->AddRef();
            node.customPropertiesHash = sheet->GetHash();
            node.customPropertiesLayoutHash = sheet->GetLayoutHash();
        }
        else
        {
            node.customPropertiesHash = 0;
            node.customPropertiesLayoutHash = 0;
        }
        node.probeVolumeIndex = -1;
        node.subSortOrder = 0;
        node.probeAnchorIndices[0] = -1;
        node.probeAnchorIndices[1] = 0;
        std::memset(bytes + offsetof(RenderNode, probeAnchorBounds), 0, offsetof(RenderNode, materials) - offsetof(RenderNode, probeAnchorBounds));
        node.materials = type.materials;
        node.customData = type.customData;
        node.cleanupCallback = type.cleanupCallback;
        // The instance id and the padding after it, as one word.
        const uint64_t idWord = static_cast<uint32_t>(component.GetInstanceID());
        static_assert(offsetof(RenderNode, renderer) - offsetof(RenderNode, rendererInstanceID) == sizeof(idWord));
        std::memcpy(bytes + offsetof(RenderNode, rendererInstanceID), &idWord, sizeof(idWord));
        node.renderer = const_cast<BaseRenderer*>(&r);
        std::memset(bytes + offsetof(RenderNode, renderer) + sizeof(void*), 0, sizeof(RenderNode) - offsetof(RenderNode, renderer) - sizeof(void*));
    }

    // A renderer's material ids as the flattening reads them: a Renderer component's list
    // directly (no subclass overrides its two material slots), any other renderer through them.
    class MaterialIDs
    {
    public:
        explicit MaterialIDs(const BaseRenderer& renderer) : m_Renderer(renderer)
        {
            if (const Renderer* component = AsComponent(renderer))
            {
                m_IDs = component->GetMaterialIDs().data();
                m_Count = static_cast<int>(component->GetMaterialIDs().size());
            }
            else
                m_Count = renderer.GetMaterialCount();
        }
        int Count() const { return m_Count; }
        int32_t Get(int index) const { return m_IDs != nullptr ? m_IDs[index] : m_Renderer.GetMaterial(index); }

    private:
        const BaseRenderer& m_Renderer;
        const int32_t* m_IDs = nullptr;
        int m_Count = 0;
    };

    // Room for `count` material records; null (and one error per renderer) for a list whose byte
    // size does not fit a page size.
    [[gnu::always_inline]] static RenderNodeMaterial* AllocateMaterialRecords(const BaseRenderer& renderer, LinearBlockBuffer& pageBuffer, int count)
    {
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(RenderNodeMaterial);
        if (bytes > UINT32_MAX)
        {
            ReportTooManyMaterials(renderer, count);
            return nullptr;
        }
        return static_cast<RenderNodeMaterial*>(pageBuffer.Allocate(static_cast<size_t>(bytes)));
    }
    static void ReportTooManyMaterials(const BaseRenderer& renderer, int count);

    // The node's material count and the room for its list; null (and count 0) for no materials
    // or a list that is refused.
    [[gnu::always_inline]] static RenderNodeMaterial* StartMaterialList(const BaseRenderer& renderer, const MaterialIDs& ids, LinearBlockBuffer& pageBuffer,
        RenderNode& node)
    {
        const int count = ids.Count();
        node.materialCount = count > 0 ? count : 0;
        node.materials = nullptr;
        RenderNodeMaterial* materials = count > 0 ? AllocateMaterialRecords(renderer, pageBuffer, count) : nullptr;
        if (materials == nullptr)
            node.materialCount = 0;
        return materials;
    }

    static Material* AsMaterial(Object* object)
    {
        return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
    }

    // The material's record when acquiring it would only add a reference: built (for the shader,
    // when it can have one), not stale. Null otherwise. Main thread.
    static SharedMaterialData* ReadyMaterialRecord(Material& material)
    {
        SharedMaterialData* data = material.GetReadySharedMaterialDataThreaded();
        if (data == nullptr || (data->shaderInstanceID == 0 && material.GetShader() != nullptr))
            return nullptr;
        return data;
    }

    // The last material slot a main-thread walk resolved on the ready path: its id and record.
    // The renderers of a run mostly name the same material, and while the walk itself neither
    // loads, rebuilds nor deletes anything (nothing but this thread changes a material's record or
    // deletes it while the main thread flattens), the next slot naming that id resolves to the same
    // record and queue. The walk forgets it (Forget) before any step that may change objects.
    struct MaterialRun
    {
        int32_t id = 0; // 0: nothing remembered
        RenderNodeMaterial record{nullptr, 0};
        void Forget() { id = 0; }
    };

    // BaseRenderer::FlattenSharedMaterialData. With `run` (and `references`), a slot naming the
    // run's material takes the run's record without resolving it again.
    [[gnu::always_inline]] static bool MaterialsOnMainThread(const BaseRenderer& r, LinearBlockBuffer& pageBuffer, RenderNode& node,
        ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup, MaterialRun* run = nullptr)
    {
        const MaterialIDs ids(r);
        // Most renderers of a run have one slot, naming the run's material: its record and queue
        // go straight into a one-record list, without the list's loop.
        if (run != nullptr && run->id != 0 && ids.Count() == 1 && ids.Get(0) == run->id)
        {
            RenderNodeMaterial* single = static_cast<RenderNodeMaterial*>(pageBuffer.Allocate(sizeof(RenderNodeMaterial)));
            node.materials = single;
            node.materialCount = single != nullptr ? 1 : 0;
            if (single != nullptr)
            {
                references->Take(run->record.sharedMaterial);
                *single = run->record;
            }
            return true;
        }
        RenderNodeMaterial* materials = StartMaterialList(r, ids, pageBuffer, node);
        if (materials == nullptr)
            return true;
        const int count = node.materialCount;
        for (int i = 0; i < count; ++i)
        {
            const int32_t id = ids.Get(i);
            if (run != nullptr && id != 0 && id == run->id)
            {
                references->Take(run->record.sharedMaterial);
                materials[i] = run->record;
                continue;
            }
            Object* object = id == 0 ? nullptr : lookup != nullptr ? lookup->Find(id) : Object::IDToPointer(id);
            Material* material = AsMaterial(object);
            const bool fallback = material == nullptr;
            if (fallback)
                material = GetDefaultMaterial();
            SharedMaterialData* data = nullptr;
            bool fromReadyRecord = false;
            if (material != nullptr)
            {
                // A record that is built for the shader it can have and not stale needs nothing
                // of the acquisition but its reference, which the batch then takes. The verdict is
                // noted on the looked-up material: while nothing is loaded, the shader it can have
                // stays.
                if (references != nullptr)
                {
                    SharedMaterialData* ready = material->GetReadySharedMaterialDataThreaded();
                    const bool noted = !fallback && lookup != nullptr && ready != nullptr && lookup->GetNote() == ready;
                    data = noted ? ready : ReadyMaterialRecord(*material);
                    if (data != nullptr && !fallback && lookup != nullptr)
                        lookup->SetNote(data);
                }
                if (data != nullptr)
                {
                    references->Take(data);
                    fromReadyRecord = !fallback;
                }
                else
                {
                    // A rebuild may copy a record that looks unshared while references are only
                    // promised.
                    if (references != nullptr)
                        references->Flush();
                    data = material->AcquireSharedMaterialData();
                }
            }
            materials[i] = RenderNodeMaterial{data, fallback ? -1 : material->GetCustomRenderQueue()};
            // Only a loaded material's ready record is remembered: the fallback and a rebuilt
            // record are resolved anew each time.
            if (run != nullptr)
            {
                run->id = fromReadyRecord ? id : 0;
                run->record = materials[i];
            }
        }
        node.materials = materials;
        return true;
    }

    // BaseRenderer::FlattenSharedMaterialDataThreaded.
    [[gnu::always_inline]] static bool MaterialsOnWorker(const BaseRenderer& r, LinearBlockBuffer& pageBuffer, RenderNode& node,
        ThreadSharedReferenceBatch<SharedMaterialData>* references, LoadedObjectCache* lookup)
    {
        const MaterialIDs ids(r);
        RenderNodeMaterial* materials = StartMaterialList(r, ids, pageBuffer, node);
        if (materials == nullptr)
            return true;
        const int count = node.materialCount;
        for (int i = 0; i < count; ++i)
        {
            const int32_t id = ids.Get(i);
            Material* material = id == 0 ? FindDefaultMaterial()
                                         : AsMaterial(lookup != nullptr ? lookup->FindThreadSafe(id) : Object::IDToPointerThreadSafe(id, true));
            SharedMaterialData* data = nullptr;
            if (material != nullptr)
                data = references != nullptr ? material->GetReadySharedMaterialDataThreaded() : material->AcquireSharedMaterialDataThreaded();
            if (data == nullptr)
            {
                for (int taken = 0; taken < i; ++taken)
                {
                    if (references != nullptr)
                        references->Give(materials[taken].sharedMaterial);
                    else if (materials[taken].sharedMaterial != nullptr)
                        materials[taken].sharedMaterial->Release();
                }
                node.materialCount = 0;
                return false;
            }
            if (references != nullptr)
                references->Take(data);
            materials[i] = RenderNodeMaterial{data, id != 0 ? material->GetCustomRenderQueue() : -1};
        }
        node.materials = materials;
        return true;
    }

    // Renderers are scattered over the heap, so a walk that waits on each one's memory in turn
    // is bound by memory latency. The renderer a long way ahead is asked for whole (object
    // header, flags, transform information, materials word); once that has arrived, the material
    // list it points to a short way ahead.
    static constexpr int32_t kRendererPrefetchDistance = 12;
    static constexpr int32_t kMaterialListPrefetchDistance = 6;
    static constexpr int32_t kEntryPrefetchDistance = 24;

    static void PrefetchRange(const void* start, size_t bytes)
    {
        const char* at = static_cast<const char*>(start);
        for (size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(at + offset);
    }

    [[gnu::always_inline]] static void PrefetchAhead(const RenderNodePrepareContext& context)
    {
        PrefetchAhead(context.sceneList.entries, context.visibleIndices, context.position, static_cast<int32_t>(context.end));
    }
    // The same for a walk that keeps its list and position at hand.
    [[gnu::always_inline]] static void PrefetchAhead(const RendererSceneEntry* entries, const int32_t* visible, int32_t position, int32_t end)
    {
        // The scene entry that names a renderer beyond the far one: the entries of a visible list
        // need not be consecutive, and reading the far renderer's pointer should not wait.
        if (position + kEntryPrefetchDistance < end)
            __builtin_prefetch(&entries[visible[position + kEntryPrefetchDistance]]);
        if (position + kRendererPrefetchDistance < end)
        {
            // Read nothing of the far renderer (that would wait for it): its lines are requested
            // as if it were a component, whose BaseRenderer part sits at a fixed offset. A
            // prefetch of an address that holds something else is harmless.
            const char* far = reinterpret_cast<const char*>(entries[visible[position + kRendererPrefetchDistance]].renderer);
            // One line more than the Renderer part: a subclass's first fields (a mesh renderer's
            // cached meshes) follow it, and its flatten reads them first.
            if (far != nullptr)
                PrefetchRange(far - RendererBaseOffset(), sizeof(Renderer) + 64);
        }
        if (position + kMaterialListPrefetchDistance < end)
        {
            const BaseRenderer* near = entries[visible[position + kMaterialListPrefetchDistance]].renderer;
            if (near != nullptr && near->GetRendererType() <= kRendererSpriteMask)
                __builtin_prefetch(static_cast<const Renderer*>(near)->GetMaterialIDs().data());
            // The node takes a reference on the renderer's property sheet: its count is written,
            // and its line was last written on another thread (the previous queue's release), so
            // it is asked for with the intent to write.
            if (near != nullptr)
                if (const ShaderPropertySheet* sheet = near->GetCustomPropertiesPeek())
                {
                    __builtin_prefetch(sheet, 1);
                    PrefetchRange(sheet, sizeof(ShaderPropertySheet));
                }
        }
        // The node slots are not asked for: the walk writes them in order, a stream the
        // hardware's own prefetching follows, and 416 bytes of requests per node cost more than
        // they saved.
    }

    // The LOD cross-fade of the context's current renderer: 0 at once for a renderer outside an
    // LOD group (nearly all of them), the preparation's tables otherwise.
    [[gnu::always_inline]] static float LODFade(const RenderNodePrepareContext& context)
    {
        const RendererSceneEntry& entry = context.Entry();
        if ((entry.cullingFlags & RendererSceneEntry::kLODGroupMask) == 0 || entry.lodMask == 0)
            return 0.0f;
        return context.GetLODFade();
    }

    // RenderNodePrepareContext::FlattenRendererData, with the preparation's flags read once per
    // walk by the caller.
    // `run` serves the main-thread variant only (see MaterialRun).
    template <bool kOnWorker>
    [[gnu::always_inline]] static bool RendererData(RenderNodePrepareContext& context, const BaseRenderer& renderer, RenderNode& node, uint32_t flags,
        ThreadSharedReferenceBatch<SharedMaterialData>* materialReferences, MaterialRun* run = nullptr,
        PropertySheetReferences* sheetReferences = nullptr)
    {
        PrefetchAhead(context);
        Basic(renderer, node, LODFade(context), context.Entry().layer, sheetReferences);
        if ((flags & kPrepareFlattenLightingData) != 0)
            renderer.FlattenLightingData(context.GetLightProbeContext(), node);
        const bool flattened = kOnWorker ? MaterialsOnWorker(renderer, *context.pageBuffer, node, materialReferences, &context.materialLookup)
                                         : MaterialsOnMainThread(renderer, *context.pageBuffer, node, materialReferences, &context.materialLookup, run);
        if (flattened)
            return true;
        // The slot is reused: give back what the basic step took.
        if (sheetReferences != nullptr)
            sheetReferences->Give(node.customProperties);
        else if (node.customProperties != nullptr)
            node.customProperties->Release();
        node.customProperties = nullptr;
        context.DeferToMainThread();
        return false;
    }
};
