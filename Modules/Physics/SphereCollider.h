// SphereCollider: a kit sphere of the stored radius times the largest absolute component of the
// transform's lossy scale, at the centre under the full scale. Main thread only.
#pragma once

#include "Modules/Physics/Collider.h"

class SphereCollider final : public Collider
{
public:
    static constexpr float kMinRadius = 1.1920929e-7f;

    explicit SphereCollider(MemLabelId label);
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void Reset() override;
    void ResetFromSiblings() override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(SphereCollider)

    void Create(const IPhysicsBody* skip) override;
    void ScaleChanged() override;
    void TransformChanged(bool force) override { ApplyTransformChange(force); }
    ColliderShapeOffset GetShapeOffset() const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetEffectiveRadius(const Vector3f& extraScale = Vector3f(1.0f, 1.0f, 1.0f));

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};
