// The material natives behind the managed Material: the pass index checked against the pass
// count before a pass is applied, keyword text registered as given, any property id.
#include <gtest/gtest.h>

#include <string>

#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

TEST(MaterialBindings, SetPassChecksThePassIndexAndKeywordsTakeAnyText)
{
    ScriptHarness::Harness harness;
    // No shader and no error shader here: a material without passes.
    mr::Ref<OndrelEngine::Material> material = mr::New<OndrelEngine::Material>(mr::Ref<OndrelEngine::Shader>());
    Material* native = static_cast<Material*>(Scripting::GetNativePtrFromWrapper(material.ObjectStart()));
    ASSERT_NE(native, nullptr);
    native->SetName("M");
    EXPECT_EQ(material->get_passCount(), 0);
    for (int32_t pass : {0, -1, 7})
    {
        EXPECT_FALSE(material->SetPass(pass)) << pass;
        EXPECT_EQ(harness.Log().Count("Trying to access pass " + std::to_string(pass) + ", but material 'M' subshader (0) has only 0 valid passes."), 1u);
    }
    material->EnableKeyword(mr::String::FromUtf8("any  text"));
    EXPECT_EQ(native->GetShaderKeywords(), "any  text") << "registered as given";
    material->set_renderQueue(-5);
    EXPECT_EQ(material->get_renderQueue(), 2000);
    EXPECT_EQ(material->GetFloat(12345), 0.0f) << "any property id";
    DestroyObjectHighLevel(native, true);
}
