// The graphic fixture's calls and descriptions.
#include "Tests/Support/Managed/UIFixture/GraphicFixture.h"

#include "Tests/Support/Managed/UIFixture/UIFixture.h"

namespace UIFixture
{
// The entry is added before the base step runs, so it is there even if that step throws, and
// anything logged during the step comes after it.
void TestGraphic::ApplyGeometry()
{
    g_GraphicCalls.push_back("geometry");
    Base::ApplyGeometry();
}

// Logs first, as ApplyGeometry does, so a "modifier <label>" entry added during the base call
// follows "material".
void TestGraphic::ApplyMaterial()
{
    g_GraphicCalls.push_back("material");
    Base::ApplyMaterial();
}

// Runs the base fill first, so the extra vertices come last and the base fill's indices are not
// shifted. The extras are default-valued and no triangles are added for them here; a count of zero
// or less adds none.
void TestGraphic::OnPopulateMesh(mr::Ref<VertexHelper> builder)
{
    Base::OnPopulateMesh(builder);
    for (int32_t i = 0; i < extraVertices; ++i)
        builder->AddVertex(OndrelEngine::Vector3(), OndrelEngine::Color32(), OndrelEngine::Vector2());
}

// Hands back the very material it was given, so the probe shows its place in the chain without
// altering the result.
mr::Ref<OndrelEngine::Material> MaterialProbe::ModifyMaterial(mr::Ref<OndrelEngine::Material> baseMaterial)
{
    g_GraphicCalls.push_back("modifier " + label.ToUtf8());
    return baseMaterial;
}
// Quad i covers x from i to i + 1 and y from 0 to 1, so quads = 3 gives a row of touching squares
// from x = 0 to x = 3. Zero or a negative count adds nothing.
void QuadFillEffect::ModifyMesh(mr::Ref<VertexHelper> builder)
{
    for (int32_t i = 0; i < quads; ++i)
        builder->AppendQuad(OndrelEngine::Vector2(float(i), 0.0f), OndrelEngine::Vector2(float(i) + 1.0f, 1.0f), OndrelEngine::Color32(255, 255, 255, 255),
            OndrelEngine::Vector2(0.0f, 0.0f), OndrelEngine::Vector2(1.0f, 1.0f));
}

// Throws before using the builder, so the mesh data gathered up to then is left as it was.
void ThrowingEffect::ModifyMesh(mr::Ref<VertexHelper>)
{
    mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("The effect failed."));
}
} // namespace UIFixture

MR_DESCRIBE(UIFixture::QuadFillEffect, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "QuadFillEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_FIELD(c, quads, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::ThrowingEffect, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ThrowingEffect");
    c.Implements<OndrelEngine::UI::IMeshModifier>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, ModifyMesh, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::TestGraphic, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "TestGraphic");
    MR_FIELD(c, extraVertices, mr::Public);
    MR_CTOR(c, ctor);
    // The description states protected access for these three methods, although the C++ class
    // declares them public.
    MR_METHOD(c, OnPopulateMesh, mr::Protected).Virtual();
    MR_METHOD(c, ApplyGeometry, mr::Protected).Virtual();
    MR_METHOD(c, ApplyMaterial, mr::Protected).Virtual();
}

MR_DESCRIBE(UIFixture::MaterialProbe, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "MaterialProbe");
    c.Implements<OndrelEngine::UI::MaterialModifier>();
    MR_FIELD(c, label, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ModifyMaterial, mr::Public).Virtual();
}

MR_DESCRIBE(UIFixture::FixedFilter, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "FixedFilter");
    // The filter ignores both the point and the camera it is asked about and answers with the
    // accepts field, so a test can change the answer between calls.
    c.Implements<OndrelEngine::RaycastLocationFilter>();
    MR_FIELD(c, accepts, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsLocationValid, mr::Public).Virtual();
}
