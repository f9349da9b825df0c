// The shape module: where new particles start and which way they leave (cone, sphere, box, mesh
// and so on). Record and defaults; its behaviour comes with the modules.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// A radius or arc of the shape: its value and how emission walks it.
struct ParticleShapeParameter
{
    explicit ParticleShapeParameter(MemLabelId label) : speed(label) {}

    bool Reset(float defaultValue)
    {
        value = defaultValue;
        mode = 0;
        spread = 0.0f;
        return speed.Reset(kMinMaxCurveConstant, 1.0f);
    }

    float value = 0.0f;
    int32_t mode = 0;
    float spread = 0.0f;
    MinMaxCurve speed;
};

class ShapeModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ShapeModule"; }
    static constexpr int32_t kShapeMeshRenderer = 13;
    static constexpr int32_t kShapeSkinnedMeshRenderer = 14;

    explicit ShapeModule(MemLabelId label)
        : radius(label), arc(label), meshTriangleAreas(label), meshTriangleIndices(label), meshVertexData(label)
    {
    }

    bool Reset()
    {
        enabled = true;
        type = 4;
        angle = 25.0f;
        length = 5.0f;
        radiusThickness = 1.0f;
        donutRadius = 0.2f;
        boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
        bool ok = radius.Reset(1.0f);
        ok &= arc.Reset(360.0f);
        m_Mesh = m_MeshRenderer = m_SkinnedMeshRenderer = 0;
        randomDirectionAmount = sphericalDirectionAmount = randomPositionAmount = 0.0f;
        alignToDirection = false;
        m_UseMeshColors = true;
        return ok;
    }

    int32_t type = 4;
    float angle = 25.0f;
    float length = 5.0f;
    float radiusThickness = 1.0f;
    float donutRadius = 0.2f;
    Vector3f boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    ParticleShapeParameter radius;
    ParticleShapeParameter arc;
    ParticleObjectReference m_Mesh = 0;
    ParticleObjectReference m_MeshRenderer = 0;
    ParticleObjectReference m_SkinnedMeshRenderer = 0;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    bool alignToDirection = false;
    bool m_UseMeshColors = true;
    // Mesh sampling data, built from the referenced mesh when emission needs it.
    dynamic_array<float> meshTriangleAreas;
    dynamic_array<uint32_t> meshTriangleIndices;
    dynamic_array<float> meshVertexData;
};
