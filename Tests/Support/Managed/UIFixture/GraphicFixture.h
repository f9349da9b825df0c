// Script classes of "UIFixture.dll" for the graphic tests: a graphic with the base fill that
// records its apply steps (and can append many vertices), a material modifier that records the chain, and a raycast location
// filter with a fixed answer.
#pragma once

#include <string>
#include <vector>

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
} // namespace UIFixture
