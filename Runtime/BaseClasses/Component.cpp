/*
 * Gives components their default behaviour around one piece of state, the m_GameObject back
 * reference. Calls that concern the owner go through it, with a fallback while it is null. The
 * virtual operations a game object calls on its components do nothing here or return neutral
 * answers, so a derived class overrides just those it needs. Transfer carries the back reference
 * as an instance id, except during cloning, when it leaves it alone.
 */
#include "Runtime/BaseClasses/Component.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/Format.h"

namespace
{
const bool kComponentAttached = AttachClassImplementation(
    ClassType::Component, ClassImplementation{&Component::Produce, static_cast<int32_t>(sizeof(Component)), nullptr, nullptr, nullptr});
} // namespace

Component::~Component()
{
}

Object* Component::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Component, label)(label);
}

const TypeRecord* Component::GetType() const
{
    return &ClassType::Component;
}

const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetType()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::AfterLoad(int)
{
}

// Repairs one direction of the link: the component knows its owner, but the owner's list has no
// index for it. A component without an owner is left as it is.
void Component::CheckConsistency()
{
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetType()->className),
        m_GameObject->GetInstanceID());
    m_GameObject->GetComponentArrayInternal().push_back(ComponentPair::FromComponent(this));
    m_GameObject->FinalizeAddComponentInternal(this);
}

uint32_t Component::GetSupportedMessages()
{
    return 0;
}

void Component::SupportedMessagesDidChange(uint32_t)
{
}

void Component::WillDestroyComponent()
{
}

void Component::Deactivate(int)
{
}

bool Component::SupportsEnabled() const
{
    return false;
}

// Stays true although SupportsEnabled is false, so a caller that tests the enabled state alone
// treats such a component as switched on.
bool Component::GetEnabled() const
{
    return true;
}

void Component::SetEnabled(bool)
{
    WarningString(Format("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
        GetType()->className));
}

int32_t Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

bool Component::IsActiveOwner() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void Component::MarkGameObjectReachable(GarbageCollectorThreadState& state)
{
    if (m_GameObject != nullptr)
        MarkInstanceIDAsRoot(m_GameObject->GetInstanceID(), state);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    // Cloning copies components without their owner link.
    if ((transfer.GetFlags() & kTransferCloneSkipComponents) != 0)
        return;
    // The transfer works on this local reference; m_GameObject itself changes only in the resolve
    // step below, so a pass that merely writes leaves the pointer untouched.
    PPtr<GameObject> owner(m_GameObject);
    transfer.Transfer(owner, "m_GameObject", static_cast<TransferMetaFlags>(65));
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    bool resolve = TransferFunction::IsReading();
    // A remap pass goes by its write-back setting instead: only then can the id have been replaced
    // and need a new lookup.
    if constexpr (kRemap)
        resolve = transfer.IsWriteBack();
    if (resolve)
    {
        Object* object = Object::IDToPointerThreadSafe(owner.GetInstanceID(), true);
        // An id that finds nothing, or finds an object that is not a game object, leaves the
        // component unattached instead of holding a wrongly typed pointer.
        m_GameObject = object != nullptr && object->IsDerivedFrom(&ClassType::GameObject) ? static_cast<GameObject*>(object) : nullptr;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Component)

// Derived classes transfer the component's field first, from their own source files.
template void Component::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Component::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Component::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Component::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Component::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
