/*
 * Sets up, stores and maintains the particle renderer component, apart from its layout building,
 * mesh resolving and drawing. Loading runs through Transfer, which reads the fields, upgrades
 * older stored versions and repairs values out of range; AfterLoad then resolves the meshes and
 * fills the mask property. The cached vertex layout is tied to m_LayoutHash: code here that
 * changes the render mode or the stream list sets it to 0, which makes UpdateVertexLayout rebuild.
 * Class initialisation registers the mesh deletion, render node, visibility and transform
 * callbacks, and cleanup takes the last three back.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Core/CallbackArray.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Written with the data. Transfer upgrades data of versions 1 to 3 when reading, so a change of
// the stored form needs a higher number here and a matching upgrade step there.
constexpr int kParticleSystemRendererVersion = 4;
// Memory label of the converted strip indices.
const MemLabelId kConvertedIndexLabel = kMemDynamicArray;

// The constant exists for its initialiser, which attaches the class implementation during static
// initialisation, before any explicit call into this code.
const bool kParticleSystemRendererAttached = AttachClassImplementation(ClassType::ParticleSystemRenderer,
    ClassImplementation{&ParticleSystemRenderer::Produce, static_cast<int32_t>(sizeof(ParticleSystemRenderer)),
        &ParticleSystemRenderer::InitializeClass, nullptr, &ParticleSystemRenderer::CleanupClass});

void OnMeshDeleteMessage(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(static_cast<Mesh*>(data.pointerValue));
}

// Stream ids appended for each bit of the oldest stored stream mask, bit 0 first.
struct MaskStreams
{
    uint8_t count;
    // Only the first count entries are meaningful. The unused ones are 0, which is also a real
    // stream id (bit 0 stands for it), so they can't be recognised by value.
    uint8_t ids[3];
};
// The index is the bit number, so the order of the rows must not change. With all 14 bits set the
// rows give 23 ids, which fits the list's 45.
constexpr MaskStreams kMaskStreams[14] = {{1, {0}}, {1, {1}}, {1, {2}}, {1, {3}}, {2, {4, 5}}, {3, {5, 8, 9}},
    {2, {10, 11}}, {2, {14, 12}}, {2, {16, 15}}, {2, {19, 31}}, {2, {21, 22}}, {1, {34}}, {1, {38}}, {2, {25, 27}}};
constexpr int32_t kDefaultStreamMask = 27;

// The stream list as stored: a vector of bytes, at most 45 of them written.
struct StoredStreamList
{
    uint8_t* list;
    static const char* GetTypeString() { return "vector"; }
};
} // namespace

// The four initialisers of each array match kParticleMaxMeshes; a larger limit needs more of them,
// and more names in Transfer's mesh name table.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, kRendererParticleSystem, mode),
      m_MeshUsers{UserList(this), UserList(this), UserList(this), UserList(this)},
      m_ConvertedIndices{dynamic_array<uint32_t>(kConvertedIndexLabel), dynamic_array<uint32_t>(kConvertedIndexLabel),
          dynamic_array<uint32_t>(kConvertedIndexLabel), dynamic_array<uint32_t>(kConvertedIndexLabel)}
{
    SetDefaults();
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (int i = kParticleMaxMeshes - 1; i >= 0; --i)
        m_ConvertedIndices[i].clear_and_free();
}

Object* ParticleSystemRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = AllocateMemory(sizeof(ParticleSystemRenderer), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) ParticleSystemRenderer(label, mode);
}

const TypeRecord* ParticleSystemRenderer::GetType() const
{
    return &ClassType::ParticleSystemRenderer;
}

void ParticleSystemRenderer::InitializeClass()
{
    if (kDidModifyMeshDelete.messageID >= 0)
        GetMessageHandler().RegisterMessageCallback(&ClassType::ParticleSystemRenderer, kDidModifyMeshDelete, &OnMeshDeleteMessage,
            &ClassType::Mesh);
    RegisterRenderNodeCallbacks(kRendererParticleSystem, &ParticleSystemRenderer::FlattenRenderNodes,
        &ParticleSystemRenderer::FlattenRenderNodesThreaded);
    // The visibility list is checked first so that a second initialisation doesn't add the
    // callback twice, which would prepare the same batches twice.
    auto& visible = EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem];
    if (!visible.IsRegistered(&ParticleSystemRenderer::PrepareRenderBatches))
        visible.Register(&ParticleSystemRenderer::PrepareRenderBatches);
    RegisterTransformHandler();
}

void ParticleSystemRenderer::CleanupClass()
{
    auto& visible = EngineCallbackLists::Get().rendererTypeVisible[kRendererParticleSystem];
    if (visible.IsRegistered(&ParticleSystemRenderer::PrepareRenderBatches))
        visible.Unregister(&ParticleSystemRenderer::PrepareRenderBatches);
    UnregisterRenderNodeCallbacks(kRendererParticleSystem);
    UnregisterTransformHandler();
    ReleaseMaskStencilStates();
}

void ParticleSystemRenderer::SetDefaults()
{
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_RenderAlignment = kParticleAlignView;
    m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    m_UseCustomVertexStreams = false;
    std::memset(m_VertexStreams, 0, sizeof(m_VertexStreams));
    std::memset(m_ActiveStreams, 0, sizeof(m_ActiveStreams));
    const uint8_t defaults[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamTexCoord0};
    // Goes through the setter so that the list gets its End mark and zeroed tail like any other
    // list.
    SetVertexStreams(defaults, 4);
    m_LayoutHash = 0;
    m_BatchKeyWord = 0;
    m_VertexStride = m_PackedSize = m_UVStreamCount = 0;
    m_LargestMeshExtent = 0.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_MaskInteraction = 0;
}

void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    SetDefaults();
}

void ParticleSystemRenderer::ResetFromSiblings()
{
    Renderer::ResetFromSiblings();
    // A renderer being reset gets at least one material slot here; the second, for trails, is
    // added by AfterLoad.
    if (GetMaterialCount() == 0)
        SetMaterialCount(1);
    SetDefaults();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that NaN becomes 0 as well, not just negative sizes.
    if (!(m_MinParticleSize > 0.0f))
        m_MinParticleSize = 0.0f;
    // Must follow the minimum's own correction, as it compares with the result. A minimum of 0.7
    // with a maximum of 0.5 gives 0.7 for both, and a NaN maximum also becomes the minimum.
    if (!(m_MinParticleSize < m_MaxParticleSize))
        m_MaxParticleSize = m_MinParticleSize;
    if (m_NormalDirection < 0.0f)
        m_NormalDirection = 0.0f;
    else if (m_NormalDirection > 1.0f)
        m_NormalDirection = 1.0f;
}

// The order matters: first the jobs are finished, then the links to the meshes' user lists are
// cut, then the pointers are dropped, and the base class cleans up last.
void ParticleSystemRenderer::CleanupOnMainThread()
{
    // The last frame's geometry jobs may still read this renderer's strip indices.
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->SyncRenderJobs();
    for (UserList& link : m_MeshUsers)
        link.Clear();
    for (Mesh*& mesh : m_Meshes)
        mesh = nullptr;
    Renderer::CleanupOnMainThread();
}

void ParticleSystemRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    // The count is only ever raised: 0 or 1 slots become 2, while a renderer with three keeps
    // them.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    ResolveMeshes();
    UpdateMaskProperty();
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    // The base class is told first, then the system, if there is one. A renderer without a game
    // object or particle system just keeps its own visibility state.
    if (ParticleSystem* system = GetParticleSystem())
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->RendererBecameInvisible();
}

// Looked up on each call and not cached, so the result follows components being added or removed.
// Callers have to handle null.
ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    if (m_GameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystem*>(m_GameObject->QueryComponentByType(ClassType::ParticleSystem));
}

// Mask interactions 1 and 2 both give 1; the property doesn't tell inside from outside.
// SetMaskInteraction only stores its number, so the sheet shows a new value once this has run.
void ParticleSystemRenderer::UpdateMaskProperty()
{
    static FastPropertyName s_MaskProperty;
    static std::once_flag s_Once;
    // The name is initialised on the first call and shared by all renderers afterwards.
    std::call_once(s_Once, [] { s_MaskProperty.Init("_MaskInteractionEnabled"); });
    ShaderPropertySheet& sheet = GetCustomProperties();
    sheet.Reserve(1);
    sheet.SetFloat(s_MaskProperty, m_MaskInteraction != 0 ? 1.0f : 0.0f, 0);
    // Comes after SetFloat so that the hash covers the value just set.
    sheet.ComputeHash();
}

void ParticleSystemRenderer::SetRenderMode(uint16_t mode)
{
    // Compared before the assignment, so that setting the current mode again doesn't force a
    // layout rebuild.
    if (mode != m_RenderMode)
        m_LayoutHash = 0;
    m_RenderMode = mode;
}

void ParticleSystemRenderer::SetUseCustomVertexStreams(bool on)
{
    if (on != m_UseCustomVertexStreams)
        m_LayoutHash = 0;
    m_UseCustomVertexStreams = on;
}

// Takes the ids up to the count or the first End, whichever comes first. The count is held within
// 0 to 45: -3 gives an empty list, and 60 reads at most 45 ids.
void ParticleSystemRenderer::SetVertexStreams(const uint8_t* ids, int count)
{
    if (count < 0)
        count = 0;
    if (count > kMaxParticleStreams)
        count = kMaxParticleStreams;
    // Clears leftovers of a longer earlier list. As this happens before the copy, ids must not
    // point into this renderer's own list.
    std::memset(m_VertexStreams, 0, sizeof(m_VertexStreams));
    int n = 0;
    for (; n < count && ids[n] != kParticleStreamEnd; ++n)
        m_VertexStreams[n] = ids[n];
    // n is at most 45 here, the last index of the 46-byte list, so there is room for the End mark
    // even after a full list.
    m_VertexStreams[n] = kParticleStreamEnd;
    m_LayoutHash = 0;
}

int ParticleSystemRenderer::GetVertexStreamCount() const
{
    int n = 0;
    while (n < kMaxParticleStreams && m_VertexStreams[n] != kParticleStreamEnd)
        ++n;
    return n;
}

// Expands the set bits in ascending order. The default mask 27 is binary 11011, bits 0, 1, 3 and
// 4, and gives the streams 0, 1, 3, 4, 5. Bits from 14 upwards are ignored.
void ParticleSystemRenderer::StreamsFromMask(int32_t mask)
{
    uint8_t ids[kParticleStreamListSize];
    int n = 0;
    for (int bit = 0; bit < 14; ++bit)
        if ((static_cast<uint32_t>(mask) >> bit) & 1u)
            for (int k = 0; k < kMaskStreams[bit].count; ++k)
                ids[n++] = kMaskStreams[bit].ids[k];
    SetVertexStreams(ids, n);
}

// Each field is checked and repaired on its own, but the warning names only the first one found.
// The render and sort modes are unsigned, so they need just an upper limit.
void ParticleSystemRenderer::RepairStoredEnums()
{
    const char* repaired = nullptr;
    if (m_RenderMode > kParticleRenderNone)
    {
        m_RenderMode = kParticleRenderBillboard;
        repaired = "m_RenderMode";
    }
    if (m_SortMode > kParticleSortYoungestInFront)
    {
        m_SortMode = kParticleSortNone;
        repaired = repaired != nullptr ? repaired : "m_SortMode";
    }
    if (m_RenderAlignment < kParticleAlignView || m_RenderAlignment > kParticleAlignVelocity)
    {
        m_RenderAlignment = kParticleAlignView;
        repaired = repaired != nullptr ? repaired : "m_RenderAlignment";
    }
    if (m_MaskInteraction < 0 || m_MaskInteraction > 2)
    {
        m_MaskInteraction = 0;
        repaired = repaired != nullptr ? repaired : "m_MaskInteraction";
    }
    static std::atomic<bool> s_Reported{false};
    // The flag is exchanged only when something was repaired, so renderers with good data don't
    // use up the single report.
    if (repaired != nullptr && !s_Reported.exchange(true))
        WarningStringObject(Format("A stored particle renderer's \"%s\" was out of range and has been set to its default.", repaired),
            GetInstanceID());
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    if (mesh == nullptr)
        return;
    // The loop runs on after a match, because several slots may hold the same mesh and each has
    // its own link in the mesh's user list. The stored reference in m_Mesh stays as it is.
    for (int i = 0; i < kParticleMaxMeshes; ++i)
        if (m_Meshes[i] == mesh)
        {
            m_Meshes[i] = nullptr;
            mesh->GetUsers().RemoveUser(m_MeshUsers[i]);
        }
}

// ---- serialization -----------------------------------------------------------------------------

namespace
{
// Reads or writes the stream list as a vector of bytes. A read keeps at most 45 entries (the rest
// of a longer stored list is skipped, reported once per process) and ends them with End; a list
// that is not stored leaves the previous one.
template<class TransferFunction>
void TransferStreamList(TransferFunction& transfer, uint8_t* list)
{
    if constexpr (TransferFunction::IsReading())
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.push_back(0xFF); // a sentinel: a stored list of any length replaces it
        transfer.Transfer(stored, "m_VertexStreams");
        // The sentinel is still there, so the data had no such field and the caller's list is
        // kept.
        if (stored.size() == 1 && stored[0] == 0xFF)
            return;
        // For 50 stored entries n is 45, so the End mark below lands on index 45, the last byte of
        // the list.
        const size_t n = stored.size() < static_cast<size_t>(kMaxParticleStreams) ? stored.size() : kMaxParticleStreams;
        static std::atomic<bool> s_ReportedLongList{false};
        if (stored.size() > static_cast<size_t>(kMaxParticleStreams) && !s_ReportedLongList.exchange(true))
            WarningString(Format("A stored particle renderer lists %zu vertex streams; only the first %d are kept.", stored.size(),
                kMaxParticleStreams));
        std::memset(list, 0, kParticleStreamListSize);
        std::memcpy(list, stored.data(), n);
        list[n] = kParticleStreamEnd;
    }
    else
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        // Only the entries before End are written. The End mark and the bytes after it are not
        // stored; a read puts them back.
        for (int i = 0; i < kMaxParticleStreams && list[i] != kParticleStreamEnd; ++i)
            stored.push_back(list[i]);
        transfer.Transfer(stored, "m_VertexStreams");
    }
}
} // namespace

// The same sequence serves reading and writing, so the order and names of the fields are the
// stored format. Moving or renaming one breaks existing data unless the version goes up and an
// upgrade step handles it.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kParticleSystemRendererVersion);
    Renderer::Transfer(transfer);
    const uint16_t previousMode = m_RenderMode;
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_RenderAlignment, "m_RenderAlignment", static_cast<TransferMetaFlags>(0x800000));
    transfer.Transfer(m_Pivot, "m_Pivot", kMetaVectorValue);
    transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams", static_cast<TransferMetaFlags>(0x800000));
    // The bool before this takes one byte and the stream list after it may have any length, so
    // each is followed by an alignment to keep the next field at an aligned position.
    transfer.Align();
    TransferStreamList(transfer, m_VertexStreams);
    transfer.Align();
    // The first slot has no number in its name; the others count from 1.
    static const char* const kMeshNames[kParticleMaxMeshes] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};
    for (int i = 0; i < kParticleMaxMeshes; ++i)
        transfer.Transfer(m_Mesh[i], kMeshNames[i]);
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");

    if constexpr (TransferFunction::IsReading())
    {
        // The upgrade steps add up: data of version 1 passes through this block and the next one
        // with both its conditions. They run before the enum repair and so see the render mode as
        // it was stored.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            if (m_RenderMode == kParticleRenderMesh)
                m_RenderAlignment = kParticleAlignLocal;
            // Stretched particles of these versions stored a pivot twice as large as the one used
            // now: (1, 0, 0) is loaded as (0.5, 0, 0).
            if (m_RenderMode == kParticleRenderStretch)
                m_Pivot = Vector3f(m_Pivot.x * 0.5f, m_Pivot.y * 0.5f, m_Pivot.z * 0.5f);
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // Starting from the default means that data without a mask field gets the default
            // streams.
            int32_t mask = kDefaultStreamMask;
            transfer.Transfer(mask, "m_VertexStreamMask");
            // Replaces whatever TransferStreamList left in the list above, since data this old
            // describes its streams by the mask.
            StreamsFromMask(mask);
            // In version 1 a mask other than the default is itself the sign of custom streams:
            // mask 3 gives streams 0 and 1 and turns the setting on. Version 2 keeps the setting
            // it stored.
            if (transfer.IsVersionSmallerOrEqual(1) && mask != kDefaultStreamMask)
                m_UseCustomVertexStreams = true;
        }
        RepairStoredEnums();
        // The read wrote the mode, the custom stream setting and the list straight into the
        // members, past the setters that would have cleared the hash.
        m_LayoutHash = 0;
    }
    if (m_RenderMode != previousMode)
        m_LayoutHash = 0;
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
