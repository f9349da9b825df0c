/*
 * Keeps the lightmap list, its per-scene runs and the indices held by renderers in step, since a
 * renderer stores a plain position in the list. Scene callbacks drive it: a load either claims the
 * whole list for one scene or appends the loaded settings' entries, an unload cuts a run out, and
 * a change of active scene copies the state across. Code that edits m_Lightmaps must be followed
 * by RebuildBakedTextureIDs, because the shared block holds texture ids derived from it, one entry
 * per lightmap. Writes to that block come after UnshareData, so a block a reader holds does not
 * change under it.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Serialize/LoadIntegrationQueues.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Namespace-scope constant whose initializer does the work: it ties Produce and the object size to
// the class type during static initialization, with no explicit call.
const bool kLightmapSettingsAttached = AttachClassImplementation(ClassType::LightmapSettings,
    ClassImplementation{&LightmapSettings::Produce, static_cast<int32_t>(sizeof(LightmapSettings)), nullptr, nullptr, nullptr});

// The level-manager slot of the settings inside a scene record (manager 26 of 24 to 27).
constexpr int kLightmapSettingsLevelSlot = LightmapSettings::kManagerIndex - 24;

// The device id of a lightmap texture, `fallback` (the built-in black texture's) when the
// reference does not resolve.
TextureID LightmapTextureIDOr(int32_t instanceID, TextureID fallback, bool* resolved = nullptr)
{
    // Id 0 means no reference, so it skips the lookup and ends at the fallback, as does an id
    // whose object is not a Texture2D.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Texture2D))
    {
        // Written only on success; the caller must set it to false beforehand.
        if (resolved != nullptr)
            *resolved = true;
        return static_cast<Texture2D*>(object)->GetTextureID();
    }
    return fallback;
}

// Adds `offset` to a renderer's lightmap index unless it is one of the "none" markers.
uint16_t ShiftedIndex(uint16_t index, int offset)
{
    // Selects rather than branches: the markers sit among the valid indices in no pattern.
    const int shifted = static_cast<int>(index) + offset;
    // The cast to unsigned folds both range checks into one: a negative sum becomes a huge number
    // and fails like one that is too large. Index 4 with offset -2 gives 2; index 1 with offset -2
    // gives -1, which turns into kLightmapIndexNotLightmapped, as does 65530 with offset 10.
    const uint16_t moved =
        static_cast<unsigned>(shifted) < kLightmapIndexNone ? static_cast<uint16_t>(shifted) : kLightmapIndexNotLightmapped;
    // A marker comes back untouched; shifting it could turn "none" into an index that looks valid.
    return IsValidLightmapIndex(index) ? moved : index;
}

// How far ahead the walk over the live renderers asks for the renderer it will rewrite: each
// renderer is a heap object of its own, reached through the list in no order of address, and the
// walk does too little per renderer to hide the wait for it.
constexpr size_t kLightmapShiftPrefetchDistance = 16;

// The renderer an integration item holds, or null. The queue keeps each item's class, so the
// test reads nothing of the object; `first` and `count` are the renderer class's runtime index
// range.
inline BaseRenderer* RendererOfItem(const LoadIntegrationQueues::Item& item, uint32_t first, uint32_t count)
{
    // The type is tested for null before its runtime index is read. An object of a class outside
    // the renderer range is skipped here, which is what makes the cast below valid.
    if (item.object == nullptr || item.type == nullptr || !IsDerivedFromRuntimeIndex(item.type->runtimeTypeIndex, first, count))
        return nullptr;
    return static_cast<BaseRenderer*>(static_cast<Renderer*>(item.object));
}

// Calls `visit` once for each renderer in the integration queues, queue by queue and in item
// order. The queues are only read, but the visitor may change the renderers.
template <class Visit>
void ForEachLoadedRenderer(const LoadIntegrationQueues& loaded, Visit visit)
{
    constexpr size_t kAhead = kLightmapShiftPrefetchDistance;
    const uint32_t first = ClassType::Renderer.runtimeTypeIndex;
    const uint32_t typeCount = ClassType::Renderer.descendantCount;
    for (int q = 0; q < LoadIntegrationQueues::kQueueCount; ++q)
    {
        const dynamic_array<LoadIntegrationQueues::Item>& queue = loaded.GetQueue(q);
        const LoadIntegrationQueues::Item* items = queue.data();
        const size_t count = queue.size();
        // As in the removal's walk, the renderer kAhead items on is asked for now; each item is
        // tested once, when it is asked for, and waits in this ring until its turn.
        BaseRenderer* ring[kAhead];
        // A queue shorter than the ring fills only its first `lead` slots. With 5 items the middle
        // loop does not run and the last one reads slots 0 to 4, so the uninitialized slots are
        // never touched.
        const size_t lead = std::min(count, kAhead);
        for (size_t i = 0; i < lead; ++i)
        {
            ring[i] = RendererOfItem(items[i], first, typeCount);
            if (ring[i] != nullptr)
                ring[i]->PrefetchLightmapIndices();
        }
        size_t i = 0;
        // Each slot is read before it is overwritten with the item kAhead further on, which maps
        // to the same slot. With 20 items, steps 0 to 3 take items 0 to 3 out and put items 16 to
        // 19 in slots 0 to 3.
        for (; i + kAhead < count; ++i)
        {
            BaseRenderer* const renderer = ring[i % kAhead];
            BaseRenderer* const next = RendererOfItem(items[i + kAhead], first, typeCount);
            ring[i % kAhead] = next;
            if (next != nullptr)
                next->PrefetchLightmapIndices();
            if (renderer != nullptr)
                visit(*renderer);
        }
        // Drains what is still waiting, with nothing left to prefetch. In the 20-item case it
        // visits items 4 to 15 from their own slots, then 16 to 19 from slots 0 to 3.
        for (; i < count; ++i)
            if (BaseRenderer* const renderer = ring[i % kAhead])
                visit(*renderer);
    }
}

// Adapters: the start-up hook passes a void* that the static methods do not take.
void RegisterLightmapSceneCallbacks(void*)
{
    LightmapSettings::RegisterSceneCallbacks();
}
void UnregisterLightmapSceneCallbacks(void*)
{
    LightmapSettings::UnregisterSceneCallbacks();
}
RegisterRuntimeInitializeAndCleanup s_LightmapSceneCallbacks(&RegisterLightmapSceneCallbacks, &UnregisterLightmapSceneCallbacks, 0);

// Null for a null scene, an empty slot or an object of another class, so callers have a single
// case to test.
LightmapSettings* LightmapSettingsOfScene(const SceneRecord* scene)
{
    Object* object = scene != nullptr ? scene->GetLevelManager(kLightmapSettingsLevelSlot) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::LightmapSettings) ? static_cast<LightmapSettings*>(object) : nullptr;
}
} // namespace

// Moves the three references through typed locals, because the members are bare instance ids while
// the stored form names the class each one refers to.
template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    NamedPPtr<"Texture2D"> lightmap, directional, shadowMask;
    lightmap.instanceID = m_Lightmap;
    directional.instanceID = m_DirLightmap;
    shadowMask.instanceID = m_ShadowMask;
    transfer.Transfer(lightmap, "m_Lightmap");
    transfer.Transfer(directional, "m_DirLightmap");
    transfer.Transfer(shadowMask, "m_ShadowMask");
    // Data of version 1 kept the directional lightmap under another name. It is read into the same
    // local after m_DirLightmap, so a value found here replaces that one.
    if (transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(directional, "m_IndirectLightmap");
    bool writeBack = TransferFunction::IsReading();
    // Remapping references may change ids too, but only when the transfer says it writes back; a
    // transfer that merely visits them leaves the members alone.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        m_Lightmap = lightmap.instanceID;
        m_DirLightmap = directional.instanceID;
        m_ShadowMask = shadowMask.instanceID;
    }
}

LightmapSettings* GetLightmapSettings()
{
    return GetGameManagerIfExistsAs<LightmapSettings>(LightmapSettings::kManagerIndex, ClassType::LightmapSettings);
}

// The new block's single reference belongs to this object. UnshareData relies on that: a count of
// 1 means nobody else is reading.
LightmapSettings::LightmapSettings(MemLabelId label)
    : LevelGameManager(label),
      m_Shared(ONDREL_NEW(LightmapSettingsSharedData, kMemDefault)(kMemDefault)),
      m_Lightmaps(kMemDynamicArray),
      m_LightmapSceneRanges(kMemDynamicArray)
{
}

LightmapSettings::~LightmapSettings()
{
    // Released, not deleted: a reader that acquired the block may outlive these settings and frees
    // it with its own Release.
    m_Shared->Release();
    m_Shared = nullptr;
}

Object* LightmapSettings::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(LightmapSettings, label)(label);
}

const TypeRecord* LightmapSettings::GetType() const
{
    return &ClassType::LightmapSettings;
}

// The texture ids are not part of the stored form, so they have to be derived once the lightmap
// references have been read.
void LightmapSettings::AfterLoad(int mode)
{
    LevelGameManager::AfterLoad(mode);
    RebuildBakedTextureIDs();
}

// Only the shadow-mask switch and the global-illumination settings return to defaults here; the
// lightmap list, its scene ranges and the lightmaps mode keep their values.
void LightmapSettings::Reset()
{
    LevelGameManager::Reset();
    m_UseShadowmask = true;
    UnshareData();
    m_Shared->m_GISettings.SetDefaults();
}

// While the caller holds this reference the count is above 1, so the next change made through
// these settings goes to a fresh copy and the caller keeps seeing the old state.
LightmapSettingsSharedData* LightmapSettings::AcquireSharedData() const
{
    m_Shared->AddRef();
    return m_Shared;
}

void LightmapSettings::UnshareData()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    // The copy is made before this object's reference is dropped, since that Release may be the
    // last one if the reader has let go meanwhile. References into the old block must not be kept
    // past this point.
    LightmapSettingsSharedData* copy = ONDREL_NEW(LightmapSettingsSharedData, m_Shared->m_MemLabel)(*m_Shared);
    m_Shared->Release();
    m_Shared = copy;
}

// The reference is good for immediate edits only. If a reader acquires the block afterwards,
// writing through a kept reference would change data being read, and the next unsharing moves the
// settings to another block; call this again for each round of edits.
GISettings& LightmapSettings::GetSharedDataEntry()
{
    UnshareData();
    return m_Shared->m_GISettings;
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    m_Shared->m_LightmapsMode = mode;
}

void LightmapSettings::SetLightmaps(const LightmapData* lightmaps, size_t count)
{
    // Entries past the limit are dropped without a message, unlike in AppendLightmaps, which
    // refuses the whole batch. The scene ranges are not adjusted to the new list.
    const size_t n = std::min<size_t>(count, kMaxLightmaps);
    m_Lightmaps.assign(lightmaps, lightmaps + n);
    RebuildBakedTextureIDs();
}

// Rewrites the whole derived array so that entry i matches m_Lightmaps[i]: colour, directional and
// shadow mask in slots 0, 1 and 2. Must run after every change to the list, or renderers' indices
// would select stale textures.
void LightmapSettings::RebuildBakedTextureIDs()
{
    UnshareData();
    // Every entry is written below: the array keeps its memory from one rebuild to the next.
    m_Shared->m_BakedTextureIDs.resize_uninitialized(m_Lightmaps.size());
    bool hasShadowMask = false;
    // The built-in texture is asked for only when there is an entry that might need it, so empty
    // settings can be rebuilt without it.
    const TextureID black = m_Lightmaps.empty() ? TextureID() : GetBuiltinBlackTextureID();
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        LightmapTextureIDs& ids = m_Shared->m_BakedTextureIDs[i];
        ids.ids[0] = LightmapTextureIDOr(m_Lightmaps[i].m_Lightmap, black);
        ids.ids[1] = LightmapTextureIDOr(m_Lightmaps[i].m_DirLightmap, black);
        // Reset for each entry because the lookup never clears it. One mask that resolves is
        // enough to set the flag for the whole list; a nonzero id that does not resolve does not
        // count.
        bool resolved = false;
        ids.ids[2] = LightmapTextureIDOr(m_Lightmaps[i].m_ShadowMask, black, &resolved);
        hasShadowMask = hasShadowMask || resolved;
    }
    m_Shared->m_HasShadowMask = hasShadowMask;
}

void LightmapSettings::SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, size_t count)
{
    UnshareData();
    // A null pointer or zero count empties the list and gives its memory back, which is how
    // realtime lightmaps are switched off.
    if (ids == nullptr || count == 0)
        m_Shared->m_RealtimeTextureIDs.clear_and_free();
    else
        m_Shared->m_RealtimeTextureIDs.assign(ids, ids + count);
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap decides for the whole list, so the values fit the others only if they
    // share its usage mode and colour space. Without a usable first texture the result is (1, 1,
    // 0, 0).
    Object* object = !m_Lightmaps.empty() && m_Lightmaps[0].m_Lightmap != 0 ? Object::IDToPointer(m_Lightmaps[0].m_Lightmap) : nullptr;
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Texture2D))
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    const Texture2D* texture = static_cast<const Texture2D*>(object);
    const bool linear = GetActiveColorSpace() == 1 && texture->GetStoredColorSpace() != 0;
    return GetTextureDecodeValues(texture->GetUsageMode(), linear);
}

Vector3f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // Realtime irradiance is shared-exponent where the device samples it, RGBM otherwise.
    const bool sharedExponent = GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float];
    return Vector3f(sharedExponent ? 1.0f : 5.0f, GetActiveColorSpace() == 0 ? 0.454545f : 1.0f, 0.0f);
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const uint64_t n = lightmaps.size();
    const uint64_t c = m_Lightmaps.size();
    if (n == 0)
        return true;
    // The sum is taken in 64 bits so it cannot wrap. With 65530 lightmaps held, 3 more are
    // accepted and 4 are refused, leaving the list and ranges unchanged.
    if (c + n > static_cast<uint64_t>(kMaxLightmaps))
    {
        ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", static_cast<int>(n), kMaxLightmaps));
        return false;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    // `c` is the size before the insert and so the index of the scene's first lightmap: 2 appended
    // to 3 are recorded as a run of 2 starting at 3. An empty batch returned earlier and records
    // no run.
    AppendSceneRange(sceneHandle, static_cast<int32_t>(c), static_cast<int32_t>(n), 0, 0, m_LightmapSceneRanges);
    RebuildBakedTextureIDs();
    return true;
}

bool LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle, int& first, int& removed)
{
    const int k = FindSceneRange(m_LightmapSceneRanges, sceneHandle);
    // Normal for a scene that brought no lightmaps. `first` and `removed` are left as the caller
    // set them whenever the answer is false.
    if (k < 0)
        return false;
    const SceneRange range = m_LightmapSceneRanges[k];
    // Clamped because SetLightmaps can shorten the list without touching the ranges. A run of 5
    // starting at 3 in a list of 4 is cut to the single entry 3, so the erase stays within the
    // array.
    const int start = std::clamp(range.firstIndex, 0, static_cast<int>(m_Lightmaps.size()));
    const int count = std::clamp(range.count, 0, static_cast<int>(m_Lightmaps.size()) - start);
    m_Lightmaps.erase(m_Lightmaps.begin() + start, m_Lightmaps.begin() + start + count);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + k);
    // Runs are appended in the same order as their lightmaps, so the ranges after k are the ones
    // that lie behind the gap. They move by the clamped count, the number of entries really
    // erased.
    for (size_t i = static_cast<size_t>(k); i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].firstIndex -= count;
    RebuildBakedTextureIDs();
    // After the erase, k equal to the size means the scene was the last run: nothing lay behind it
    // and no renderer needs a new index.
    if (static_cast<size_t>(k) == m_LightmapSceneRanges.size() || count == 0)
        return false;
    // The first moved index in the old numbering, which renderers still hold. With runs 0-2, 3-4
    // and 5-8, removing the middle one gives first 5 and removed 2, and old index 5 becomes 3.
    first = start + count;
    removed = count;
    return true;
}

void LightmapSettings::MergeAdditiveScene(int32_t sceneHandle, const LoadIntegrationQueues& loaded)
{
    LightmapSettings* source = nullptr;
    for (int q = 0; q < LoadIntegrationQueues::kQueueCount && source == nullptr; ++q)
        for (const LoadIntegrationQueues::Item& item : loaded.GetQueue(q))
            if (item.object != nullptr && item.object->IsDerivedFrom(&ClassType::LightmapSettings))
            {
                source = static_cast<LightmapSettings*>(item.object);
                break;
            }
    // Without settings among the loaded objects there is nothing to merge. Merging an instance
    // into itself would append its own list to itself.
    if (source == nullptr || source == this)
        return;
    GISceneMapping& sourceMapping = source->m_EnlightenSceneMapping;
    const bool hasMapping = !sourceMapping.GetSystems().empty() || !sourceMapping.GetProbesets().empty();
    if (source->m_Lightmaps.empty() && !hasMapping)
        return;

    // A mismatch only warns: the merge goes on and the current mode is kept.
    if (source->GetLightmapsMode() != GetLightmapsMode())
        WarningString(Format("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
            GetLightmapsModeName(GetLightmapsMode()), GetLightmapsModeName(source->GetLightmapsMode()), GetLightmapsModeName(GetLightmapsMode())));

    // Whether the append will be refused is known before any renderer moves: a refused scene's
    // renderers lose their baked lightmaps instead of pointing at other scenes' ones.
    const uint64_t lightmapCount = m_Lightmaps.size();
    // The same test as in AppendLightmaps, made early; the two must stay in agreement, or
    // renderers would be shifted for lightmaps that never arrive.
    const bool appendRefused = !source->m_Lightmaps.empty() && lightmapCount + source->m_Lightmaps.size() > static_cast<uint64_t>(kMaxLightmaps);
    // Both shifts are the sizes before anything is appended, so they must be taken ahead of the
    // calls below. With 3 lightmaps held, a loaded renderer's index 1 becomes 4.
    const int bakedShift = static_cast<int>(lightmapCount);
    const int realtimeShift = static_cast<int>(m_EnlightenSceneMapping.GetSystemAtlases().size());
    // A shift of 0 leaves an index as it is, so a walk writes only the indices that move.
    if (appendRefused)
        ForEachLoadedRenderer(loaded, [&](BaseRenderer& renderer) {
            if (IsValidLightmapIndex(renderer.GetLightmapIndex()))
                renderer.SetLightmapIndex(kLightmapIndexNotLightmapped);
            // Realtime indices still move when the baked append is refused, because the scene
            // mapping is merged either way.
            if (realtimeShift != 0)
                renderer.SetRealtimeLightmapIndex(ShiftedIndex(renderer.GetRealtimeLightmapIndex(), realtimeShift));
        });
    else if (realtimeShift == 0)
    {
        if (bakedShift != 0)
            ForEachLoadedRenderer(
                loaded, [&](BaseRenderer& renderer) { renderer.SetLightmapIndex(ShiftedIndex(renderer.GetLightmapIndex(), bakedShift)); });
    }
    else
        ForEachLoadedRenderer(loaded, [&](BaseRenderer& renderer) {
            renderer.SetLightmapIndex(ShiftedIndex(renderer.GetLightmapIndex(), bakedShift));
            renderer.SetRealtimeLightmapIndex(ShiftedIndex(renderer.GetRealtimeLightmapIndex(), realtimeShift));
        });
    // The result is not needed: a refusal was handled above, and this call then only reports the
    // error. An empty source list passes through without effect.
    AppendLightmaps(sceneHandle, source->m_Lightmaps);

    if (hasMapping)
    {
        // A mapping that has no ranges yet is first claimed for its scene, so that the appended
        // part can be found by handle when the scene unloads.
        if (sourceMapping.GetSceneRanges().empty())
            sourceMapping.SetSingleSceneRange(sceneHandle);
        m_EnlightenSceneMapping.AppendScene(sceneHandle, sourceMapping);
    }
}

void LightmapSettings::OnSceneLoaded(int sceneHandle, LoadIntegrationQueues& loaded, int loadMode)
{
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    // Modes 0 and 2 make the loaded scene the sole owner of what the active settings hold; modes 1
    // and 5 merge it into them. Other modes change nothing.
    if (loadMode == 0 || loadMode == 2)
    {
        active->m_EnlightenSceneMapping.GetSceneRanges().clear();
        active->m_EnlightenSceneMapping.SetSingleSceneRange(sceneHandle);
        // One run from index 0 over the whole list, so that later additive scenes are recorded
        // behind it. An empty list gets no run.
        if (!active->m_Lightmaps.empty())
            SetSingleSceneRange(sceneHandle, static_cast<int32_t>(active->m_Lightmaps.size()), 0, active->m_LightmapSceneRanges);
    }
    else if (loadMode == 1 || loadMode == 5)
        active->MergeAdditiveScene(sceneHandle, loaded);
}

void LightmapSettings::OnSceneUnloaded(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    // Starts as "no shift", so a scene without a mapping range counts as one whose removal moved
    // no realtime index.
    uint64_t atlasShift = kSceneRemovalNoShift;
    const int k = active->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (k >= 0)
        atlasShift = active->m_EnlightenSceneMapping.RemoveSceneRange(k);
    int firstMoved = 0, removed = 0;
    // Both removals finish before any renderer is touched: the walk needs the first moved index
    // and the amount for each kind, and one pass then serves both.
    const bool bakedMoved = active->RemoveSceneLightmaps(sceneHandle, firstMoved, removed);
    const bool realtimeMoved = atlasShift != kSceneRemovalNoShift;
    if (!bakedMoved && !realtimeMoved)
        return;
    const int firstAtlas = static_cast<int>(atlasShift & 0xFFFFFFFFull);
    // The upper half carries a signed delta and the lower half the first moved atlas.
    // 0xFFFFFFFE00000005 means that atlases from 5 on move by -2; the shift on a signed value
    // keeps the sign.
    const int atlasDelta = static_cast<int>(static_cast<int64_t>(atlasShift) >> 32); // negative
    // Every live renderer, those outside the scene too: a disabled or inactive renderer keeps
    // its lightmap and must keep pointing at it. An index below the first moved one (or a
    // marker) stays; the bounds are set so that a range that did not move matches nothing.
    const int bakedFirst = bakedMoved ? firstMoved : kLightmapIndexNone;
    const int realtimeFirst = realtimeMoved ? firstAtlas : kLightmapIndexNone;
    // Held in a local for the whole walk, since `live` and `count` are taken from it.
    Renderer::LiveRenderers renderers;
    const size_t count = renderers.size();
    Renderer* const* live = renderers.begin();
    const auto walk = [count, live](auto shift) {
        for (size_t i = 0; i < count; ++i)
        {
            // Near the end there is no renderer that far ahead; the test keeps the prefetch inside
            // the list.
            if (i + kLightmapShiftPrefetchDistance < count)
                live[i + kLightmapShiftPrefetchDistance]->PrefetchLightmapIndices();
            shift(static_cast<BaseRenderer&>(*live[i]));
        }
    };
    // Each index is selected, not branched on (whether it moves follows no pattern), and an
    // index kind that did not move is not touched.
    const auto shiftBaked = [bakedFirst, removed](BaseRenderer& renderer) {
        const int baked = renderer.GetLightmapIndex();
        const bool moves = baked >= bakedFirst && baked < kLightmapIndexNone;
        renderer.SetLightmapIndex(static_cast<uint16_t>(moves ? baked - removed : baked));
    };
    const auto shiftRealtime = [realtimeFirst, atlasDelta](BaseRenderer& renderer) {
        const uint16_t realtime = renderer.GetRealtimeLightmapIndex();
        // The upper bound keeps the markers out. The delta is negative here, so ShiftedIndex moves
        // the index down: atlas 6 with delta -2 becomes 4.
        if (realtime >= realtimeFirst && realtime < kLightmapIndexNone)
            renderer.SetRealtimeLightmapIndex(ShiftedIndex(realtime, atlasDelta));
    };
    if (!realtimeMoved)
        walk(shiftBaked);
    else if (!bakedMoved)
        walk(shiftRealtime);
    else
        walk([&](BaseRenderer& renderer) {
            shiftBaked(renderer);
            shiftRealtime(renderer);
        });
}

// Hands the accumulated lightmap state to the newly active scene's settings. The lightmaps mode,
// global-illumination settings and shadow-mask switch are not copied, so `to` keeps its own, and
// `from` is left unchanged.
void LightmapSettings::OnActiveSceneChanged(SceneRecord* previous, SceneRecord* scene)
{
    LightmapSettings* from = LightmapSettingsOfScene(previous);
    LightmapSettings* to = LightmapSettingsOfScene(scene);
    if (from == nullptr || to == nullptr || from == to)
        return;
    to->m_LightProbes = from->m_LightProbes;
    to->m_Lightmaps = from->m_Lightmaps;
    to->m_LightmapSceneRanges = from->m_LightmapSceneRanges;
    to->m_EnlightenSceneMapping = from->m_EnlightenSceneMapping;
    // Runs after the list has been copied, because the baked ids are derived from it. The realtime
    // ids have no such source and are copied separately below.
    to->RebuildBakedTextureIDs();
    const dynamic_array<LightmapTextureIDs>& realtime = from->m_Shared->m_RealtimeTextureIDs;
    to->SetRealtimeLightmapTextureIDs(realtime.data(), realtime.size());
}

// Each handler is added only if it is not on its list yet, so calling this twice is harmless. A
// handler run twice for one load would append the lightmaps and shift the renderers' indices
// twice.
void LightmapSettings::RegisterSceneCallbacks()
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    if (!lists.beforeAwake.IsRegistered(&LightmapSettings::OnSceneLoaded))
        lists.beforeAwake.Register(&LightmapSettings::OnSceneLoaded);
    if (!lists.sceneUnloaded.IsRegistered(&LightmapSettings::OnSceneUnloaded))
        lists.sceneUnloaded.Register(&LightmapSettings::OnSceneUnloaded);
    if (!lists.activeSceneChanged.IsRegistered(&LightmapSettings::OnActiveSceneChanged))
        lists.activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
}

void LightmapSettings::UnregisterSceneCallbacks()
{
    EngineCallbackLists& lists = EngineCallbackLists::Get();
    lists.beforeAwake.Unregister(&LightmapSettings::OnSceneLoaded);
    lists.sceneUnloaded.Unregister(&LightmapSettings::OnSceneUnloaded);
    lists.activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
}

// ---- stored form ----

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    constexpr bool kReading = TransferFunction::IsReading();
    // True when reading and when a reference remap hands back new ids; only then may members
    // change or the shared block be copied.
    bool writeBack = kReading;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
        UnshareData();

    // The sequence of fields and Align calls forms the binary layout, so reordering them would
    // misread data already stored.
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    NamedPPtr<"LightProbes"> probes;
    probes.instanceID = m_LightProbes;
    transfer.Transfer(probes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Align();
    // Mode and settings travel through locals, so a plain write never touches the shared block
    // that readers may hold.
    int32_t mode = m_Shared->m_LightmapsMode;
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    // A copy also lets the write-time adjustment below affect the stored value alone, not the live
    // settings.
    GISettings settings = m_Shared->m_GISettings;
    // Baked environment lighting without baked lightmaps is stored as realtime.
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        if (settings.m_EnvironmentLightingMode == 1 && !settings.m_EnableBakedLightmaps)
            settings.m_EnvironmentLightingMode = 0;
    transfer.Transfer(settings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");

    if (writeBack)
    {
        m_LightProbes = probes.instanceID;
        if constexpr (kReading)
        {
            // Up to version 3 the stored mode is ignored and 1 is used; from 4 to 8 only modes
            // above 1 are reduced to 1. A mode 2 from version 8 becomes 1, while from version 9 it
            // stays 2.
            if (transfer.IsVersionSmallerOrEqual(3))
                mode = 1;
            if (transfer.IsVersionSmallerOrEqual(8) && mode > 1)
                mode = 1;
            if (transfer.IsVersionSmallerOrEqual(9))
            {
                // Preset to -1 so that data without the field yields false; only a stored value
                // above 0 turns the switch on.
                int32_t shadowMaskMode = -1;
                transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
                m_UseShadowmask = shadowMaskMode > 0;
            }
            // Version 10 and older spell the name with a capital M. This comes after the
            // conversion above, so a value found here overrides it.
            if (transfer.IsVersionSmallerOrEqual(10))
                transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
            m_Shared->m_LightmapsMode = mode;
            m_Shared->m_GISettings = settings;
            if (m_Lightmaps.size() > static_cast<size_t>(kMaxLightmaps))
            {
                ErrorString(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", static_cast<int>(m_Lightmaps.size()),
                    kMaxLightmaps));
                // Keeps the first 65533 entries. The resize only shrinks, so no uninitialized
                // entry appears, and the texture ids are brought in line by AfterLoad.
                m_Lightmaps.resize_uninitialized(kMaxLightmaps);
            }
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

template void LightmapSettings::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// Transfer is a template defined in this source file, so a transfer type used from elsewhere needs
// its instantiation listed here or the program will not link.
template void LightmapSettings::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void LightmapSettings::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void LightmapSettings::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void LightmapSettings::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
