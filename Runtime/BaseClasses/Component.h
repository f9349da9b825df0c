// Component: the base of everything that lives on a game object. It holds the back reference to
// its game object and the virtual operations through which the game object talks to all of its
// components alike. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"

class GameObject;
class GarbageCollectorThreadState;

class Component : public EditorExtension
{
public:
    explicit Component(MemLabelId label) : EditorExtension(label) {}
    ~Component() override;

    const TypeRecord* GetType() const override;
    // The owner's name, or the class name while not attached.
    const char* GetName() const override;
    // Forwards to the owner; does nothing while not attached.
    void SetName(const char* name) override;
    void AfterLoad(int mode) override;
    // Re-adds the component to an owner whose component list lost it.
    void CheckConsistency() override;

    // Operations the game object calls on every component.
    virtual uint32_t GetSupportedMessages();
    virtual void SupportedMessagesDidChange(uint32_t mask);
    // Called before the owner is destroyed.
    virtual void WillDestroyComponent();
    // Called by the activation pass when the owner stops being active.
    virtual void Deactivate(int deactivationMode);
    virtual bool SupportsEnabled() const;
    virtual bool GetEnabled() const;
    // Components without an enabled state report a warning and change nothing.
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObject() const { return m_GameObject; }
    GameObject& GetGameObjectRef() const { return *m_GameObject; }
    // Set by the game object's add and remove operations.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    int32_t GetGameObjectInstanceID() const;

    // Forwards to the owner's SendMessageAny; nothing while not attached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool IsActiveOwner() const;
    // The unused-asset collection's walker: marks the game object as reachable.
    void MarkGameObjectReachable(GarbageCollectorThreadState& state);

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(Component)

protected:
    GameObject* m_GameObject = nullptr;
};
