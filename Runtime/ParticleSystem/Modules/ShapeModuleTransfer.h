// The stored form of the shape module in every transfer kind, with the conversions of older
// stored data. Included by the particle system's transfer (and by tests that transfer the module
// on its own).
#pragma once

#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TypeTreeCheckedReadTransfer.h"

// One field sequence serves reading and writing alike, so the order and names here are the stored
// layout of both radius and arc. ApplyRules runs last because it clamps the fields just
// transferred and rebuilds the speed curve's polynomial form; "value" is left unclamped here,
// since its range differs between radius and arc.
template<class TransferFunction>
void MultiModeParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(mode, "mode");
    transfer.Transfer(spread, "spread");
    transfer.Transfer(speed, "speed");
    ApplyRules();
}

// Transfers the current layout first, then applies the rules, then upgrades older data in place.
// The version tests are cumulative: version 2 data passes through all three conversion blocks,
// version 4 data only through the first.
template<class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    // Version queries and conversions are compiled only for the checked read; every other transfer
    // kind handles just the current layout.
    constexpr bool kCheckedRead = std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>;
    transfer.SetVersion(5);
    TransferEnabled(transfer);
    transfer.Transfer(type, "type");
    transfer.Transfer(angle, "angle");
    transfer.Transfer(length, "length");
    transfer.Transfer(boxThickness, "boxThickness");
    transfer.Transfer(radiusThickness, "radiusThickness");
    transfer.Transfer(donutRadius, "donutRadius");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(placementMode, "placementMode");
    transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    {
        // The module keeps plain instance ids, so each reference passes through a temporary PPtr
        // and its id is copied back. Only the id changes here; finding the mesh is left to
        // AfterLoad.
        PPtr<Mesh> mesh(m_Mesh);
        transfer.Transfer(mesh, "m_Mesh");
        m_Mesh = mesh.GetInstanceID();
        PPtr<MeshRenderer> meshRenderer(m_MeshRenderer);
        transfer.Transfer(meshRenderer, "m_MeshRenderer");
        m_MeshRenderer = meshRenderer.GetInstanceID();
        PPtr<SkinnedMeshRenderer> skinnedMeshRenderer(m_SkinnedMeshRenderer);
        transfer.Transfer(skinnedMeshRenderer, "m_SkinnedMeshRenderer");
        m_SkinnedMeshRenderer = skinnedMeshRenderer.GetInstanceID();
    }
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    // Pads after the single-byte bools so that the floats that follow start aligned.
    transfer.Align();
    transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
    transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
    transfer.Transfer(randomPositionAmount, "randomPositionAmount");
    // Up to version 3, "radius" and "arc" were plain floats under the same names, so reading them
    // as records is skipped and they are read as floats further down.
    bool plainRadiusAndArc = false;
    if constexpr (kCheckedRead)
        plainRadiusAndArc = transfer.IsVersionSmallerOrEqual(3);
    if (!plainRadiusAndArc)
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
    // Runs before the conversions, which is why each of them clamps the values it reads itself.
    ApplyRules();
    if constexpr (kCheckedRead)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // The scale of mesh and box shapes was stored with the shape.
            if (IsMeshShapeType(type))
            {
                // One stored number becomes a uniform scale: 2.5 gives (2.5, 2.5, 2.5), replacing
                // the m_Scale transferred above.
                float meshScale = 1.0f;
                transfer.Transfer(meshScale, "m_MeshScale");
                meshScale = ClampParticleValue(meshScale, 0.0f, kShapeDistanceBound);
                m_Scale = Vector3f(meshScale, meshScale, meshScale);
            }
            else if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
            {
                float box[3] = {1.0f, 1.0f, 1.0f};
                transfer.Transfer(box[0], "boxX");
                transfer.Transfer(box[1], "boxY");
                transfer.Transfer(box[2], "boxZ");
                m_Scale = Vector3f(ClampParticleValue(box[0], 0.0f, kShapeDistanceBound), ClampParticleValue(box[1], 0.0f, kShapeDistanceBound),
                    ClampParticleValue(box[2], 0.0f, kShapeDistanceBound));
            }
            // The surface-only types became thickness 0 of their filled forms.
            if (IsLegacyShapeType(type))
            {
                // The thickness has to be cleared along with the type change, or an old surface
                // shape would emit from its volume. For example, type 7 becomes type 4 with
                // radiusThickness 0.
                type = type == kShapeLegacySphereSurface ? kShapeSphere
                    : type == kShapeLegacyHemisphereSurface ? kShapeHemisphere
                    : type == kShapeLegacyConeRim ? kShapeCone
                    : type == kShapeLegacyConeVolumeSurface ? kShapeConeVolume
                    : kShapeCircle;
                radiusThickness = 0.0f;
            }
        }
        if (plainRadiusAndArc)
        {
            float plainRadius = 1.0f;
            float plainArc = 360.0f;
            transfer.Transfer(plainRadius, "radius");
            transfer.Transfer(plainArc, "arc");
            // Reset supplies what a plain float never had: random mode, spread 0 and a constant
            // speed of 1. It also sets the value, so the stored number must be assigned
            // afterwards. A stored radius of 0 ends as 0.01 and an arc of 400 as 360.
            radius.Reset(1.0f);
            arc.Reset(360.0f);
            radius.value = ClampParticleValue(plainRadius, 0.01f, kShapeDistanceBound);
            arc.value = ClampParticleValue(plainArc, 0.0f, 360.0f);
        }
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            // The old switch maps to the two ends of the amount: true gives 1, false gives 0.
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
}
