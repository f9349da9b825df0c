// Script classes of "UIFixture.dll" for the graphic tests: a graphic with the base fill that
// records its apply steps (and can append many vertices), a material modifier that records the chain, and a raycast location
// filter with a fixed answer.
#pragma once

#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Graphics/BaseMeshEffect.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"

namespace UIFixture
{
using namespace OndrelEngine::UI;

// "geometry", "material" and "modifier <label>" in call order.
inline std::vector<std::string> g_GraphicCalls;

class TestGraphic : public UiGraphic
{
    MR_CLASS(TestGraphic, UiGraphic)
public:
    int32_t extraVertices; // appended after the base fill (a mesh over the vertex limit)
    void ctor() { Base::ctor(); }
    void ApplyGeometry() override;
    void ApplyMaterial() override;
    void OnPopulateMesh(mr::Ref<VertexHelper> builder) override;
};

class MaterialProbe : public UiComponent, public MaterialModifier
{
    MR_CLASS(MaterialProbe, UiComponent)
public:
    mr::String label;
    void ctor() { Base::ctor(); }
    mr::Ref<OndrelEngine::Material> ModifyMaterial(mr::Ref<OndrelEngine::Material> baseMaterial) override;
};

class FixedFilter : public UiComponent, public OndrelEngine::RaycastLocationFilter
{
    MR_CLASS(FixedFilter, UiComponent)
public:
    bool accepts;
    void ctor() { Base::ctor(); }
    bool IsLocationValid(OndrelEngine::Vector2, mr::Ref<OndrelEngine::Camera>) override { return accepts; }
};
// A mesh effect that appends `quads` quads of 1 x 1 (a mesh as large as a long text's).
class QuadFillEffect : public BaseMeshEffect
{
    MR_CLASS(QuadFillEffect, BaseMeshEffect)
public:
    int32_t quads;
    void ctor() { Base::ctor(); }
    void ModifyMesh(mr::Ref<VertexHelper> builder) override;
};

// A mesh effect whose ModifyMesh throws an invalid-operation error.
class ThrowingEffect : public BaseMeshEffect
{
    MR_CLASS(ThrowingEffect, BaseMeshEffect)
public:
    void ctor() { Base::ctor(); }
    void ModifyMesh(mr::Ref<VertexHelper> builder) override;
};
} // namespace UIFixture
