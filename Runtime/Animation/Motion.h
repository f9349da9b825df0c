// Motion: the abstract base of everything an animation state can play. It keeps the user list
// of the controllers and animators that use it, so that they hear when it changes or goes.
// Main thread.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Vector3.h"

class Motion : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit Motion(MemLabelId label) : NamedObject(label), m_Dependents(this) {}
    ~Motion() override = default;

    /// Unlinks every dependent from both sides.
    void CleanupOnMainThread() override;
    const TypeRecord* GetType() const override;

    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    /// Links a user's list with the dependents list.
    virtual void AddDependent(UserList& user) { m_Dependents.AddUser(user); }

    /// Sends the message to every dependent.
    void NotifyDependents(const MessageIdentifier& message) { m_Dependents.SendMessage(message); }
    UserList& GetDependents() { return m_Dependents; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    UserList m_Dependents;
};
