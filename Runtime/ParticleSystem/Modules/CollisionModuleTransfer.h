// The stored form of the collision module in every transfer kind, with the conversions of older
// stored data. Included by the particle system's transfer (and by tests that transfer the module
// on its own).
#pragma once

#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"
#include "Runtime/Transform/Transform.h"

// Runs every setting through the one transfer object in a fixed order, so the same body serves
// each transfer kind. Values with a limited range are clamped as soon as they have passed, and
// this happens whatever the transfer's direction. Plane references and the layer mask travel
// through temporaries of their stored types and are copied back. Conversions by version come last,
// because they overwrite members set by the transfers before them.
template<class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    constexpr bool kCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    transfer.SetVersion(kVersion);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    // Later code can rely on one of the two enum values: a stored 5 becomes 1, a stored -1 becomes
    // 0.
    type = ClampParticleInt(type, 0, 1);
    transfer.Transfer(collisionMode, "collisionMode");
    collisionMode = ClampParticleInt(collisionMode, 0, 1);
    TransferFloatNonNegative(transfer, colliderForce, "colliderForce");
    transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    // The names are part of the stored form. Raising kMaxPlanes without adding names would leave
    // null entries here.
    static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int i = 0; i < kMaxPlanes; ++i)
    {
        // The temporary starts from the current reference, so a write stores it and a read
        // replaces it through the copy back below.
        PPtr<Transform> plane(planes[i]);
        transfer.Transfer(plane, kPlaneNames[i]);
        planes[i] = plane.GetInstanceID();
    }
    transfer.Transfer(m_Dampen, "m_Dampen");
    ValidateMinMaxCurveUnit(m_Dampen);
    transfer.Transfer(m_Bounce, "m_Bounce");
    ValidateMinMaxCurveZeroToTwo(m_Bounce);
    transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
    ValidateMinMaxCurveUnit(m_EnergyLossOnCollision);
    TransferFloatNonNegative(transfer, minKillSpeed, "minKillSpeed");
    TransferFloatNonNegative(transfer, maxKillSpeed, "maxKillSpeed");
    TransferFloatMinimum(transfer, radiusScale, "radiusScale");
    {
        BitField mask;
        mask.m_Bits = collidesWith;
        transfer.Transfer(mask, "collidesWith");
        collidesWith = mask.m_Bits;
    }
    TransferIntNonNegative(transfer, maxCollisionShapes, "maxCollisionShapes");
    TransferIntZeroToTwo(transfer, quality, "quality");
    TransferFloatMinimum(transfer, voxelSize, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    // Other transfer kinds discard this block at compile time. Data of version 1 meets both
    // conditions below and gets both conversions.
    if constexpr (kCheckedRead)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The response factors were plain numbers.
            MinMaxCurve* const curves[3] = {&m_Dampen, &m_Bounce, &m_EnergyLossOnCollision};
            const char* const names[3] = {"dampen", "bounce", "energyLossOnCollision"};
            for (int i = 0; i < 3; ++i)
            {
                // Starting from the current scalar keeps that value if the transfer leaves the
                // variable untouched.
                float value = curves[i]->scalar;
                transfer.Transfer(value, names[i]);
                curves[i]->scalar = value;
                // Index 1 is bounce, with the wider range: an old 1.5 stays 1.5 there but becomes
                // 1 for the other two.
                if (i == 1)
                    ValidateMinMaxCurveZeroToTwo(*curves[i]);
                else
                    ValidateMinMaxCurveUnit(*curves[i]);
            }
        }
        // World collisions in 3D measured the radius differently.
        if (transfer.IsVersionSmallerOrEqual(2) && type == kCollisionTypeWorld && collisionMode == kCollisionMode3D)
            radiusScale = 0.01f;
    }
}
