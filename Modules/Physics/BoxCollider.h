// BoxCollider: a kit box of the stored size and centre under the transform's lossy scale, kept in
// step with scale changes and placed at the centre relative to its body or static actor. Negative
// scale or size is made positive with a warning printed in the next step. Main thread only.
#pragma once

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"

class BoxCollider final : public Collider
{
public:
    static constexpr int kClassVersion = 2;
    // The smallest half extent a box gets.
    static constexpr float kMinHalfExtent = 1.1920929e-7f;

    explicit BoxCollider(MemLabelId label);
    ~BoxCollider() override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    void ResetFromSiblings() override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(BoxCollider)

    void Create(const IPhysicsBody* skip) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool force) override { ApplyTransformChange(force); }
    ColliderShapeOffset GetShapeOffset() const override;

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Half extents under the lossy scale times extraScale, positive and at least the minimum; a
    // negative component queues the negative-scale warning while the collider has a shape.
    Vector3f GetEffectiveHalfExtents(const Vector3f& extraScale = Vector3f(1.0f, 1.0f, 1.0f));

    const DeferredPhysicsWarning& GetNegativeScaleWarning() const { return m_NegativeScaleWarning; }

private:
    void UnlinkWarnings();

    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    DeferredPhysicsWarning m_NegativeScaleWarning;
    DeferredPhysicsWarning m_StaticCombinedWarning;
};
