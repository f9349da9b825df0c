// UI::CanvasGroup: fades and gates a subtree of canvas UI. Its alpha multiplies the alpha of
// every canvas renderer and nested canvas below it; the managed UI library reads its
// interactable and blocks-raycasts switches. Every change that affects its effect is broadcast
// through its subtree as "OnCanvasGroupChanged". Main thread only.
#pragma once

#include "Runtime/BaseClasses/Behaviour.h"

namespace UI
{
class CanvasGroup final : public Behaviour
{
public:
    explicit CanvasGroup(MemLabelId label);
    ~CanvasGroup() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class start-up: the parent and children change handlers.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(CanvasGroup)

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    float GetAlpha() const { return m_Alpha; }
    // Clamped into [0, 1]; NaN gives 1.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // "OnCanvasGroupChanged" through the subtree, when the game object is active.
    void Broadcast();

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// [0, 1], with NaN as 1.
float ClampCanvasGroupAlpha(float alpha);
} // namespace UI
