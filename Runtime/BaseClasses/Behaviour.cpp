/*
 * Keeps a component's enrolment in step with two facts: its own enabled flag and whether its game
 * object is active. UpdateEnabledState compares them with the recorded state and calls the derived
 * AddToManager or RemoveFromManager only on a change, so joins and withdrawals alternate. Enabling
 * and loading go through it, while deactivation and main-thread cleanup withdraw directly.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"

namespace
{
// Abstract: no instances; the class callbacks own the three update managers.
Object* ProduceBehaviour(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// The constant exists for its initialiser's side effect: the class is attached during static
// initialisation.
const bool kBehaviourAttached = AttachClassImplementation(ClassType::Behaviour,
    ClassImplementation{&ProduceBehaviour, static_cast<int32_t>(sizeof(Behaviour)), &InitializeBehaviourManagers, nullptr,
        &CleanupBehaviourManagers});
} // namespace

Behaviour::~Behaviour()
{
}

const TypeRecord* Behaviour::GetType() const
{
    return &ClassType::Behaviour;
}

void Behaviour::UpdateEnabledState(bool active)
{
    const bool shouldBeEnrolled = active && m_Enabled != 0;
    if (shouldBeEnrolled && m_IsActiveAndEnabled == 0)
    {
        // Set before the call, so a nested UpdateEnabledState(true) from inside AddToManager does
        // not enrol twice.
        m_IsActiveAndEnabled = 1;
        AddToManager();
    }
    else if (!shouldBeEnrolled && m_IsActiveAndEnabled != 0)
    {
        m_IsActiveAndEnabled = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    // With an inactive owner only the flag changes; enrolment waits until this runs again with an
    // active one.
    UpdateEnabledState(IsActiveOwner());
}

void Behaviour::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    UpdateEnabledState(IsActiveOwner());
}

void Behaviour::Deactivate(int)
{
    if (m_IsActiveAndEnabled == 0)
        return;
    // m_Enabled stays as it was, so a later activation can enrol the behaviour again.
    m_IsActiveAndEnabled = 0;
    RemoveFromManager();
}

void Behaviour::CleanupOnMainThread()
{
    if (m_IsActiveAndEnabled != 0)
    {
        m_IsActiveAndEnabled = 0;
        RemoveFromManager();
    }
    Component::CleanupOnMainThread();
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    // m_IsActiveAndEnabled is not transferred: it is derived state, which AfterLoad works out from
    // the loaded flag.
    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(257));
    transfer.Align();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

// Derived classes transfer their base part through these.
template void Behaviour::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Behaviour::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Behaviour::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Behaviour::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Behaviour::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
