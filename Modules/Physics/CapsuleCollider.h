// CapsuleCollider: a kit capsule of the stored radius, full height and axis under the transform's
// lossy scale, placed at the centre and turned onto its axis (the kit's capsule lies along x).
// Main thread only.
#pragma once

#include "Modules/Physics/Collider.h"

class CapsuleCollider final : public Collider
{
public:
    static constexpr float kMinSize = 1e-5f;

    explicit CapsuleCollider(MemLabelId label);
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override;
    void Reset() override;
    void ResetFromSiblings() override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(CapsuleCollider)

    void Create(const IPhysicsBody* skip) override;
    void ScaleChanged() override;
    void TransformChanged(bool force) override { ApplyTransformChange(force); }
    ColliderShapeOffset GetShapeOffset() const override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    // Radius and full height of the cylinder part (the kit's half height is half of it).
    void GetEffectiveRadiusAndHeight(float& radius, float& cylinderHeight, const Vector3f& extraScale = Vector3f(1.0f, 1.0f, 1.0f));
    // The turn from the kit's x axis onto the capsule's axis (identity for x and unknown values).
    static Quaternionf AxisRotation(int direction);

private:
    void ApplyGeometry();

    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int m_Direction = 1;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};
