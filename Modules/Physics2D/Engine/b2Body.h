// Bodies of the 2D rigid-body engine: one rigid body (static, kinematic or dynamic) with its
// transform, motion sweep, velocities, forces, mass and sleep state, its fixtures and its
// contact and joint lists. The world's thread only.
#pragma once

#include "Modules/Physics2D/Engine/b2Fixture.h"
#include "Modules/Physics2D/Engine/b2Joint.h"

namespace physics2d
{
class b2World;
class b2Contact;
struct b2ContactEdge;

enum b2BodyType : int32
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2,
};

struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
};

/// The mass settings of a body's owning component, read whenever the body recomputes its mass.
/// A body without one keeps its computed mass and inertia.
class b2BodyMassOwner
{
public:
    virtual ~b2BodyMassOwner() {}
    /// With auto mass the computed mass is clamped and written back through SetMass.
    virtual bool GetUseAutoMass() const = 0;
    virtual float GetMass() const = 0;
    virtual void SetMass(float mass) = 0;
    /// False when the component has no custom centre; else writes it (body frame).
    virtual bool GetCustomCenterOfMass(b2Vec2* center) const = 0;
    /// False when the component has no custom inertia; else writes it.
    virtual bool GetCustomInertia(float* inertia) const = 0;
    /// Re-applies the component's constraints; may call SetFixedRotation and make or destroy
    /// joints.
    virtual void UpdateConstraints() = 0;
};

class b2Body
{
public:
    enum Flags : uint16
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
        e_createdAsleepFlag = 0x0400,
    };

    /// True when every number of the definition is finite. Logs the reason when not.
    static bool IsValidDefinition(const b2BodyDef* def);

    /// Null while the world is locked or for an invalid definition (logged).
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    /// Recomputes mass, centre and inertia from the fixtures and the owner's settings.
    /// Destroys one fixture of this body: its contacts end (reported to the listener), its
    /// proxies leave the broad phase. Refused while the world is locked; resetMass recomputes the
    /// mass data.
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);
    void ResetMassData();

    /// Refused while the world is locked or for non-finite values (logged).
    void SetTransform(const b2Vec2& position, float angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    float GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    /// Refused for non-finite values (logged); no effect on a static body.
    void SetLinearVelocity(const b2Vec2& v);
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float omega);
    float GetAngularVelocity() const { return m_angularVelocity; }
    float GetMass() const { return m_mass; }
    float GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }

    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    /// Waking a static body puts it to sleep; putting to sleep zeroes velocities and forces.
    void SetAwake(bool flag);
    void SetBullet(bool flag)
    {
        if (flag)
            m_flags |= e_bulletFlag;
        else
            m_flags &= ~e_bulletFlag;
    }
    /// Forbidding sleep wakes the body.
    void SetSleepingAllowed(bool flag)
    {
        if (flag)
            m_flags |= e_autoSleepFlag;
        else
        {
            m_flags &= ~e_autoSleepFlag;
            SetAwake(true);
        }
    }
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    int32 GetFixtureCount() const { return m_fixtureCount; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    b2BodyMassOwner* GetMassOwner() const { return m_massOwner; }
    void SetMassOwner(b2BodyMassOwner* owner) { m_massOwner = owner; }
    b2World* GetWorld() { return m_world; }

    /// False when both are static or a joint between them forbids collision.
    bool ShouldCollide(const b2Body* other) const;

    b2Body(const b2BodyDef* def, b2World* world);
    /// Moves every fixture's proxies from the sweep's start to the current transform.
    void SynchronizeFixtures();
    /// The transform of the sweep's current centre and angle.
    void SynchronizeTransform();
    /// Moves the sweep's start to alpha and the body there.
    void Advance(float alpha);

    b2BodyType m_type;
    uint16 m_flags;
    int32 m_islandIndex;
    b2Transform m_xf;
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float m_angularVelocity;
    b2Vec2 m_force;
    float m_torque;
    b2World* m_world;
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int32 m_fixtureCount;
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    float m_mass, m_invMass;
    float m_I, m_invI;
    float m_linearDamping;
    float m_angularDamping;
    float m_gravityScale;
    float m_sleepTime;
    void* m_userData;
    b2BodyMassOwner* m_massOwner;

private:
    /// Puts the body to sleep: flags, sleep time, velocities and forces cleared.
    void PutToSleep();
    void DestroyContacts();
};
} // namespace physics2d
