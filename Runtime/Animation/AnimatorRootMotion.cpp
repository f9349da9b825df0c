// The animator's root motion: inside the state-machine job the blended motion record becomes
// world-space deltas and velocities; on the main thread scripts ("OnAnimatorMove") or built-in
// receivers ("OnAnimatorMoveBuiltin") take the motion, or the animator moves its own transform
// when it applies root motion. Without root motion the animated values of the animator's own
// transform are written to it directly.
#include <cmath>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Quorrel/AvatarSteps.h"
#include "Runtime/Animation/Quorrel/RootMotion.h"
#include "Runtime/BaseClasses/BuiltinMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/Transform.h"

namespace AnimatorRootMotionDetail
{
// Uses the conjugate as the inverse, which holds only for a unit quaternion; a q of length 2 would
// also scale the vector by 4.
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// A near-zero quaternion has no usable direction and becomes the identity, as does one with NaN,
// since the comparison is then false. (0,0,0,2) has squared length 4 and becomes (0,0,0,1).
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float lengthSquared = Dot(q, q);
    return lengthSquared > 1e-30f ? q * (1.0f / std::sqrt(lengthSquared)) : Quaternionf(0, 0, 0, 1);
}

Vector3f Times(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
} // namespace AnimatorRootMotionDetail

// The results are reset first, so an early return means no motion and a target pose equal to the
// current world pose. ApplyRootMotion later consumes what is left in these members.
void Animator::ComputeRootMotion(float deltaTime)
{
    using namespace AnimatorRootMotionDetail;
    m_DeltaPosition = Vector3f(0, 0, 0);
    m_DeltaRotation = Quaternionf(0, 0, 0, 1);
    m_Velocity = Vector3f(0, 0, 0);
    m_AngularVelocity = Vector3f(0, 0, 0);
    AvatarBindings& a = m_AvatarBindings;
    a.newPosition = a.worldPosition;
    a.newRotation = a.worldRotation;
    const quorrel::RootMotionRecord* record = a.output != nullptr ? a.output->motion : nullptr;
    if (record == nullptr || !m_EvaluationConstant.rootMotion)
        return;
    // Velocities over the step; blended linearly the record holds the step's deltas instead.
    Vector3f velocity(record->linearVelocity.x, record->linearVelocity.y, record->linearVelocity.z);
    Vector3f angular(record->angularVelocity.x, record->angularVelocity.y, record->angularVelocity.z);
    // A zero step must be caught before the division below; it yields zero velocities and deltas.
    if (deltaTime == 0.0f)
    {
        velocity = angular = Vector3f(0, 0, 0);
    }
    else if (m_LinearVelocityBlending)
    {
        // Brings both blending modes to velocities. A recorded delta of 0.1 over 0.02 seconds
        // becomes 5 per second, and multiplying by deltaTime below gives 0.1 again.
        velocity = velocity / deltaTime;
        angular = angular / deltaTime;
    }
    // The step's delta from the velocities.
    const Vector3f deltaTranslation = velocity * deltaTime;
    const Vector3f turn = angular * deltaTime;
    const float angle = Magnitude(turn);
    Quaternionf deltaTurn(0, 0, 0, 1);
    // Turns the rotation vector into a quaternion by its half angle; a zero angle would divide by
    // zero and keeps the identity. For turn (0, 1.5708, 0), s is about 0.4502, so y and w both
    // come to about 0.7071.
    if (angle > 0.0f)
    {
        const float s = std::sin(angle * 0.5f) / angle;
        deltaTurn = Quaternionf(turn.x * s, turn.y * s, turn.z * s, std::cos(angle * 0.5f));
    }
    const quorrel::AvatarConstant* constant = a.constant;
    // The human scale applies to translation and linear velocity only; angles do not depend on
    // size.
    const float scale = constant != nullptr && constant->IsHuman() ? constant->m_Human->m_Scale : 1.0f;
    const Quaternionf& R = a.worldRotation;
    const Vector3f& S = a.worldScale;
    // Scale is applied along the local axes before rotating into world space; the other order
    // would stretch along world axes.
    m_DeltaPosition = Rotate(R, Times(deltaTranslation * scale, S));
    m_DeltaRotation = NormalizedOrIdentity(deltaTurn);
    m_Velocity = Rotate(R, Times(velocity * scale, S));
    m_AngularVelocity = Rotate(R, angular);
    a.newPosition = a.worldPosition + m_DeltaPosition;
    // The delta is multiplied on the right, so it turns about the animator's local axes, unlike
    // m_AngularVelocity, which is in world space. Normalizing keeps rounding errors from building
    // up.
    a.newRotation = NormalizedOrIdentity(a.worldRotation * m_DeltaRotation);
}

// A negative index means that the clip values do not drive that property, which then keeps its
// current value. With scaleOnly, position and rotation are left out even when bound.
void Animator::WriteRootBindings(uint64_t extraSystems, bool scaleOnly)
{
    const ControllerBindings& c = m_ControllerBindings;
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (own == nullptr || m_AvatarBindings.output == nullptr)
        return;
    const quorrel::ValueArray& values = *m_AvatarBindings.output->values;
    if (!scaleOnly && c.rootPosition >= 0)
    {
        const quorrel::float3& v = values.m_PositionValues[c.rootPosition];
        own->SetLocalPositionInternal(Vector3f(v.x, v.y, v.z), extraSystems);
    }
    if (!scaleOnly && c.rootRotation >= 0)
    {
        const quorrel::float4& q = values.m_QuaternionValues[c.rootRotation];
        own->SetLocalRotationInternal(Quaternionf(q.x, q.y, q.z, q.w), extraSystems);
    }
    if (c.rootScale >= 0)
    {
        const quorrel::float3& v = values.m_ScaleValues[c.rootScale];
        own->SetLocalScaleInternal(Vector3f(v.x, v.y, v.z), extraSystems);
    }
    // Queued once after all the setters, so the transform's changes go out together.
    own->QueueChanges();
}

void Animator::ApplyRootMotion()
{
    using namespace AnimatorRootMotionDetail;
    GameObject* gameObject = GetGameObject();
    Transform* own = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (own == nullptr || !IsBound())
        return;
    // A message may destroy this animator. While no object has left the instance-id map since
    // the step began, it has not, and its id need not be looked up after each message.
    struct MoveScope
    {
        Animator* animator;
        int32_t id;
        const InstanceIDMap* map;
        uint32_t erasures;
        MoveScope(Animator* a) : animator(a), id(a->GetInstanceID()), map(GetInstanceIDMap()), erasures(map != nullptr ? map->GetErasureCount() : 0)
        {
            animator->m_Flags |= kFlagSendingMove;
        }
        ~MoveScope()
        {
            // The destructor runs on each return path, including those taken because the animator
            // is gone, so the flag may be touched only after this check.
            if (Exists())
                animator->m_Flags &= ~kFlagSendingMove;
        }
        bool Exists() const
        {
            // With no erasure the animator must still exist. Otherwise the id is looked up and
            // compared by address, without dereferencing the possibly dangling pointer.
            if (map != nullptr && map == GetInstanceIDMap() && map->GetErasureCount() == erasures)
                return true;
            return Object::IDToPointer(id) == animator;
        }
    } scope(this);
    // Needed after each message, since a receiver may also unbind the animator, and the code below
    // reads the bound output.
    const auto alive = [&]() { return scope.Exists() && IsBound(); };
    bool scriptMoved = false;
    if (gameObject->WillHandleMessage(kAnimatorMove))
    {
        MessageData data;
        gameObject->SendMessageAny(kAnimatorMove, data);
        // Having a receiver is enough: the built-in movement is skipped even if the script moved
        // nothing.
        scriptMoved = true;
    }
    if (!alive())
        return;
    bool behavioursMoved = false;
    {
        // Adds to the restrictions already in force rather than replacing them.
        ScriptCallRestrictionsScope restrictions(GetDisallowedOperations() | kDisallowImmediateDestruction);
        behavioursMoved = SendStateMessages(8);
    }
    if (!alive())
        return;
    if (!scriptMoved && !behavioursMoved && m_ApplyRootMotion)
    {
        AnimatorRootMotionData move;
        // The receiver gets the position as a delta but the rotation as the absolute target. The
        // record lives on the stack, so its pointer is valid only during the message.
        move.deltaPosition = m_DeltaPosition;
        move.rotation = NormalizedOrIdentity(m_AvatarBindings.newRotation);
        const quorrel::RootMotionRecord* record = m_AvatarBindings.output->motion;
        move.gravityWeight = record != nullptr ? record->gravityWeight : 0.0f;
        MessageData data;
        data.type = &MessageParameterType::RootMotionData;
        data.pointerValue = &move;
        gameObject->SendMessageAny(kAnimatorMoveBuiltin, data);
        if (!alive())
            return;
        // With no motion the transform is not written; otherwise a standing animator would put it
        // back to the pose of the step if something else had moved it since.
        const bool still = m_Velocity == Vector3f(0, 0, 0) && m_AngularVelocity == Vector3f(0, 0, 0);
        if (!move.handled && !still)
        {
            Vector3f position;
            Quaternionf rotation;
            own->GetPositionAndRotation(position, rotation);
            const Vector3f newPosition = m_AvatarBindings.newPosition;
            const Quaternionf newRotation = NormalizedOrIdentity(m_AvatarBindings.newRotation);
            // Avoids a write and a queued change when the transform is already at the target.
            if (!(position == newPosition) || !(rotation == newRotation))
            {
                own->SetPositionAndRotation(newPosition, newRotation);
                own->QueueChanges();
            }
        }
    }
    // Runs whether or not a message took the motion. When root motion is applied, only the scale
    // is written, because the animated local position and rotation would overwrite the movement
    // made above.
    if (m_ControllerBindings.valid)
    {
        const ControllerBindings& c = m_ControllerBindings;
        if (m_ApplyRootMotion)
            WriteRootBindings(0, true);
        else if (c.rootPosition >= 0 || c.rootRotation >= 0 || c.rootScale >= 0)
            WriteRootBindings(0, false);
    }
}
