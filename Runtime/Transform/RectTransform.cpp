#include "Runtime/Transform/RectTransform.h"

#include <cmath>
#include <cstring>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kSendToScripts);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kSendToScripts);

namespace
{
using UI::RectTransform;

int g_Nesting = 0;
int g_GlobalTChangeSystem = -1;
int g_ParentHierarchyChangeSystem = -1;
RectTransformPropertyBinding* g_Binding = nullptr;

const bool kRectTransformAttached = AttachClassImplementation(ClassType::RectTransform,
    ClassImplementation{&RectTransform::Produce, static_cast<int32_t>(sizeof(RectTransform)), &RectTransform::InitializeClass,
        nullptr, &RectTransform::CleanupClass});

struct NestingScope
{
    NestingScope() { ++g_Nesting; }
    ~NestingScope() { --g_Nesting; }
};

uint64_t GlobalTBit()
{
    return g_GlobalTChangeSystem >= 0 ? uint64_t(1) << g_GlobalTChangeSystem : 0;
}

bool IsRectTransform(const Transform* t)
{
    return t != nullptr && t->IsDerivedFrom(&ClassType::RectTransform);
}

// Only the exact class runs the anchored-position steps.
RectTransform* AsExactRectTransform(Transform* t)
{
    return t != nullptr && t->GetType() == &ClassType::RectTransform ? static_cast<RectTransform*>(t) : nullptr;
}

RectTransform* AliveRectTransform(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    Object* o = map != nullptr && instanceID != 0 ? map->Find(instanceID) : nullptr;
    return o != nullptr && o->GetType() == &ClassType::RectTransform ? static_cast<RectTransform*>(o) : nullptr;
}

bool ApproximatelyEqual(const Vector2f& a, const Vector2f& b)
{
    return RectTransformApproximately(a.x, b.x) && RectTransformApproximately(a.y, b.y);
}

bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Parent changes reach every rect transform of the moved subtree, parents first.
void OnParentHierarchyChanged(const TransformAccess* transforms, uint32_t count)
{
    // The dimension messages may restructure the tree: work from instance ids.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i].hierarchy->transformObjects[transforms[i].index];
        if (IsRectTransform(t))
            ids.push_back(t->GetInstanceID());
    }
    for (int32_t id : ids)
    {
        if (RectTransform* rect = AliveRectTransform(id))
        {
            NestingScope scope;
            rect->UpdateRect(true);
        }
    }
}

void OnBeforeTransformParentChanged(Object*, int, MessageData&)
{
    RectTransform::UpdateAllRectTransforms();
}
} // namespace

bool RectTransformApproximately(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    if ((ia < 0) != (ib < 0))
        return a == b; // +0 and -0
    const int64_t difference = int64_t(ia) - int64_t(ib);
    return difference <= 10 && difference >= -10;
}

namespace UI
{
RectTransform::RectTransform(MemLabelId label) : Transform(label)
{
}

RectTransform::~RectTransform()
{
}

const TypeRecord* RectTransform::GetType() const
{
    return &ClassType::RectTransform;
}

Object* RectTransform::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(RectTransform, label)(label);
}

int RectTransform::GetGlobalTChangeSystem()
{
    return g_GlobalTChangeSystem;
}

int RectTransform::GetParentHierarchyChangeSystem()
{
    return g_ParentHierarchyChangeSystem;
}

int RectTransform::GetNestingCount()
{
    return g_Nesting;
}

void RectTransform::InitializeClass()
{
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        g_GlobalTChangeSystem = dispatch->RegisterSystemForComponentType("gRectTransformGlobalTChangeSystem",
            &ClassType::RectTransform, TransformChangeDispatch::kTranslationChange);
    if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
    {
        g_ParentHierarchyChangeSystem = hierarchyDispatch->RegisterSystem("gRectTransformParentHierarchyChangeSystem",
            TransformHierarchyChangeDispatch::kHierarchyParentChanged, &OnParentHierarchyChanged);
        SetRectTransformParentChangeSystem(g_ParentHierarchyChangeSystem);
    }
    GetPlayerLoopCallbacks().phases[kPlayerLoopRectTransformSlot] = &RectTransform::UpdateAllRectTransforms;
    SetPendingRectTransformUpdateFunction(&RectTransform::UpdateAllRectTransforms);
    GetMessageHandler().RegisterMessageCallback(&ClassType::RectTransform, kBeforeTransformParentChanged,
        &OnBeforeTransformParentChanged, nullptr);
    if (IAnimation* animation = GetIAnimation())
    {
        g_Binding = ONDREL_NEW(RectTransformPropertyBinding, kMemAnimation)();
        animation->RegisterAnimationBinding(&ClassType::RectTransform, kAnimationBindingType, g_Binding);
    }
}

void RectTransform::CleanupClass()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->UnregisterSystem(g_GlobalTChangeSystem);
    g_GlobalTChangeSystem = -1;
    if (TransformHierarchyChangeDispatch* hierarchyDispatch = GetTransformHierarchyChangeDispatch())
        hierarchyDispatch->UnregisterSystem(g_ParentHierarchyChangeSystem);
    g_ParentHierarchyChangeSystem = -1;
    SetRectTransformParentChangeSystem(-1);
    PlayerLoopPhaseFunction& slot = GetPlayerLoopCallbacks().phases[kPlayerLoopRectTransformSlot];
    if (slot == &RectTransform::UpdateAllRectTransforms)
        slot = nullptr;
    PendingRectTransformUpdateFunction previous = SetPendingRectTransformUpdateFunction(nullptr);
    if (previous != &RectTransform::UpdateAllRectTransforms)
        SetPendingRectTransformUpdateFunction(previous);
    ONDREL_DELETE(g_Binding, kMemAnimation);
    g_Binding = nullptr;
}

// ---- lifecycle ---------------------------------------------------------------------------------

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_Rect = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    m_RectDirty = true;
}

void RectTransform::ResetLayout()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_RectDirty = true;
    ResetFromSiblings();
}

void RectTransform::ResetFromSiblings()
{
    Transform::ResetFromSiblings();
    GameObject* go = GetGameObject();
    Component* renderer = go != nullptr ? go->QueryComponentByType(ClassType::SpriteRenderer) : nullptr;
    if (renderer == nullptr)
        return;
    const Sprite* sprite = static_cast<SpriteRenderer*>(renderer)->GetSprite();
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const float pixelsToUnits = sprite->GetPixelsToUnits();
    if (!(pixelsToUnits > 0.0f) || !std::isfinite(pixelsToUnits))
    {
        ErrorStringObject("The sprite's pixels-per-unit value is not a positive number; the rect transform keeps its size",
            sprite->GetInstanceID());
        return;
    }
    const Rectf& rect = sprite->GetRect();
    const Vector2f size(rect.width / pixelsToUnits, rect.height / pixelsToUnits);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
    {
        const Vector3f minimum = sprite->GetBounds().GetMin();
        SetPivot(Vector2f(-minimum.x / size.x, -minimum.y / size.y));
    }
}

void RectTransform::AfterLoad(int mode)
{
    Transform::AfterLoad(mode);
    NestingScope scope;
    if ((mode & 8) != 0)
        PullTransformChanges(true);
    const bool quiet = (mode & (1 | 4 | 8)) != 0;
    m_AnchoredPositionAuthoritative = true;
    UpdateRect(!quiet);
    m_AnchoredPositionAuthoritative = false;
    if (mode == 8 || !quiet)
        SendReapplyDrivenProperties();
}

void RectTransform::Deactivate(int deactivationMode)
{
    Transform::Deactivate(deactivationMode);
    if (deactivationMode == 1)
    {
        MessageData data;
        BroadcastMessageAny(kRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    IScriptingObjectServices* services = GetScriptingObjectServices();
    if (services == nullptr || !services->IsScriptingManagerPresent())
        return;
    const ScriptingObjectPtr wrapper = Scripting::GetOrCreateWrapper(this);
    Scripting::InvokeStatic(GetCoreScriptingClasses().sendReapplyDrivenProperties, &wrapper, 1);
}

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kMetaVectorValue);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kMetaVectorValue);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kMetaVectorValue);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kMetaVectorValue);
    transfer.Transfer(m_Pivot, "m_Pivot", kMetaVectorValue);
    if (TransferFunction::IsReading())
        m_RectDirty = true;
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)

// ---- layout ------------------------------------------------------------------------------------

void RectTransform::GetAnchorReferences(Vector2f& minRef, Vector2f& maxRef)
{
    Rectf parent{0.0f, 0.0f, 0.0f, 0.0f};
    if (IsRectTransform(m_Father))
    {
        RectTransform& father = static_cast<RectTransform&>(*m_Father);
        if (father.m_RectDirty)
            father.UpdateRect(false);
        parent = father.m_Rect;
    }
    minRef = Vector2f(parent.x + parent.width * m_AnchorMin.x, parent.y + parent.height * m_AnchorMin.y);
    maxRef = Vector2f(parent.x + parent.width * m_AnchorMax.x, parent.y + parent.height * m_AnchorMax.y);
}

Vector2f RectTransform::GetPivotReference()
{
    Vector2f minRef, maxRef;
    GetAnchorReferences(minRef, maxRef);
    return Vector2f(minRef.x + (maxRef.x - minRef.x) * m_Pivot.x, minRef.y + (maxRef.y - minRef.y) * m_Pivot.y);
}

bool RectTransform::StoreLocalPositionFromLayout(const Vector2f& pivotReference)
{
    TransformHierarchy& h = *m_TransformData.hierarchy;
    const Vector3f current = h.localTRS[m_TransformData.index].position;
    const Vector3f target(pivotReference.x + m_AnchoredPosition.x, pivotReference.y + m_AnchoredPosition.y, current.z);
    if (StoreLocalPosition(target))
    {
        // The rect transform does not hear its own move.
        MarkChanged(h.translationSystems & ~GlobalTBit());
        QueueChanges();
        return true;
    }
    return false;
}

uint32_t RectTransform::UpdateRectAndPosition()
{
    EnsureHierarchy();
    Vector2f minRef, maxRef;
    GetAnchorReferences(minRef, maxRef);
    const Vector2f pivotRef(minRef.x + (maxRef.x - minRef.x) * m_Pivot.x, minRef.y + (maxRef.y - minRef.y) * m_Pivot.y);
    uint32_t flags = StoreLocalPositionFromLayout(pivotRef) ? uint32_t(kPositionChanged) : 0u;

    const float width = m_SizeDelta.x + (maxRef.x - minRef.x);
    const float height = m_SizeDelta.y + (maxRef.y - minRef.y);
    const Rectf rect{-width * m_Pivot.x, -height * m_Pivot.y, width, height};
    if (!SameRect(rect, m_Rect))
    {
        m_Rect = rect;
        flags |= kRectChanged;
    }
    m_RectDirty = false;
    return flags;
}

void RectTransform::UpdateRect(bool sendMessages)
{
    if ((UpdateRectAndPosition() & kRectChanged) == 0)
        return;
    const int32_t selfID = GetInstanceID();
    // Message handlers may change the children: re-read the list after each child.
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        if (IsRectTransform(child))
            static_cast<RectTransform*>(child)->UpdateRect(sendMessages);
        if (AliveRectTransform(selfID) != this)
            return;
    }
    if (sendMessages)
    {
        if (GameObject* go = GetGameObject())
        {
            MessageData data;
            go->SendMessageAny(kRectTransformDimensionsChange, data);
        }
    }
}

void RectTransform::SetLayoutValue(Vector2f& field, const Vector2f& value)
{
    NestingScope scope;
    PullTransformChanges(true);
    if (ApproximatelyEqual(value, field))
        return;
    field = value;
    UpdateRect(true);
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

Rectf RectTransform::GetRect()
{
    NestingScope scope;
    PullTransformChanges(true);
    if (m_RectDirty)
        UpdateRect(false);
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    NestingScope scope;
    PullTransformChanges(true);
    return m_AnchoredPosition;
}

// ---- outside moves -----------------------------------------------------------------------------

void RectTransform::SyncAnchoredPosition(bool useSetter)
{
    EnsureHierarchy();
    const Vector2f pivotRef = GetPivotReference();
    if (m_AnchoredPositionAuthoritative)
    {
        StoreLocalPositionFromLayout(pivotRef);
        m_AnchoredPositionAuthoritative = false;
    }
    const Vector3f local = m_TransformData.hierarchy->localTRS[m_TransformData.index].position;
    const Vector2f anchored(local.x - pivotRef.x, local.y - pivotRef.y);
    if (useSetter)
        SetAnchoredPosition(anchored);
    else
        m_AnchoredPosition = anchored;
}

void RectTransform::PullTransformChanges(bool useSetter)
{
    const uint64_t bit = GlobalTBit();
    if (g_Nesting > 1 || bit == 0 || m_TransformData.hierarchy == nullptr)
        return;
    TransformHierarchy& h = *m_TransformData.hierarchy;
    int32_t top = static_cast<int32_t>(m_TransformData.index);
    while (h.parentIndex[top] != -1 && (h.changedSystems[h.parentIndex[top]] & bit) != 0)
        top = h.parentIndex[top];

    // Clear the bit over the subtree first; syncing may send messages that restructure it.
    dynamic_array<int32_t> moved(kMemTempAlloc);
    int32_t slot = top;
    for (uint32_t k = 0, n = h.subtreeSize[top]; k < n && slot != -1; ++k, slot = h.nextInOrder[slot])
    {
        if ((h.changedSystems[slot] & bit) == 0)
            continue;
        h.changedSystems[slot] &= ~bit;
        if (RectTransform* rect = AsExactRectTransform(h.transformObjects[slot]))
            moved.push_back(rect->GetInstanceID());
    }
    for (int32_t id : moved)
    {
        if (RectTransform* rect = AliveRectTransform(id))
            rect->SyncAnchoredPosition(useSetter);
    }
    QueueChanges();
}

void RectTransform::UpdateAllRectTransforms()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (dispatch == nullptr || g_GlobalTChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch->GetChangedTransforms(g_GlobalTChangeSystem, changed);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(changed.size());
    for (const TransformAccess& access : changed)
    {
        if (RectTransform* rect = AsExactRectTransform(access.hierarchy->transformObjects[access.index]))
            ids.push_back(rect->GetInstanceID());
    }
    for (int32_t id : ids)
    {
        if (RectTransform* rect = AliveRectTransform(id))
        {
            rect->SyncAnchoredPosition(true);
            rect->QueueChanges();
        }
    }
}

// ---- re-parenting ------------------------------------------------------------------------------

void RectTransform::RecordForReparent(Vector3f& worldPosition, Vector2f& rectSize)
{
    NestingScope scope;
    PullTransformChanges(true);
    const Rectf rect = GetRect();
    rectSize = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const Vector3f& worldPosition, const Vector2f& rectSize, bool sendMessages)
{
    NestingScope scope;
    PullTransformChanges(true);
    Vector2f minRef, maxRef;
    GetAnchorReferences(minRef, maxRef);
    const float width = m_SizeDelta.x + (maxRef.x - minRef.x);
    const float height = m_SizeDelta.y + (maxRef.y - minRef.y);
    m_SizeDelta = Vector2f(m_SizeDelta.x + (rectSize.x - width), m_SizeDelta.y + (rectSize.y - height));
    UpdateRectAndPosition();

    const Vector3f current = GetPosition();
    const Matrix4x4f toLocal = m_Father != nullptr ? m_Father->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    const Vector3f d = worldPosition - current;
    const float dx = toLocal.Get(0, 0) * d.x + toLocal.Get(0, 1) * d.y + toLocal.Get(0, 2) * d.z;
    const float dy = toLocal.Get(1, 0) * d.x + toLocal.Get(1, 1) * d.y + toLocal.Get(1, 2) * d.z;
    m_AnchoredPosition = Vector2f(m_AnchoredPosition.x + dx, m_AnchoredPosition.y + dy);
    UpdateRect(sendMessages);
}
} // namespace UI
