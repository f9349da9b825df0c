/*
 * Draws custom render textures once per frame from the player loop. Update refreshes which texture
 * reads which, does the bookkeeping (time, second buffer, zone batches, material changes), runs
 * queued initialisations, and then draws queued and periodic updates with the textures that are
 * read placed before their readers. Device work goes through the backend object, whose default
 * implementation forwards to the engine. The lists hold plain pointers, so textures must enter
 * through AddTexture and leave through RemoveTexture before they are destroyed.
 */
#include "Runtime/Graphics/CustomRenderTextureManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"

namespace CustomRenderTextureManagerDetail
{
// Null before Create and after Destroy, so users of Get have to test the result.
CustomRenderTextureManager* g_Manager = nullptr;

// The player loop's rendering-phase step, while graphics run and the device can draw.
void UpdatePhase()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    TimeManager* time = GetTimeManager();
    if (g_Manager == nullptr || device == nullptr || time == nullptr || !IsEngineGraphicsInitialized() || !device->IsValidState())
        return;
    // Without force, a further call with the same frame number returns at once, so time is not
    // added twice.
    g_Manager->Update(false, time->GetFrameCount(), time->GetDeltaTime());
}
constexpr uint32_t kEngineObjectHideFlags = 61;

// RebuildZones and the slice range in UpdateTexture both filter with this test, which keeps the
// range in step with the zones really drawn. A NaN or infinity would otherwise spread into the
// clamps and the integer conversion.
bool Finite(const CustomRenderTextureUpdateZone& z)
{
    return std::isfinite(z.centerX) && std::isfinite(z.centerY) && std::isfinite(z.centerZ) && std::isfinite(z.sizeX) &&
        std::isfinite(z.sizeY) && std::isfinite(z.sizeZ) && std::isfinite(z.rotation);
}

void Remove(std::vector<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

bool Contains(const std::vector<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

// At least 1, because the result is used as a divisor when a slice index is turned into a depth
// coordinate.
int VolumeDepth(const CustomRenderTexture& t)
{
    return std::max(t.GetVolumeDepth(), 1);
}
} // namespace CustomRenderTextureManagerDetail

// ---- the engine backend ----

void CustomRenderTextureBackend::SetActive(RenderTexture* target, int face, int slice)
{
    RenderTexture::SetActive(target, 0, face, slice);
}

RenderTexture* CustomRenderTextureBackend::GetActive()
{
    return RenderTexture::GetActive();
}

void CustomRenderTextureBackend::SetViewport(int width, int height)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetViewport(RectInt{0, 0, width, height});
}

void CustomRenderTextureBackend::SetDepthState(DeviceDepthState* state)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetDepthState(state);
}

DeviceDepthState* CustomRenderTextureBackend::CreateDepthState()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Zones must reach the target whatever its depth buffer holds, so the test passes for any
    // depth and nothing is written to it.
    GfxDepthState state;
    state.depthWrite = 0;
    state.depthFunction = 8; // always
    return device->CreateDepthState(state);
}

void CustomRenderTextureBackend::Clear(const ColorRGBAf& color)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->Clear(kGfxClearColor, color, 1.0f, 0);
}

void CustomRenderTextureBackend::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // A zone's corners come from the vertex index, which OpenGL ES 2 programs do not have.
    if (device->GetRenderer() == kGfxRendererOpenGLES20)
    {
        ReportLogMessageOnce("Custom render texture zones are not drawn on OpenGL ES 2, whose vertex programs have no vertex index to build them from",
            kLogModeWarning, 0);
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
}

bool CustomRenderTextureBackend::CopyTexture(Texture* source, Texture* destination)
{
    return ::CopyTexture(source, destination);
}

void CustomRenderTextureBackend::SetVector(Material& material, FastPropertyName name, const Vector4f& value)
{
    material.SetVector(name, value);
}

void CustomRenderTextureBackend::SetVectorArray(Material& material, FastPropertyName name, const Vector4f* values, int count)
{
    material.SetVectorArray(name, values, count);
}

void CustomRenderTextureBackend::SetFloatArray(Material& material, FastPropertyName name, const float* values, int count)
{
    material.SetFloatArray(name, values, count);
}

void CustomRenderTextureBackend::SetTexture(Material& material, FastPropertyName name, Texture* texture)
{
    material.SetTexture(name, texture);
}

void CustomRenderTextureBackend::SetPass(Material& material, int pass)
{
    // Without the shared context no pass is set, and the function returns before reading the
    // shader.
    ShaderPassContext* context = GetSharedPassContext();
    if (context == nullptr)
        return;
    // The pass of the subshader the device runs.
    const Shader* shader = material.GetShader();
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    material.SetPass(pass, *context, form != nullptr ? form->GetActiveSubShaderIndex() : 0);
}

void CustomRenderTextureBackend::Blit(Material& material, RenderTexture* destination)
{
    // No source: the active target's area is grabbed into the destination.
    ShaderPassContext unused(kMemTempAlloc);
    ::Blit(unused, nullptr, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
}

int32_t CustomRenderTextureBackend::Hash(Material& material)
{
    // The checksum is used for equality alone, so the change of sign does not matter. Bookkeeping
    // uses 0 for "no material".
    return static_cast<int32_t>(material.ComputeCRC());
}

void CustomRenderTextureBackend::CollectTextures(Material& material, std::vector<Texture*>& textures)
{
    // Empty texture slots are left out, so callers get no null pointers; a texture bound to
    // several properties appears several times.
    for (const auto& entry : material.GetSavedProperties().m_TexEnvs)
        if (Texture* texture = entry.second.m_Texture)
            textures.push_back(texture);
}

Material* CustomRenderTextureBackend::CreateBlitMaterial()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    // Null when the mapper or the shader is not there; InitializeSlice then clears to the
    // initialisation colour instead of blitting the texture.
    return shader != nullptr ? Material::CreateMaterial(shader, CustomRenderTextureManagerDetail::kEngineObjectHideFlags) : nullptr;
}

// ---- the manager ----

CustomRenderTextureManager::CustomRenderTextureManager(CustomRenderTextureBackend* backend)
    : m_Backend(backend != nullptr ? backend : &m_DefaultBackend)
{
    m_Centers.Init("CustomRenderTextureCenters");
    m_SizesAndRotations.Init("CustomRenderTextureSizesAndRotations");
    m_PrimitiveIDs.Init("CustomRenderTexturePrimitiveIDs");
    m_Parameters.Init("CustomRenderTextureParameters");
    m_Info.Init("_CustomRenderTextureInfo");
    m_Self2D.Init("_SelfTexture2D");
    m_Self3D.Init("_SelfTexture3D");
    m_SelfCube.Init("_SelfTextureCube");
    m_Color.Init("_Color");
    m_MainTex.Init("_MainTex");
}

CustomRenderTextureManager::~CustomRenderTextureManager() = default;

CustomRenderTextureManager* CustomRenderTextureManager::Get()
{
    return CustomRenderTextureManagerDetail::g_Manager;
}

// Calling it again while a manager exists changes nothing. The phase slot is filled after the
// manager is made, and UpdatePhase checks the pointer as well.
void CustomRenderTextureManager::Create()
{
    using namespace CustomRenderTextureManagerDetail;
    if (g_Manager != nullptr)
        return;
    g_Manager = ONDREL_NEW(CustomRenderTextureManager, kMemRenderer)();
    GetPlayerLoopCallbacks().phases[kPlayerLoopCustomRenderTexturesSlot] = &UpdatePhase;
}

void CustomRenderTextureManager::Destroy()
{
    using namespace CustomRenderTextureManagerDetail;
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slot is emptied only if it still holds this callback, so a function installed there by
    // other code stays.
    if (loop.phases[kPlayerLoopCustomRenderTexturesSlot] == &UpdatePhase)
        loop.phases[kPlayerLoopCustomRenderTexturesSlot] = nullptr;
    ONDREL_DELETE(g_Manager, kMemRenderer);
    g_Manager = nullptr;
}

// The update mode is read here to choose the periodic list, so it has to be set before the texture
// is added. Null and already listed textures are ignored.
void CustomRenderTextureManager::AddTexture(CustomRenderTexture* texture)
{
    if (texture == nullptr || CustomRenderTextureManagerDetail::Contains(m_Textures, texture))
        return;
    m_Textures.push_back(texture);
    if (texture->m_UpdateMode == kCustomRenderTextureRealtime)
    {
        m_PeriodicList.push_back(texture);
        m_PeriodicNeedsSorting = true;
    }
    QueueDependencyRefresh(texture);
}

// The pointer is taken out of all seven lists and the id out of the other textures' dependency
// sets, so neither a later Update nor a sort can reach the texture.
void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture* texture)
{
    using namespace CustomRenderTextureManagerDetail;
    for (std::vector<CustomRenderTexture*>* list : {&m_Textures, &m_InitQueue, &m_InitQueue2, &m_PeriodicList, &m_UpdateQueue, &m_RefreshLists[0], &m_RefreshLists[1]})
        Remove(*list, texture);
    const int32_t id = texture->GetInstanceID();
    for (CustomRenderTexture* other : m_Textures)
    {
        other->m_Dependencies.erase(id);
        other->m_Dependents.erase(id);
    }
}

// An update is queued along with the initialisation, so a texture that is not periodic is also
// drawn once by its update material after its starting contents are written.
void CustomRenderTextureManager::QueueInitialization(CustomRenderTexture* texture)
{
    if (!CustomRenderTextureManagerDetail::Contains(m_InitQueue, texture))
        m_InitQueue.push_back(texture);
    QueueUpdate(texture);
}

// Periodic textures are skipped because Update already walks them through m_PeriodicList; queueing
// them too would visit them twice in a frame.
void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture* texture)
{
    if (texture->m_UpdateMode != kCustomRenderTextureRealtime && !CustomRenderTextureManagerDetail::Contains(m_UpdateQueue, texture))
        m_UpdateQueue.push_back(texture);
}

void CustomRenderTextureManager::QueueDependencyRefresh(CustomRenderTexture* texture)
{
    std::vector<CustomRenderTexture*>& list = m_RefreshLists[m_RefreshSelector];
    if (!CustomRenderTextureManagerDetail::Contains(list, texture))
        list.push_back(texture);
}

// Pointers are compared without being followed. RefreshDependencies relies on this check before it
// casts a Texture to CustomRenderTexture.
bool CustomRenderTextureManager::IsCustomRenderTexture(const Texture* texture) const
{
    return texture != nullptr && std::find(m_Textures.begin(), m_Textures.end(), texture) != m_Textures.end();
}

CustomRenderTexture* CustomRenderTextureManager::Find(int32_t instanceID) const
{
    for (CustomRenderTexture* texture : m_Textures)
        if (texture->GetInstanceID() == instanceID)
            return texture;
    return nullptr;
}

void CustomRenderTextureManager::EnsureBlitMaterial()
{
    if (m_MaterialCreated)
        return;
    // Set before the attempt, so a failed creation is not repeated every frame. Later code
    // therefore has to accept a null m_BlitMaterial.
    m_MaterialCreated = true;
    m_BlitMaterial = m_Backend->CreateBlitMaterial();
    m_DepthState = m_Backend->CreateDepthState();
}

void CustomRenderTextureManager::OnDeviceInitialized()
{
    if (!m_Textures.empty())
        EnsureBlitMaterial();
    // Textures loaded before the device started get their zone arrays sized and are queued again.
    // The initialisation mode decides on the first queue, while the update is requested in either
    // case.
    for (CustomRenderTexture* texture : m_Textures)
    {
        if (Material* material = texture->m_UpdateMaterial)
            SizeZoneArrays(*material);
        if (texture->m_InitializationMode != kCustomRenderTextureRealtime && !CustomRenderTextureManagerDetail::Contains(m_InitQueue, texture))
            m_InitQueue.push_back(texture);
        QueueUpdate(texture);
    }
}

// An array property keeps the size of its first write, so full-length zero arrays are written
// before any real batch. Without this a first batch of 3 zones would limit later ones to 3.
void CustomRenderTextureManager::SizeZoneArrays(Material& material)
{
    const Vector4f zeros[kMaxZonesPerBatch] = {};
    const float ids[kMaxZonesPerBatch] = {};
    m_Backend->SetVectorArray(material, m_Centers, zeros, kMaxZonesPerBatch);
    m_Backend->SetVectorArray(material, m_SizesAndRotations, zeros, kMaxZonesPerBatch);
    m_Backend->SetFloatArray(material, m_PrimitiveIDs, ids, kMaxZonesPerBatch);
}

void CustomRenderTextureManager::Update(bool force, int frameCount, float deltaTime)
{
    if (frameCount == m_LastFrame && !force)
        return;
    m_LastFrame = frameCount;
    // Made on first need: a run without custom render textures makes no blit material.
    if (!m_Textures.empty())
        EnsureBlitMaterial();
    // Textures queued while refreshing land in the other list and are refreshed this frame too.
    while (!m_RefreshLists[m_RefreshSelector].empty())
    {
        std::vector<CustomRenderTexture*> list;
        list.swap(m_RefreshLists[m_RefreshSelector]);
        // The selector flips before the refresh starts, so additions go to the other list while
        // this local copy is walked. The loop ends once the selected list is empty.
        m_RefreshSelector ^= 1;
        for (CustomRenderTexture* texture : list)
            RefreshDependencies(*texture);
    }
    // A copy is walked, so a change to m_Textures during the bookkeeping cannot invalidate the
    // iteration.
    for (CustomRenderTexture* texture : std::vector<CustomRenderTexture*>(m_Textures))
        Bookkeeping(*texture, deltaTime);
    // Initialisations run after the bookkeeping, which has created the surfaces and second buffers
    // they draw into, and before the updates that build on their result.
    for (std::vector<CustomRenderTexture*>* queue : {&m_InitQueue, &m_InitQueue2})
    {
        std::vector<CustomRenderTexture*> list(*queue);
        queue->clear();
        for (CustomRenderTexture* texture : list)
            Initialize(*texture);
    }
    // The queue is copied and sorted, so a texture read by another queued texture is drawn earlier
    // in the same frame.
    std::vector<CustomRenderTexture*> updates(m_UpdateQueue);
    SortByDependencies(updates);
    for (CustomRenderTexture* texture : updates)
        UpdateTexture(*texture);
    // The periodic list is sorted in place, so its order carries over to later frames; AddTexture
    // raises the flag when it appends to the list.
    if (m_PeriodicNeedsSorting)
        SortByDependencies(m_PeriodicList);
    for (CustomRenderTexture* texture : std::vector<CustomRenderTexture*>(m_PeriodicList))
        UpdateTexture(*texture);
    m_UpdateQueue.clear();
    m_InitQueue.clear();
    m_PeriodicNeedsSorting = false;
}

// Runs for every listed texture before anything is drawn, because drawing needs its surface,
// second buffer and batches up to date. A changed material checksum refreshes the dependencies and
// queues one more update.
void CustomRenderTextureManager::Bookkeeping(CustomRenderTexture& texture, float deltaTime)
{
    texture.m_AccumulatedTime += deltaTime;
    RenderTexture::CreateIfNeeded(&texture);
    if (texture.m_ZonesDirty)
        RebuildZones(texture);
    UpdateSecondTexture(texture);
    Material* update = texture.m_UpdateMaterial;
    Material* init = texture.m_InitMaterial;
    const int32_t updateHash = update != nullptr ? m_Backend->Hash(*update) : 0;
    const int32_t initHash = init != nullptr ? m_Backend->Hash(*init) : 0;
    // A null material hashes to 0, so removing or assigning one counts as a change too. The
    // initialisation material matters only while m_InitSource selects it.
    if (updateHash != texture.m_UpdateMaterialHash || (texture.m_InitSource == 1 && initHash != texture.m_InitMaterialHash))
    {
        // A material first seen after the device started gets its full-size arrays too: an array
        // property keeps the size it was first set with, and a first batch may be short.
        if (update != nullptr && updateHash != texture.m_UpdateMaterialHash)
            SizeZoneArrays(*update);
        texture.m_UpdateMaterialHash = updateHash;
        texture.m_InitMaterialHash = initHash;
        RefreshDependencies(texture);
        QueueUpdate(&texture);
    }
}

// Keeps the second buffer matching the texture: destroyed when double buffering is off, replaced
// when a compared property differs, created when missing. When creation fails the id stays 0 and
// drawing goes straight into the texture.
void CustomRenderTextureManager::UpdateSecondTexture(CustomRenderTexture& texture)
{
    RenderTexture* second = texture.GetSecondTexture();
    if (!texture.m_DoubleBuffered)
    {
        if (second != nullptr)
            DestroyObjectHighLevel(second);
        texture.m_SecondTextureID = 0;
        return;
    }
    const RenderTextureDescriptor& want = texture.GetDescriptor();
    if (second != nullptr)
    {
        const RenderTextureDescriptor& have = second->GetDescriptor();
        // Only the flags copied to the second buffer below are compared. A difference in another
        // flag could not be removed by recreating the buffer and would cause a new one each frame.
        const uint32_t kCompared = kRTDescSRGB | kRTDescMipMap | kRTDescGenerateMips;
        if (have.width == want.width && have.height == want.height && have.volumeDepth == want.volumeDepth &&
            have.colorFormat == want.colorFormat && have.dimension == want.dimension && have.depthFormat == want.depthFormat &&
            (have.flags & kCompared) == (want.flags & kCompared))
            return;
        DestroyObjectHighLevel(second);
        texture.m_SecondTextureID = 0;
    }
    RenderTexture* made = RenderTexture::CreateFromCode(CustomRenderTextureManagerDetail::kEngineObjectHideFlags);
    if (made == nullptr)
        return;
    made->SetName(Format("%s_2", texture.GetName()).c_str());
    made->SetColorFormat(want.colorFormat);
    made->SetWidth(want.width);
    made->SetHeight(want.height);
    made->SetVolumeDepth(want.volumeDepth);
    made->SetSRGBReadWrite((want.flags & kRTDescSRGB) != 0);
    made->SetMipMap((want.flags & kRTDescMipMap) != 0);
    made->SetAutoGenerateMips((want.flags & kRTDescGenerateMips) != 0);
    made->SetDepthFormat(want.depthFormat);
    made->SetDimension(want.dimension);
    made->Create();
    // The id is kept, not the pointer, so GetSecondTexture gives null if the buffer is destroyed
    // elsewhere.
    texture.m_SecondTextureID = made->GetInstanceID();
}

// Dependencies are kept in both directions. This texture's id is first taken out of the old
// targets' m_Dependents, then both sides are filled again from the textures it reads now.
void CustomRenderTextureManager::RefreshDependencies(CustomRenderTexture& texture)
{
    const int32_t id = texture.GetInstanceID();
    for (int32_t dependency : texture.m_Dependencies)
        if (CustomRenderTexture* other = Find(dependency))
            other->m_Dependents.erase(id);
    texture.m_Dependencies.clear();
    // Ordinary textures need no ordering and are dropped, and so is the texture itself, which
    // would otherwise show up as a cycle of one. The sets absorb a texture that is read twice.
    auto dependOn = [&](Texture* read) {
        if (read == nullptr || read == &texture || !IsCustomRenderTexture(read))
            return;
        CustomRenderTexture* other = static_cast<CustomRenderTexture*>(read);
        texture.m_Dependencies.insert(other->GetInstanceID());
        other->m_Dependents.insert(id);
    };
    dependOn(texture.m_InitTexture);
    // Both materials are scanned whatever m_InitSource says, so the order also respects a texture
    // that only the initialisation reads.
    for (Material* material : {static_cast<Material*>(texture.m_UpdateMaterial), static_cast<Material*>(texture.m_InitMaterial)})
    {
        if (material == nullptr)
            continue;
        std::vector<Texture*> read;
        m_Backend->CollectTextures(*material, read);
        for (Texture* t : read)
            dependOn(t);
    }
}

void CustomRenderTextureManager::SortByDependencies(std::vector<CustomRenderTexture*>& textures)
{
    // Depth-first over the dependency sets (with a visited mark, so cycles end): each texture
    // follows everything it reads, directly or through others, and otherwise keeps list order.
    enum Mark
    {
        kUnvisited,
        kVisiting,
        kDone
    };
    std::unordered_map<int32_t, Mark> marks;
    std::unordered_map<int32_t, size_t> position;
    // Remembers where each texture stood in the list. For a duplicate the first place wins, and
    // the emitted marks let it into the result once.
    for (size_t i = 0; i < textures.size(); ++i)
        position.emplace(textures[i]->GetInstanceID(), i);
    std::vector<CustomRenderTexture*> sorted;
    sorted.reserve(textures.size());
    std::vector<bool> emitted(textures.size(), false);
    auto visit = [&](auto& self, CustomRenderTexture& t) -> void {
        Mark& mark = marks[t.GetInstanceID()];
        if (mark == kDone)
            return;
        // Reaching a texture that is still being visited means it depends on itself through
        // others. The message is logged and the walk goes back: if A reads B and B reads A,
        // starting at A gives B, then A.
        if (mark == kVisiting)
        {
            ErrorString(Format("Custom render texture dependency cycle involving %s", t.GetName()));
            return;
        }
        mark = kVisiting;
        // Dependencies in list order first (those not in the list after them, by id).
        std::vector<int32_t> dependencies(t.m_Dependencies.begin(), t.m_Dependencies.end());
        // Dependencies outside the list get the list size as their place and so sort last. The
        // stable sort leaves those in the ascending id order of the set.
        std::stable_sort(dependencies.begin(), dependencies.end(), [&](int32_t a, int32_t b) {
            auto pa = position.find(a), pb = position.find(b);
            const size_t ia = pa != position.end() ? pa->second : textures.size();
            const size_t ib = pb != position.end() ? pb->second : textures.size();
            return ia < ib;
        });
        // Textures outside the list are visited as well, though not emitted. If A reads X and X
        // reads B, and only A and B are listed, B still comes before A.
        for (int32_t dependency : dependencies)
            if (CustomRenderTexture* other = Find(dependency))
                self(self, *other);
        marks[t.GetInstanceID()] = kDone;
        auto it = position.find(t.GetInstanceID());
        if (it != position.end() && !emitted[it->second])
        {
            emitted[it->second] = true;
            sorted.push_back(&t);
        }
    };
    for (CustomRenderTexture* t : textures)
        visit(visit, *t);
    textures.swap(sorted);
}

// Turns the zones into parallel arrays of centres, sizes with rotation, and ids, plus batches that
// cover consecutive runs of them. DrawZones depends on the arrays having equal length and on the
// batch counts adding up to it.
void CustomRenderTextureManager::RebuildZones(CustomRenderTexture& t)
{
    using namespace CustomRenderTextureManagerDetail;
    t.m_ZoneCenters.clear();
    t.m_ZoneSizesAndRotations.clear();
    t.m_ZonePrimitiveIDs.clear();
    t.m_UpdateBatches.clear();
    // The material may still hold the previous arrays with an unchanged write count, so DrawZones
    // must be told to write them again.
    t.m_Written.arrays = false;
    const bool pixels = t.m_UpdateZoneSpace == 1;
    // Pass -1 and an explicit m_ShaderPass draw the same pass, so they can share a batch. With
    // m_ShaderPass 2, zones with passes -1, 2 and 3 make two batches, of 2 zones and 1 zone.
    auto isDefault = [&](int pass) { return pass == -1 || pass == t.m_ShaderPass; };
    auto add = [&](float cx, float cy, float cz, float sx, float sy, float sz, float rotation, int id, int pass, bool swap) {
        t.m_ZoneCenters.push_back(Vector4f(cx, cy, cz, 0.0f));
        t.m_ZoneSizesAndRotations.push_back(Vector4f(sx, sy, sz, rotation));
        t.m_ZonePrimitiveIDs.push_back(static_cast<float>(id));
        if (!t.m_UpdateBatches.empty())
        {
            CustomRenderTextureUpdateBatch& last = t.m_UpdateBatches.back();
            // A zone joins the last batch if there is room, it asks for no swap and the pass
            // agrees. Twenty plain zones of one pass therefore make batches of 16 and 4. A zone
            // that needs a swap must start a batch, because the copy happens between draws.
            if (last.zoneCount < kMaxZonesPerBatch && !swap && (pass == last.pass || (isDefault(pass) && isDefault(last.pass))))
            {
                ++last.zoneCount;
                return;
            }
        }
        t.m_UpdateBatches.push_back(CustomRenderTextureUpdateBatch{pass, 1, swap});
    };
    const dynamic_array<CustomRenderTextureUpdateZone>& zones = t.GetUpdateZones();
    if (zones.empty())
    {
        // With no zones given, one zone covers the whole texture, expressed in the space the
        // texture uses: a 256 x 128 texture in pixel space gets centre (128, 64) and size (256,
        // 128).
        if (pixels)
            add(t.GetWidth() * 0.5f, t.GetHeight() * 0.5f, VolumeDepth(t) * 0.5f, static_cast<float>(t.GetWidth()), static_cast<float>(t.GetHeight()),
                static_cast<float>(VolumeDepth(t)), 0.0f, 0, -1, false);
        else
            add(0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0, -1, false);
    }
    for (size_t i = 0; i < zones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& z = zones[i];
        if (!Finite(z))
            continue;
        // The id is the zone's index in the user's list. Skipped zones leave gaps in the
        // numbering, and wrapped copies share the id of their zone.
        const int id = static_cast<int>(i);
        add(z.centerX, z.centerY, z.centerZ, z.sizeX, z.sizeY, z.sizeZ, z.rotation, id, z.passIndex, z.needSwap);
        if (!t.m_WrapUpdateZones)
            continue;
        // Copies shifted by one texture for each edge the zone's bounding circle crosses. In pixel
        // space the size is normalised with the centre, so that both are measured alike.
        const float unitX = pixels ? static_cast<float>(t.GetWidth()) : 1.0f;
        const float unitY = pixels ? static_cast<float>(t.GetHeight()) : 1.0f;
        const float cx = z.centerX / unitX, cy = z.centerY / unitY;
        const float hx = z.sizeX / unitX * 0.5f, hy = z.sizeY / unitY * 0.5f;
        // The circle around the zone covers any rotation. A zone at 0.9 with size 0.4 x 0.4 has r
        // of about 0.28 and crosses the right edge, so a copy is placed at -0.1.
        const float r = std::sqrt(hx * hx + hy * hy);
        float shiftsX[2], shiftsY[2];
        int nx = 0, ny = 0;
        if (cx + r > 1.0f)
            shiftsX[nx++] = -1.0f;
        if (cx - r < 0.0f)
            shiftsX[nx++] = 1.0f;
        if (cy + r > 1.0f)
            shiftsY[ny++] = -1.0f;
        if (cy - r < 0.0f)
            shiftsY[ny++] = 1.0f;
        // Shifts are in whole textures and are scaled back to the zone's space, so -1 on a 256
        // pixel wide texture moves the copy by -256 pixels.
        auto copy = [&](float dx, float dy) {
            add(z.centerX + dx * unitX, z.centerY + dy * unitY, z.centerZ, z.sizeX, z.sizeY, z.sizeZ, z.rotation, id, z.passIndex, z.needSwap);
        };
        for (int a = 0; a < nx; ++a)
            copy(shiftsX[a], 0.0f);
        for (int b = 0; b < ny; ++b)
            copy(0.0f, shiftsY[b]);
        // Corner copies are needed when both axes cross an edge. A zone big enough to cross all
        // four edges yields 9 entries: itself, 4 side copies and 4 corner copies.
        for (int a = 0; a < nx; ++a)
            for (int b = 0; b < ny; ++b)
                copy(shiftsX[a], shiftsY[b]);
    }
    t.m_ZonesDirty = false;
}

// Writes the starting contents of every face or slice, into the second buffer as well when there
// is one, so that both begin alike. The caller's active target is restored at the end.
void CustomRenderTextureManager::Initialize(CustomRenderTexture& t)
{
    const int dimension = t.GetDimension();
    // One image for 2D, six for a cube, otherwise the volume depth; a depth below 1 leaves nothing
    // to initialise.
    const int count = dimension == kTexDim2D ? 1 : dimension == kTexDimCUBE ? 6 : t.GetVolumeDepth();
    if (count < 1)
        return;
    RenderTexture* previous = m_Backend->GetActive();
    RenderTexture* second = t.m_DoubleBuffered ? t.GetSecondTexture() : nullptr;
    for (int i = 0; i < count; ++i)
    {
        const int face = dimension == kTexDimCUBE ? i : -1;
        const int slice = dimension == kTexDim3D ? i : 0;
        m_Backend->SetActive(second != nullptr ? second : &t, face, slice);
        InitializeSlice(t, i);
        if (second != nullptr)
        {
            m_Backend->SetActive(&t, face, slice);
            InitializeSlice(t, i);
        }
    }
    m_Backend->SetActive(previous, -1, 0);
}

// Chooses among three sources: the initialisation material when m_InitSource is 1 and the material
// exists, otherwise the initialisation texture through the blit material, otherwise a clear to the
// colour. A missing material therefore falls back instead of leaving the contents undefined.
void CustomRenderTextureManager::InitializeSlice(CustomRenderTexture& t, int slice)
{
    const float depth = static_cast<float>(CustomRenderTextureManagerDetail::VolumeDepth(t));
    Material* initMaterial = t.m_InitMaterial;
    Texture* initTexture = t.m_InitTexture;
    if (t.m_InitSource == 1 && initMaterial != nullptr)
    {
        Material& m = *initMaterial;
        // The second component is the slice's position in the volume, for example slice 2 of 8
        // gives 0.25; the third tells the shader whether the target is 3D.
        m_Backend->SetVector(m, m_Parameters,
            Vector4f(t.m_UpdateZoneSpace == 1 ? 1.0f : 0.0f, static_cast<float>(slice) / depth, t.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f));
        m_Backend->SetVector(m, m_Info, Vector4f(static_cast<float>(t.GetWidth()), static_cast<float>(t.GetHeight()), depth, static_cast<float>(slice)));
        m_Backend->Blit(m, &t);
    }
    else if (initTexture == nullptr || m_BlitMaterial == nullptr)
        m_Backend->Clear(t.m_InitColor);
    else
    {
        const ColorRGBAf& c = t.m_InitColor;
        m_Backend->SetVector(*m_BlitMaterial, m_Color, Vector4f(c.r, c.g, c.b, c.a));
        m_Backend->SetTexture(*m_BlitMaterial, m_MainTex, initTexture);
        m_Backend->Blit(*m_BlitMaterial, &t);
    }
}

void CustomRenderTextureManager::UpdateTexture(CustomRenderTexture& t)
{
    // A periodic texture waits until its period has passed. With a period of 0.5 and frames of 0.2
    // it draws on the third frame, at 0.6, and counting restarts from 0. A period of 0 draws every
    // frame.
    if (t.m_UpdateMode == kCustomRenderTextureRealtime)
    {
        if (t.m_UpdatePeriod > t.m_AccumulatedTime)
            return;
        t.m_AccumulatedTime = 0.0f;
    }
    RenderTexture* second = t.m_DoubleBuffered ? t.GetSecondTexture() : nullptr;
    // The drawing goes into the second buffer while the material reads t, so t first receives the
    // result of the previous update. Without a second buffer the zones are drawn straight into t.
    if (second != nullptr)
        m_Backend->CopyTexture(second, &t);
    const int dimension = t.GetDimension();
    const int depth = CustomRenderTextureManagerDetail::VolumeDepth(t);
    RenderTexture* previous = m_Backend->GetActive();
    RenderTexture* target = second != nullptr ? second : &t;
    if (dimension == kTexDimCUBE)
    {
        // Bit n of the mask enables face n, so 0x3F updates all six and 0x05 only faces 0 and 2.
        for (int face = 0; face < 6; ++face)
            if ((t.m_CubemapFaceMask & (1u << face)) != 0)
            {
                m_Backend->SetActive(target, face, 0);
                DrawZones(t, face, dimension, depth);
            }
    }
    else if (dimension == kTexDim3D)
    {
        int first = 0, end = depth;
        const dynamic_array<CustomRenderTextureUpdateZone>& zones = t.GetUpdateZones();
        if (!zones.empty())
        {
            // Zone depths are fractions of the volume unless the zone space is pixels, where they
            // already count slices. With depth 8, a zone at 0.5 of size 0.5 spans 0.25 to 0.75,
            // which gives slices 2 to 5.
            const float scale = t.m_UpdateZoneSpace == 1 ? 1.0f : static_cast<float>(depth);
            float lo = 0.0f, hi = 0.0f;
            bool any = false;
            for (const CustomRenderTextureUpdateZone& z : zones)
            {
                if (!CustomRenderTextureManagerDetail::Finite(z))
                    continue;
                const float start = z.centerZ - z.sizeZ * 0.5f;
                // The range is the union over the finite zones, so slices between two separate
                // zones are visited too.
                lo = any ? std::min(lo, start) : start;
                hi = any ? std::max(hi, start + z.sizeZ) : start + z.sizeZ;
                any = true;
            }
            // Whole slices, kept inside the volume; an empty range draws nothing.
            first = any ? static_cast<int>(std::clamp(lo * scale, 0.0f, static_cast<float>(depth))) : 0;
            end = any ? static_cast<int>(std::clamp(hi * scale, 0.0f, static_cast<float>(depth))) : 0;
        }
        for (int slice = first; slice < end; ++slice)
        {
            m_Backend->SetActive(target, -1, slice);
            DrawZones(t, slice, dimension, depth);
        }
    }
    else
    {
        m_Backend->SetActive(target, -1, 0);
        DrawZones(t, 0, dimension, depth);
    }
    m_Backend->SetActive(previous, -1, 0);
}

// Draws all batches into the active target, which the caller has set for this slice or face.
// Nothing is drawn without an update material.
void CustomRenderTextureManager::DrawZones(CustomRenderTexture& t, int slice, int dimension, int volumeDepth)
{
    Material* material = t.m_UpdateMaterial;
    if (material == nullptr)
        return;
    Material& m = *material;
    const float depth = static_cast<float>(volumeDepth);
    m_Backend->SetViewport(t.GetWidth(), t.GetHeight());
    RenderTexture* second = t.m_DoubleBuffered ? t.GetSecondTexture() : nullptr;
    // The values this draw needs; a value the material still holds from this texture's last
    // draw (nothing has written to the material since) is not written again.
    CustomRenderTextureWrittenValues& written = t.m_Written;
    // The material may be shared, so the same id is not enough: an unequal write count means that
    // someone else has changed its properties since this texture's last draw.
    const bool kept = written.materialID == m.GetInstanceID() && written.writeCount == m.GetPropertyWriteCount();
    // The texture's former contents are offered under the name that fits its dimension, and the
    // other two names get null. Without a second buffer all three are null, since t is then the
    // target itself.
    Texture* const self[3] = {second != nullptr && dimension == kTexDim2D ? &t : nullptr, second != nullptr && dimension == kTexDim3D ? &t : nullptr,
        second != nullptr && dimension == kTexDimCUBE ? &t : nullptr};
    const FastPropertyName selfNames[3] = {m_Self2D, m_Self3D, m_SelfCube};
    for (int i = 0; i < 3; ++i)
        if (!kept || written.self[i] != self[i])
            m_Backend->SetTexture(m, selfNames[i], self[i]);
    const Vector4f info(static_cast<float>(t.GetWidth()), static_cast<float>(t.GetHeight()), depth, static_cast<float>(slice));
    const Vector4f parameters(t.m_UpdateZoneSpace == 1 ? 1.0f : 0.0f, static_cast<float>(slice) / depth, dimension == kTexDim3D ? 1.0f : 0.0f, 0.0f);
    auto same = [](const Vector4f& a, const Vector4f& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    if (!kept || !same(written.info, info))
        m_Backend->SetVector(m, m_Info, info);
    if (!kept || !same(written.parameters, parameters))
        m_Backend->SetVector(m, m_Parameters, parameters);
    m_Backend->SetDepthState(m_DepthState);
    // With one batch the arrays are the same every draw until the zones are rebuilt.
    const bool oneBatch = t.m_UpdateBatches.size() == 1;
    const bool arraysKept = kept && oneBatch && written.arrays;
    size_t offset = 0;
    for (size_t b = 0; b < t.m_UpdateBatches.size(); ++b)
    {
        const CustomRenderTextureUpdateBatch& batch = t.m_UpdateBatches[b];
        // The first batch needs no copy because UpdateTexture has just made one. Later ones copy
        // what has been drawn so far into t, so that their zones can read it.
        if (b != 0 && batch.swapBefore && second != nullptr)
            m_Backend->CopyTexture(second, &t);
        // Pass -1 is resolved here, when drawing, to the texture's own shader pass.
        const int pass = batch.pass == -1 ? t.m_ShaderPass : batch.pass;
        if (!arraysKept)
        {
            m_Backend->SetVectorArray(m, m_Centers, t.m_ZoneCenters.data() + offset, batch.zoneCount);
            m_Backend->SetVectorArray(m, m_SizesAndRotations, t.m_ZoneSizesAndRotations.data() + offset, batch.zoneCount);
            m_Backend->SetFloatArray(m, m_PrimitiveIDs, t.m_ZonePrimitiveIDs.data() + offset, batch.zoneCount);
        }
        m_Backend->SetPass(m, pass);
        // Each zone is a quad of six vertices built from the vertex index, so a full batch of 16
        // zones draws 96.
        m_Backend->DrawNullGeometry(0, batch.zoneCount * 6, 1);
        // The arrays hold the zones of all batches one after another, so the next batch starts
        // right after this one's zones.
        offset += static_cast<size_t>(batch.zoneCount);
    }
    written.materialID = m.GetInstanceID();
    // Read after the last property write of this draw, so that the draw's own writes do not look
    // like a foreign change next time.
    written.writeCount = m.GetPropertyWriteCount();
    for (int i = 0; i < 3; ++i)
        written.self[i] = self[i];
    written.info = info;
    written.parameters = parameters;
    written.arrays = oneBatch;
}
