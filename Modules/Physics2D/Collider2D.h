// Collider2D: the abstract base of the 2D collider components. Subclasses supply the geometry;
// the base turns it into fixtures on the right body (its own rigid body's, an ancestor's, or the
// ground body), keeps their material, filtering and placement current, and hands the outline to
// a composite collider instead when the collider is merged into one. Main thread only.
#pragma once

#include <cstdint>

#include "Modules/Physics2D/Engine/b2Math.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace physics2d
{
class b2Body;
class b2Fixture;
class b2Shape;
} // namespace physics2d

class CompositeCollider2D;
class IEffector2D;
class Rigidbody2D;
struct MessageData;

// One integer outline point (float coordinates times 10000000) and the outline paths of a
// composite contribution.
struct CompositeIntPoint
{
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const CompositeIntPoint& o) const { return x == o.x && y == o.y; }
};
using CompositePath = dynamic_array<CompositeIntPoint>;
using CompositePaths = dynamic_array<CompositePath>;

class Collider2D : public Behaviour
{
public:
    // Beyond these a subclass's geometry is refused with a log.
    static constexpr int kMaxShapesPerCollider = 65536;
    static constexpr int kMaxOutlinePointsPerContribution = 1000000;

    enum CompositeMode
    {
        kCompositeNone = 0,
        kCompositePolygons = 1, // contributes its fixture shapes as polygons
        kCompositePaths = 2,    // contributes integer outline paths
    };

    explicit Collider2D(MemLabelId label);
    ~Collider2D() override;

    const TypeRecord* GetType() const override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- what subclasses supply ----
    // Destroys the fixtures; keepComposite keeps the composite link, bodyStays says the body is
    // not going away (its mass is recomputed).
    virtual void DestroyFixtures(bool keepComposite = false, bool bodyStays = true);
    // Destroys and builds again, excluding a rigid body that is going away.
    virtual void Recreate(Rigidbody2D* excluded = nullptr);
    virtual int GetCompositeMode() const { return kCompositeNone; }
    // Temporary shapes in body space (made with NewTemporaryShape); false when there is nothing.
    virtual bool ExtractShapes(const Matrix4x4f& bodyRelative, dynamic_array<physics2d::b2Shape*>& shapes) = 0;
    // Integer outline paths for a composite; false when empty.
    virtual bool ExtractPaths(const Matrix4x4f& bodyRelative, CompositePaths& paths)
    {
        (void)bodyRelative;
        (void)paths;
        return false;
    }
    // The answer to "OnSetPolygon2D".
    virtual void SetPolygon(MessageData& data) { (void)data; }
    virtual bool IsCompositeCollider() const { return false; }

    // ---- the base's operations ----
    Rigidbody2D* GetAttachedRigidbody(bool search = true) const;
    static Rigidbody2D* FindOwningRigidbody(const GameObject* gameObject, const Rigidbody2D* excluded);
    CompositeCollider2D* GetCompositeCollider(Rigidbody2D* rigidbody) const;
    // The body the fixtures go on and the collider's matrix in its frame; owner is the rigid
    // body (null for the ground body).
    void ComputeBodyFrame(const Rigidbody2D* excluded, physics2d::b2Body*& body, Matrix4x4f& bodyRelative,
        Rigidbody2D*& owner) const;
    // Builds fixtures or a composite contribution; false when it stopped early.
    bool Create(Rigidbody2D* excluded = nullptr);
    PhysicsMaterial2DValues GetMaterialValues() const;
    void RefreshMaterial();
    void Refilter();
    void WakeContacts();
    bool OverlapPoint(const Vector2f& point) const;
    void Reattach();
    void ReattachTo(Rigidbody2D* rigidbody);
    // Re-creates when the attached rigid body's scale or the body-relative matrix moved.
    void SyncTransform();
    // The world destroyed a fixture on its own (its body went away).
    void ForgetFixture(physics2d::b2Fixture* fixture);

    // A temporary shape from the world's block allocator, freed after the fixtures are made.
    template <class ShapeType>
    static ShapeType* NewTemporaryShape();

    // Accessors.
    const dynamic_array<physics2d::b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material) { m_Material = material; }
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetDensity(float density) { m_Density = density; }
    float GetDensity() const { return m_Density; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByComposite(bool used) { m_UsedByComposite = used; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    IEffector2D* GetEffector() const { return m_Effector; }
    void SetEffector(IEffector2D* effector) { m_Effector = effector; }
    // The composite the collider contributes to, looked up by instance id: null once the
    // composite is destroyed, so a collider never reaches a freed composite.
    CompositeCollider2D* GetCompositeLink() const;
    void SetCompositeLink(CompositeCollider2D* composite);
    const Matrix4x4f& GetBodyRelativeMatrix() const { return m_BodyRelativeMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }

    // Registers the collider messages (class initialisation).
    static void InitializeClass();
    static void CleanupClass();
    // Whether an added or removed component is an effector (effector classes install it).
    using EffectorQuery = IEffector2D* (*)(Component& component);
    static EffectorQuery SetEffectorQuery(EffectorQuery query);

protected:
    // Frees temporary shapes by their type's size.
    static void FreeTemporaryShapes(dynamic_array<physics2d::b2Shape*>& shapes);
    static void* AllocateTemporaryShape(int32_t size);

    PPtr<PhysicsMaterial2D> m_Material;
    float m_Density = 1.0f;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;
    dynamic_array<physics2d::b2Fixture*> m_Fixtures;
    Matrix4x4f m_BodyRelativeMatrix;
    Vector3f m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    IEffector2D* m_Effector = nullptr;
    int32_t m_CompositeID = 0;
};

template <class ShapeType>
ShapeType* Collider2D::NewTemporaryShape()
{
    void* memory = AllocateTemporaryShape(static_cast<int32_t>(sizeof(ShapeType)));
    return memory != nullptr ? new (memory) ShapeType() : nullptr;
}

// The collider messages: a polygon handed to the subclass, and a composite collider added to or
// removed from the rigid body's game object (the argument is the composite).
extern MessageIdentifier kSetPolygon2D;
extern MessageIdentifier kCompositeColliderAdded;
extern MessageIdentifier kCompositeColliderRemoved;

// Whether a game object has a component of the collider family that is enabled and active.
bool IsActiveEnabledCollider2D(const Component* component);
