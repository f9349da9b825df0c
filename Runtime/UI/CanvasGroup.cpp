/*
 * Keeps the values of a canvas group and tells the subtree below it when they change. Each setter
 * stores its value and calls Broadcast while the group is enabled, as do the parent and children
 * change handlers; joining or leaving the manager broadcasts without that test. Broadcast carries
 * no values in its message, so receivers have to read the group again. Alpha passes through one
 * clamp both from scripts and in the consistency check.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <cmath>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
const bool kCanvasGroupAttached = AttachClassImplementation(ClassType::CanvasGroup,
    ClassImplementation{&CanvasGroup::Produce, static_cast<int32_t>(sizeof(CanvasGroup)), &CanvasGroup::InitializeClass, nullptr,
        &CanvasGroup::CleanupClass});

void OnGroupTransformChanged(Object* receiver, int, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->Broadcast();
}

// Load modes that carry both bit 1 and bit 4 come from a load that broadcasts later itself.
constexpr int kQuietLoadModes = 1 | 4;
} // namespace

float ClampCanvasGroupAlpha(float alpha)
{
    // NaN fails both comparisons below and would come out unchanged, so it is caught first.
    if (std::isnan(alpha))
        return 1.0f;
    return alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

CanvasGroup::CanvasGroup(MemLabelId label) : Behaviour(label)
{
}

CanvasGroup::~CanvasGroup() = default;

const TypeRecord* CanvasGroup::GetType() const
{
    return &ClassType::CanvasGroup;
}

Object* CanvasGroup::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(CanvasGroup, label)(label);
}

void CanvasGroup::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    if (kTransformParentChanged.messageID >= 0)
        handler.RegisterMessageCallback(&ClassType::CanvasGroup, kTransformParentChanged, &OnGroupTransformChanged, nullptr);
    if (kTransformChildrenChanged.messageID >= 0)
        handler.RegisterMessageCallback(&ClassType::CanvasGroup, kTransformChildrenChanged, &OnGroupTransformChanged, nullptr);
}

void CanvasGroup::CleanupClass()
{
}

void CanvasGroup::Broadcast()
{
    GameObject* go = GetGameObject();
    // Without an active game object nothing is sent; the stored values still change.
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* transform = go->QueryTransform())
    {
        MessageData data;
        transform->BroadcastMessageAny(kCanvasGroupChanged, data);
    }
}

void CanvasGroup::SetAlpha(float alpha)
{
    // The test uses the unclamped argument: 2 on a group at 1 stores 1 again and broadcasts, and
    // NaN never compares equal.
    if (alpha == m_Alpha)
        return;
    m_Alpha = ClampCanvasGroupAlpha(alpha);
    if (GetEnabled())
        Broadcast();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    if (GetEnabled())
        Broadcast();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    if (GetEnabled())
        Broadcast();
}

void CanvasGroup::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Both bits must be set to stay quiet: modes 1 and 4 broadcast, 5 and 7 do not.
    if ((mode & kQuietLoadModes) != kQuietLoadModes)
        Broadcast();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Transfer writes the member directly, past the clamp in SetAlpha.
    m_Alpha = ClampCanvasGroupAlpha(m_Alpha);
}

void CanvasGroup::AddToManager()
{
    Broadcast();
}

void CanvasGroup::RemoveFromManager()
{
    Broadcast();
}

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    // Pads after the three bools; names and order here are the stored layout.
    transfer.Align();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(CanvasGroup)
} // namespace UI
