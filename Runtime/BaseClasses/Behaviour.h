// Behaviour: a component that can be switched on and off. It is enrolled with its update lists
// exactly while it is enabled and its game object is active in the hierarchy. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
public:
    explicit Behaviour(MemLabelId label) : Component(label) {}
    ~Behaviour() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    // A behaviour destroyed while enrolled withdraws here: the destructor can no longer reach the
    // derived RemoveFromManager.
    void CleanupOnMainThread() override;

    bool SupportsEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;
    void Deactivate(int deactivationMode) override;

    // What the update lists call.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Each concrete behaviour decides which lists or registries it joins and leaves.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // Enrols or withdraws; the flag is changed before the manager call.
    void UpdateEnabledState(bool active);
    bool IsActiveAndEnabled() const { return m_IsActiveAndEnabled != 0; }

    ONDREL_DECLARE_OBJECT_SERIALIZE(Behaviour)

protected:
    uint8_t m_Enabled = 1;
    uint8_t m_IsActiveAndEnabled = 0;
};
