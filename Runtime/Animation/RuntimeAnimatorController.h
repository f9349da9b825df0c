// RuntimeAnimatorController: the abstract base of everything an Animator can run. It keeps the
// user list of the animators that use it and a second list linked with the dependents list of
// every clip it uses, so that clip changes reach it; the content comes from subclasses.
// Main thread.
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Core/DynamicArray.h"

class Motion;
class AnimationSet;
class StateMachineBehaviourVector;
namespace quorrel
{
struct ControllerConstant;
struct StateMachineBehaviourDescription;
}

typedef dynamic_array<PPtr<Motion>> AnimationClipVector;

/// Sent to the users of a controller whose content changed or went away.
extern MessageIdentifier kDidModifyAnimatorController;
/// Sent to the users of an override controller when one of its clips changed.
extern MessageIdentifier kDidModifyOverrideClip;

class RuntimeAnimatorController : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit RuntimeAnimatorController(MemLabelId label) : NamedObject(label), m_Dependents(this), m_ClipLinks(this) {}
    ~RuntimeAnimatorController() override = default;

    /// Tells the users "OnDidModifyAnimatorController", then unlinks the clips and the users.
    void CleanupOnMainThread() override;
    const TypeRecord* GetType() const override;

    /// The compiled constant (the flag asks for it to be built when missing; callers pass 1).
    virtual quorrel::ControllerConstant* GetControllerConstant(int build) = 0;
    virtual AnimationSet* GetAnimationSet() = 0;
    virtual AnimationClipVector& GetAnimationClips() = 0;
    virtual const char* NameFromHash(uint32_t hash) const = 0;
    virtual StateMachineBehaviourVector* GetStateMachineBehaviourList() = 0;
    virtual const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const = 0;
    virtual bool IsMultiThreaded() const = 0;
    /// Kept for the slot order; no subclass overrides it and nothing calls it.
    virtual int Reserved() { return 0; }
    /// Rebuilds the clip links from the subclass's clip references.
    virtual void RelinkAnimationClips();
    /// The clip references by value.
    virtual AnimationClipVector CopyAnimationClips() const = 0;

    /// Sends the message to every user.
    void NotifyDependents(const MessageIdentifier& message) { m_Dependents.SendMessage(message); }
    UserList& GetDependents() { return m_Dependents; }
    UserList& GetClipLinks() { return m_ClipLinks; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    UserList m_Dependents;
    UserList m_ClipLinks;
};
