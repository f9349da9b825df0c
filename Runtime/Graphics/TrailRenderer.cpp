/*
 * Records the path of a moving transform as a ring of timed world positions and turns the live
 * ones into renderer bounds. InitializeClass registers a change-dispatch system and the renderer
 * hooks, and AddedToScene marks the trail's transform as interesting to that system. When
 * transforms are updated, the add-points job runs AddPoint, ExpirePoints and UpdatePointBounds in
 * that order, and TrailRendererUpdateTransformInfo then reads the resulting point bounds. The
 * point ring and the line parameters are reference counted, so code here makes them private before
 * changing them. A system index of -1 or a null dispatch makes the scene callbacks and update
 * hooks skip recording.
 */
#include "Runtime/Graphics/TrailRenderer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/SymmetricEigen3.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kAddPointChangeTypes = TransformChangeDispatch::kTranslationChange |
    TransformChangeDispatch::kRotationChange | TransformChangeDispatch::kScaleChange;

int g_AddPointSystem = -1;
TransformChangeDispatch* g_AddPointDispatch = nullptr;

// The animation system's view of the width multiplier.
constexpr int kTrailAnimationBindingType = 30;
GenericPropertyBinding* g_AnimationBinding = nullptr;

float GetWidthMultiplier(Object* target)
{
    return static_cast<TrailRenderer*>(target)->GetParameters().widthMultiplier;
}
void SetWidthMultiplier(Object* target, float value)
{
    // Writing through the private copy keeps an animated trail from changing the width of others
    // that share its record.
    static_cast<TrailRenderer*>(target)->GetParametersForWriting().widthMultiplier = value;
}

void InitializeTrailRendererAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return;
    // The binding belongs to this file's global pointer until CleanupTrailRendererAnimationBinding
    // deletes it.
    g_AnimationBinding = ONDREL_NEW(GenericPropertyBinding, kMemAnimation)();
    g_AnimationBinding->RegisterProperty("m_Parameters.widthMultiplier", &MessageParameterType::Float, &GetWidthMultiplier,
        &SetWidthMultiplier);
    animation->RegisterAnimationBinding(&ClassType::TrailRenderer, kTrailAnimationBindingType, g_AnimationBinding);
}

void CleanupTrailRendererAnimationBinding()
{
    ONDREL_DELETE(g_AnimationBinding, kMemAnimation);
    g_AnimationBinding = nullptr;
}

// The constant exists for the side effect of its initialiser, which attaches the factory and class
// callbacks while globals are being initialised.
const bool kTrailRendererAttached = AttachClassImplementation(ClassType::TrailRenderer,
    ClassImplementation{&TrailRenderer::Produce, static_cast<int32_t>(sizeof(TrailRenderer)), &TrailRenderer::InitializeClass,
        nullptr, &TrailRenderer::CleanupClass});

// Without a clock the time stays at 0, so points are stamped 0 and do not expire while the
// lifetime is zero or more.
float GetGameTime()
{
    IDelayedCallClock* clock = GetDelayedCallClock();
    return clock != nullptr ? static_cast<float>(clock->GetCurTime()) : 0.0f;
}

// Component-wise; a NaN in b leaves a's component (as fmin and fmax do), without their calls.
inline float MinOf(float a, float b)
{
    return b < a ? b : a;
}
inline float MaxOf(float a, float b)
{
    return b > a ? b : a;
}
Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(MinOf(a.x, b.x), MinOf(a.y, b.y), MinOf(a.z, b.z));
}
Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(MaxOf(a.x, b.x), MaxOf(a.y, b.y), MaxOf(a.z, b.z));
}

// The five colours of older trails.
struct DeprecatedColors
{
    ColorRGBA32 colors[5] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
        {255, 255, 255, 255}};
    static const char* GetTypeString() { return "DeprecatedColors"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each colour is read as a field of its own under an indexed name, not as an array, so
        // these strings have to match the old data exactly.
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

} // namespace

// ---- point buffer ------------------------------------------------------------------------------

TrailPointBuffer* TrailPointBuffer::Create(MemLabelId label)
{
    return ONDREL_NEW(TrailPointBuffer, label)(label);
}

TrailPointBuffer* TrailPointBuffer::Unshare(TrailPointBuffer* buffer)
{
    // A count of 1 means the caller holds the sole reference, so no other holder can be reading
    // the points. The acquire load pairs with the release half of the decrement in Release, which
    // makes earlier holders' accesses complete before the caller writes.
    if (buffer->refCount.load(std::memory_order_acquire) == 1)
        return buffer;
    TrailPointBuffer* copy = Create(buffer->memLabel);
    copy->points.reserve(buffer->points.size());
    // The copy has the same size and slot order as the original, so the trail's m_Oldest and
    // m_Newest remain valid indices into it.
    copy->points.assign(buffer->points.begin(), buffer->points.end());
    Release(buffer);
    return copy;
}

void TrailPointBuffer::Retain(TrailPointBuffer* buffer)
{
    // Relaxed order is enough because the caller must already hold a reference, which keeps the
    // buffer alive during the increment.
    if (buffer != nullptr)
        buffer->refCount.fetch_add(1, std::memory_order_relaxed);
}

void TrailPointBuffer::Release(TrailPointBuffer* buffer)
{
    // fetch_sub returns the count before the decrement, so 1 identifies the last holder.
    // Acquire-release order makes the other holders' work on the buffer visible before it is
    // deleted.
    if (buffer != nullptr && buffer->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteObjectWithLabel(buffer, buffer->memLabel);
}

// ---- component ---------------------------------------------------------------------------------

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, kRendererTrail, mode),
      m_PointBoundsMin(kInfinity, kInfinity, kInfinity),
      m_PointBoundsMax(-kInfinity, -kInfinity, -kInfinity)
{
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
    // Both records start with one reference owned by this trail, which the destructor gives back.
    m_Parameters = LineParameters::Create(label);
    m_Points = TrailPointBuffer::Create(label);
}

TrailRenderer::~TrailRenderer()
{
    LineParameters::Release(m_Parameters);
    TrailPointBuffer::Release(m_Points);
}

Object* TrailRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = AllocateMemory(sizeof(TrailRenderer), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) TrailRenderer(label, mode);
}

const TypeRecord* TrailRenderer::GetType() const
{
    return &ClassType::TrailRenderer;
}

int TrailRenderer::GetAddPointSystem()
{
    return g_AddPointSystem;
}

LineParameters& TrailRenderer::GetParametersForWriting()
{
    // Unshare may return a different record, so the member must be replaced. References obtained
    // earlier from GetParameters may then refer to a record this trail no longer holds.
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void TrailRenderer::Reset()
{
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    GetParametersForWriting().Reset();
    // Unsharing first leaves the old points intact for another holder of the buffer.
    m_Points = TrailPointBuffer::Unshare(m_Points);
    m_Points->points.clear_and_free();
    // Freeing the array makes the ring length 0, so the indices and count must go to 0 with it.
    // The next AddPoint then finds count equal to length and takes its growing branch.
    m_Newest = m_Oldest = m_Count = 0;
    // Inverted infinite bounds are the empty state: the first Min and Max against a real position
    // give exactly that position.
    m_PointBoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_PointBoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

void TrailRenderer::CheckConsistency()
{
    // The negated comparison turns NaN as well as negative widths into 0. Corner and cap counts
    // are held to 0 to 90, so 120 becomes 90 and -3 becomes 0.
    LineParameters& p = GetParametersForWriting();
    if (!(p.widthMultiplier > 0.0f))
        p.widthMultiplier = 0.0f;
    p.numCornerVertices = p.numCornerVertices < 0 ? 0 : (p.numCornerVertices > 90 ? 90 : p.numCornerVertices);
    p.numCapVertices = p.numCapVertices < 0 ? 0 : (p.numCapVertices > 90 ? 90 : p.numCapVertices);
}

void TrailRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    if ((mode & 4) == 0 || m_GameObject == nullptr)
        return;
    Transform* transform = m_GameObject->QueryTransform();
    if (transform == nullptr)
        return;
    // The starting position becomes the first point so that the trail begins where the object was
    // loaded. The bounds written here are boxes of zero extent, with the world box at that
    // position, which the transform handler replaces when it runs.
    const Vector3f p = transform->GetPosition();
    AddPoint(p);
    m_PointBoundsMin = Min(m_PointBoundsMin, p);
    m_PointBoundsMax = Max(m_PointBoundsMax, p);
    m_TransformInfo.worldBounds = AABB(p, Vector3f(0.0f, 0.0f, 0.0f));
    m_TransformInfo.localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void TrailRenderer::AddedToScene()
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr || g_AddPointSystem == -1 || g_AddPointDispatch == nullptr)
        return;
    // Interest is recorded per hierarchy slot, so the hierarchy has to exist before the access is
    // taken. RemovedFromScene checks for a null hierarchy instead of creating one merely to clear
    // the interest.
    transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    g_AddPointDispatch->SetSystemInterested(*access.hierarchy, access.index, g_AddPointSystem, true);
}

void TrailRenderer::RemovedFromScene()
{
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (transform == nullptr || g_AddPointSystem == -1 || g_AddPointDispatch == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy != nullptr)
        g_AddPointDispatch->SetSystemInterested(*access.hierarchy, access.index, g_AddPointSystem, false);
}

void TrailRenderer::AddPoint(const Vector3f& position)
{
    if (m_Count > 0)
    {
        const Vector3f d = position - m_Points->points[m_Newest].position;
        // Squared lengths avoid a square root. With the default distance of 0.1, a move of 0.05
        // gives 0.0025 against 0.01 and is refused. The negated test also refuses a NaN distance
        // and an unchanged position at a minimum of 0. A refusal leaves the newest point's time
        // alone, so a trail at rest still expires.
        if (!(SqrMagnitude(d) > m_MinVertexDistance * m_MinVertexDistance))
            return;
    }
    // The ring is made private only after the distance test, so a refused position never costs a
    // copy.
    m_Points = TrailPointBuffer::Unshare(m_Points);
    dynamic_array<TrailPoint>& points = m_Points->points;
    const int length = static_cast<int>(points.size());
    if (m_Count != length)
    {
        // A free slot exists, and the one after the newest is it. This also holds once every point
        // has expired, because m_Oldest has then stepped to that same slot and the new point
        // becomes both oldest and newest.
        m_Newest = (m_Newest + 1) % length;
    }
    else
    {
        // Full (or empty): grow by one slot and put the live points back in age order from 0.
        TempMemoryScope scope;
        const size_t orderedBytes = size_t(m_Count) * sizeof(TrailPoint);
        TrailPoint* ordered = static_cast<TrailPoint*>(TEMP_MEMORY_SCOPE_ALLOC(scope, orderedBytes));
        // With 4 slots and the oldest in slot 2, slots 2, 3, 0 and 1 are copied out in that order.
        // They return to slots 0 to 3 and the new point takes slot 4. For an empty ring the loop
        // body does not run, so the remainder by a zero length is never taken.
        for (int i = 0; i < m_Count; ++i)
            ordered[i] = points[(m_Oldest + i) % length];
        // This may move the array, so the address for the copy back is read afterwards.
        points.push_back(TrailPoint{Vector3f(0.0f, 0.0f, 0.0f), 0.0f});
        if (m_Count > 0)
            std::memcpy(static_cast<void*>(points.data()), ordered, sizeof(TrailPoint) * m_Count);
        m_Oldest = 0;
        m_Newest = m_Count;
    }
    ++m_Count;
    points[m_Newest] = TrailPoint{position, GetGameTime()};
}

void TrailRenderer::ExpirePoints(bool allowAutodestruct)
{
    const float now = GetGameTime();
    const int length = static_cast<int>(m_Points->points.size());
    // Points are stored in recording order, so the loop can stop at the first live one. With a
    // lifetime of 5, a point recorded at 10 is still kept at 15 and goes once the time exceeds 15.
    while (m_Count > 0)
    {
        if (now > m_Points->points[m_Oldest].time + m_Time)
        {
            m_Oldest = (m_Oldest + 1) % length;
            --m_Count;
            // Losing a point can shrink the bounds, which extending them by the newest point
            // cannot do, so a full recomputation is requested.
            m_BoundsDirty = true;
        }
        else
        {
            m_HadLivePoint = true;
            return;
        }
    }
    // Requiring an earlier live point keeps a trail that has not started yet from destroying its
    // object. The job passes false for allowAutodestruct, so this path is not taken on workers.
    if (allowAutodestruct && m_Autodestruct && m_HadLivePoint && IsWorldPlaying() && m_GameObject != nullptr)
        DestroyObjectDelayed(m_GameObject, -100.0f);
}

void TrailRenderer::UpdatePointBounds()
{
    if (m_BoundsDirty)
    {
        Vector3f lo(kInfinity, kInfinity, kInfinity), hi(-kInfinity, -kInfinity, -kInfinity);
        // The live points are at most two runs of the ring: oldest to the end, then from slot 0
        // (no division per point; this runs for every trail whose oldest point expired).
        const TrailPoint* points = m_Points->points.data();
        const int length = static_cast<int>(m_Points->points.size());
        // With 5 slots, the oldest in slot 3 and 4 live points, the first run has 2 points in
        // slots 3 and 4, and the second has 2 in slots 0 and 1. With no live points both runs are
        // empty and the bounds become the inverted infinities.
        const int firstRun = m_Count < length - m_Oldest ? m_Count : length - m_Oldest;
        for (int i = m_Oldest, end = m_Oldest + firstRun; i < end; ++i)
        {
            lo = Min(lo, points[i].position);
            hi = Max(hi, points[i].position);
        }
        for (int i = 0, end = m_Count - firstRun; i < end; ++i)
        {
            lo = Min(lo, points[i].position);
            hi = Max(hi, points[i].position);
        }
        m_PointBoundsMin = lo;
        m_PointBoundsMax = hi;
        m_BoundsDirty = false;
    }
    else if (m_Count > 0)
    {
        // One point is merged per call, so this has to run after each accepted point or an
        // intermediate one would be missed. Merging the same point again changes nothing.
        const Vector3f& p = m_Points->points[m_Newest].position;
        m_PointBoundsMin = Min(m_PointBoundsMin, p);
        m_PointBoundsMax = Max(m_PointBoundsMax, p);
    }
}

// ---- serialization -----------------------------------------------------------------------------

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    // The order of the transfers below and their names form the stored layout; a change to either
    // has to take existing data into account.
    transfer.SetVersion(2);
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    // A shared record must never be overwritten by a read.
    if constexpr (TransferFunction::IsReading())
        m_Parameters = LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Fields absent from old data read as width 1 and white.
        float startWidth = 1.0f, endWidth = 1.0f;
        DeprecatedColors colors;
        transfer.Transfer(startWidth, "m_StartWidth");
        transfer.Transfer(endWidth, "m_EndWidth");
        transfer.Transfer(colors, "m_Colors");
        LineParameters& p = *m_Parameters;
        // The larger width becomes the multiplier and the curve holds fractions of it. Widths 2
        // and 4 give multiplier 4 with keys 0.5 and 1. The floor of 1 keeps the divisor above
        // zero: widths 0.5 and 0.25 give multiplier 1 and unchanged keys.
        const float widest = endWidth > startWidth ? endWidth : startWidth;
        p.widthMultiplier = widest > 1.0f ? widest : 1.0f;
        p.widthCurve.RemoveKeys(0, p.widthCurve.GetKeyCount());
        p.widthCurve.AddKey(Keyframe(0.0f, startWidth / p.widthMultiplier));
        p.widthCurve.AddKey(Keyframe(1.0f, endWidth / p.widthMultiplier));
        GradientColorKey colorKeys[5];
        GradientAlphaKey alphaKeys[5];
        for (int k = 0; k < 5; ++k)
        {
            const ColorRGBAf c = colors.colors[k].ToColorRGBAf();
            // The five colours are spread evenly at 0, 0.25, 0.5, 0.75 and 1, with alpha also
            // stored in its own list of keys at the same positions.
            colorKeys[k] = GradientColorKey{c, k * 0.25f};
            alphaKeys[k] = GradientAlphaKey{c.a, k * 0.25f};
        }
        p.colorGradient.SetColorKeys(colorKeys, 5);
        p.colorGradient.SetAlphaKeys(alphaKeys, 5);
    }
    if constexpr (TransferFunction::IsReading())
    {
        // If autodestruct is enabled after such a read, ExpirePoints must first see a live point
        // again before it may schedule destruction.
        if (!m_Autodestruct)
            m_HadLivePoint = false;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

// ---- class callbacks ---------------------------------------------------------------------------

void TrailRenderer::InitializeClass()
{
    g_AddPointDispatch = GetTransformChangeDispatch();
    if (g_AddPointDispatch != nullptr)
        g_AddPointSystem = g_AddPointDispatch->RegisterSystem("gTrailRendererAddPointSystem", kAddPointChangeTypes);
    RegisterRenderNodeCallbacks(kRendererTrail, &TrailRendererAddRenderNodes, &TrailRendererAddRenderNodesThreaded);
    RegisterRendererTransformHandler(kRendererTrail, &TrailRendererUpdateTransformInfo, &TrailRendererPrepareTransformUpdate,
        &TrailRendererUpdateSingleTransform, &DefaultFreeRendererJobData);
    EngineCallbackLists::Get().rendererTypeVisible[kRendererTrail].Register(&TrailRendererPrepareGeometry);
    InitializeTrailRendererAnimationBinding();
}

void TrailRenderer::CleanupClass()
{
    // Unregistering needs both the dispatch and the index, so they are cleared only afterwards.
    // From then on the scene callbacks and update hooks see -1 and leave the dispatch alone.
    if (g_AddPointDispatch != nullptr && g_AddPointSystem != -1)
        g_AddPointDispatch->UnregisterSystem(g_AddPointSystem);
    g_AddPointSystem = -1;
    g_AddPointDispatch = nullptr;
    EngineCallbackLists::Get().rendererTypeVisible[kRendererTrail].Unregister(&TrailRendererPrepareGeometry);
    UnregisterRenderNodeCallbacks(kRendererTrail);
    if (RendererTransformHandlers* table = GetRendererTransformHandlers())
        table->UnregisterRendererTransformHandler(kRendererTrail);
    CleanupTrailRendererAnimationBinding();
}

// ---- change-dispatch and renderer-update hooks -------------------------------------------------

namespace
{
// Trails asked for together: the dispatch's batch.
constexpr uint32_t kAddPointsChunk = TransformChangeDispatch::kBatchSize;

// A trail's update follows a chain of objects (transform, game object, its components, the
// trail, its point ring), and on a worker core most of them were last touched elsewhere: the
// moved slot's local values by the mover, the trail and its points by whichever thread updated
// it last. Walking the chain one trail at a time takes those misses one after another; walking
// it one step for every trail of the chunk asks for a step's lines together, so the misses of
// a step overlap and the update itself finds its lines here.
void PrefetchTrailChain(const TransformAccess* transforms, uint32_t count)
{
    // Holds the object reached so far for each transform: first the transform, then the game
    // object, then the trail. An entry that becomes null stays null through the later passes. The
    // count must not exceed kAddPointsChunk, which the job ensures by splitting its input.
    const void* step[kAddPointsChunk];
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformHierarchy& h = *transforms[i].hierarchy;
        __builtin_prefetch(&h.localTRS[transforms[i].index]);
        const Transform* transform = h.transformObjects[transforms[i].index];
        if (transform != nullptr)
            __builtin_prefetch(transform);
        step[i] = transform;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // This reads the transform whose line the previous pass requested; each later pass
        // likewise depends on the one before it.
        const GameObject* go = step[i] != nullptr ? static_cast<const Transform*>(step[i])->GetGameObject() : nullptr;
        if (go != nullptr)
            __builtin_prefetch(&go->GetComponentArray());
        step[i] = go;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (step[i] != nullptr)
            __builtin_prefetch(static_cast<const GameObject*>(step[i])->GetComponentArray().data());
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const TrailRenderer* trail = nullptr;
        if (step[i] != nullptr)
        {
            for (const ComponentPair& pair : static_cast<const GameObject*>(step[i])->GetComponentArray())
            {
                if (pair.IsType(ClassType::TrailRenderer))
                {
                    trail = static_cast<const TrailRenderer*>(pair.component);
                    trail->PrefetchPointState();
                    // Only the first trail of a game object is prefetched. Further ones are still
                    // updated by AddPointsForTransform, just without this head start.
                    break;
                }
            }
        }
        step[i] = trail;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (step[i] != nullptr)
            __builtin_prefetch(static_cast<const TrailRenderer*>(step[i])->GetPointBuffer());
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (step[i] != nullptr)
            static_cast<const TrailRenderer*>(step[i])->PrefetchPoints();
    }
}

void AddPointsForTransform(const TransformAccess& access)
{
    Transform* transform = access.hierarchy->transformObjects[access.index];
    GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
    if (go == nullptr)
        return;
    bool havePosition = false;
    Vector3f position;
    for (const ComponentPair& pair : go->GetComponentArray())
    {
        if (!pair.IsType(ClassType::TrailRenderer))
            continue;
        // The position is computed at most once per game object, and not at all when it has no
        // trail.
        if (!havePosition)
        {
            position = transform->GetPosition();
            havePosition = true;
        }
        TrailRenderer& trail = *static_cast<TrailRenderer*>(pair.component);
        // The bounds come last because AddPoint may change which point is newest and ExpirePoints
        // may mark the bounds dirty. Passing false keeps object destruction off the job workers.
        trail.AddPoint(position);
        trail.ExpirePoints(false);
        trail.UpdatePointBounds();
    }
}
} // namespace

void TrailRenderer::PrefetchPointState() const
{
    __builtin_prefetch(&m_Points);
    __builtin_prefetch(&m_Time);
}

void TrailRenderer::PrefetchPoints() const
{
    // Reading the array pointer touches the buffer itself, so its line should be requested
    // beforehand, as PrefetchTrailChain does. An array without storage has nothing to fetch.
    const TrailPoint* points = m_Points->points.data();
    if (points == nullptr)
        return;
    __builtin_prefetch(points + m_Oldest);
    __builtin_prefetch(points + m_Newest);
}

void TrailRendererAddPointsJob(void*, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    for (uint32_t first = 0; first < count; first += kAddPointsChunk)
    {
        const uint32_t n = count - first < kAddPointsChunk ? count - first : kAddPointsChunk;
        // A lone transform has no other misses to overlap with, so it skips the prefetch passes.
        // This covers the single-renderer path and a last chunk of one.
        if (n > 1)
            PrefetchTrailChain(transforms + first, n);
        for (uint32_t i = 0; i < n; ++i)
            AddPointsForTransform(transforms[first + i]);
    }
}

void* TrailRendererPrepareTransformUpdate(RendererScene& scene, MemLabelId label)
{
    // Points are recorded before the bounds are refreshed.
    if (g_AddPointDispatch != nullptr && g_AddPointSystem != -1)
        g_AddPointDispatch->ForEachChangedTransform(uint64_t(1) << g_AddPointSystem, &TrailRendererAddPointsJob, nullptr);
    return DefaultCreateRendererJobData(scene, label);
}

void* TrailRendererUpdateSingleTransform(RendererScene& scene, Renderer& renderer, MemLabelId label)
{
    Transform* transform = renderer.GetTransform();
    if (transform != nullptr && g_AddPointSystem != -1)
    {
        const TransformAccess access = transform->GetTransformAccess();
        // The pending change stays for the dispatch.
        if (access.hierarchy != nullptr && (access.hierarchy->changedSystems[access.index] & (uint64_t(1) << g_AddPointSystem)) != 0)
        {
            // The job ignores its change mask, so this value merely fills the parameter. When the
            // dispatch later handles the pending change, an unmoved transform lies at distance 0
            // from any point just recorded, and AddPoint refuses the duplicate.
            const uint64_t changed = kAddPointChangeTypes;
            TrailRendererAddPointsJob(nullptr, 0, &access, &changed, 1);
        }
    }
    return DefaultCreateSingleRendererJobData(scene, renderer, label);
}

Matrix3x3f InvertMatrix3x3Tolerant(const Matrix3x3f& m)
{
    Matrix3x3f zero;
    zero.SetZero();
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i)
        sum += m[i] * m[i];
    // Scaling by the root mean square makes the determinant test independent of overall size. A
    // uniform scale of 0.001 has a determinant of 1e-9, below the threshold, but here the mean is
    // 1e-6, s is 1000 and the scaled determinant is about 1. The negated comparison and isfinite
    // send NaN and overflowed sums to the zero result.
    const float mean = sum / 3.0f;
    if (!(mean >= 1e-30f) || !std::isfinite(mean))
        return zero;
    const float s = 1.0f / std::sqrt(mean);
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = double(m.Get(r, c)) * s;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
        a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    double inv[3][3];
    // A scale of (1, 1, 0) has determinant 0 and takes the other branch, which gives about (1, 1,
    // 0) on the diagonal: the collapsed axis maps to 0 instead of dividing by zero.
    if (std::fabs(det) > 1e-6)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                // Cofactor of (c, r), transposed.
                const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
                // The cyclic indices already carry the cofactor's sign, so no alternating factor
                // is needed.
                inv[r][c] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
            }
    }
    else
    {
        // Pseudo-inverse through the eigen decomposition of AᵀA (Jacobi sweeps): A⁺ = V Λ⁺ Vᵀ Aᵀ,
        // dropping singular values below 1e-6.
        double ata[3][3], v[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ata[r][c] = a[0][r] * a[0][c] + a[1][r] * a[1][c] + a[2][r] * a[2][c];
        JacobiEigenSymmetric3(ata, v, 5);
        double lambdaInv[3];
        // After the sweeps the diagonal of ata holds the eigenvalues, which are squared singular
        // values; hence 1e-12 here for a limit of 1e-6.
        for (int i = 0; i < 3; ++i)
            lambdaInv[i] = ata[i][i] > 1e-12 ? 1.0 / ata[i][i] : 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                double sumRC = 0.0;
                for (int k = 0; k < 3; ++k)
                {
                    // (V Λ⁺ Vᵀ)[r][j] · Aᵀ[j][c] = Σ_j (Σ_k v[r][k] λ⁺_k v[j][k]) a[c][j]
                    double vk = 0.0;
                    for (int j = 0; j < 3; ++j)
                        vk += v[j][k] * a[c][j];
                    sumRC += v[r][k] * lambdaInv[k] * vk;
                }
                inv[r][c] = sumRC;
            }
    }
    Matrix3x3f out;
    // The inverse of s times M is the inverse of M divided by s, so multiplying by s once more
    // gives the inverse of M itself.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = static_cast<float>(inv[r][c] * s);
    return out;
}

void TrailRendererUpdateTransformInfo(void* userData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count)
{
    const RendererTransformJobData* jobData = static_cast<const RendererTransformJobData*>(userData);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        Transform* transform = access.hierarchy->transformObjects[access.index];
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        Component* component = go != nullptr ? go->QueryComponentByType(ClassType::TrailRenderer) : nullptr;
        if (component == nullptr)
            continue;
        TrailRenderer& trail = *static_cast<TrailRenderer*>(component);
        RendererTransformInfo& info = trail.GetTransformInfoInternal();

        Matrix4x4f world;
        transform->GetLocalToWorldMatrix(world);
        const Vector3f position = world.GetPosition();
        const Matrix3x3f inverse = InvertMatrix3x3Tolerant(Matrix3x3f(world));

        const Vector3f& bmin = trail.GetPointBoundsMin();
        const Vector3f& bmax = trail.GetPointBoundsMax();
        const bool empty = (bmin.x == kInfinity && bmin.y == kInfinity && bmin.z == kInfinity) ||
            (bmax.x == -kInfinity && bmax.y == -kInfinity && bmax.z == -kInfinity);
        Vector3f lo = empty ? Vector3f(0.0f, 0.0f, 0.0f) : bmin;
        Vector3f hi = empty ? Vector3f(0.0f, 0.0f, 0.0f) : bmax;
        // The current position is included because AddPoint may have refused it as too close to
        // the newest point.
        lo = Min(lo, position);
        hi = Max(hi, position);
        const float halfWidth = trail.GetParameters().widthMultiplier * 0.5f;
        const Vector3f center = (lo + hi) * 0.5f;
        // The padding applies to every axis. Points spanning 10 along x with a multiplier of 2
        // give extents of 6, 1 and 1.
        const Vector3f extent = (hi - lo) * 0.5f + Vector3f(halfWidth, halfWidth, halfWidth);
        info.worldBounds = AABB(center, extent);
        const int handle = trail.GetSceneHandle();
        if (jobData != nullptr && jobData->sceneBounds != nullptr && handle >= 0)
            jobData->sceneBounds[handle] = info.worldBounds;

        Vector3f localExtent;
        // Absolute values give the half size of the local axis-aligned box that encloses the
        // transformed world box. For a quarter turn about z, extents (6, 1, 1) become (1, 6, 1).
        for (int r = 0; r < 3; ++r)
            localExtent[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
                std::fabs(inverse.Get(r, 2)) * extent.z;
        // The inverse covers only the 3x3 part, so the translation is removed by subtracting the
        // position first.
        info.localBounds = AABB(inverse.MultiplyVector3(center - position), localExtent);
        info.transformType = GetWorldTransformType(*access.hierarchy, access.index);

        const int32_t frame = jobData != nullptr ? jobData->frame : -1;
        // The previous matrix moves on only at the first update of a new frame, so repeated
        // updates within a frame keep the last frame's value. A trail whose stored frame is -1
        // uses the current matrix and thus shows no motion at first.
        if (trail.GetTransformFrame() != frame)
        {
            info.prevWorldMatrix = trail.GetTransformFrame() == -1 ? world : info.worldMatrix;
            trail.SetTransformFrame(frame);
        }
        // This has to follow the block above, which still needs the old matrix.
        info.worldMatrix = world;
    }
}
