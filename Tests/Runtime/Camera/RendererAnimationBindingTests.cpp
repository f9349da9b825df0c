/*
 * Checks how animation curves reach a renderer's material slots, its material properties and its
 * shadow flag. A fake animation module collects the bindings that the Renderer class registers at
 * start-up, and the tests fetch them from there by custom type. A path then goes through two
 * steps: ResolveAttribute turns the text into a 32-bit attribute, and BindTarget ties that
 * attribute to one renderer. Reads and writes afterwards need just the resulting BoundProperty.
 * The tests cover refused paths, limits that apply at read or write time, and where a written
 * value ends up.
 */
#include "Runtime/Camera/RendererAnimationBinding.h"

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"
#include "Tests/Support/FakeAnimation.h"

namespace
{
using RendererTest::RendererFixture;
using RendererTest::TestRenderer;

class RendererAnimationBindingTest : public RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The registry may already exist, so m_MadeNames records whether TearDown has to remove
        // it.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        // The bindings register only with an animation module: class start-up again, with one.
        Renderer::CleanupClass();
        m_Animation = std::make_unique<FakeAnimation>();
        // The module has to exist before this call, since start-up is when the bindings register
        // with it.
        Renderer::InitializeClass();
    }
    void TearDown() override
    {
        // Materials go first, while the class data and the property names they were made with
        // still exist.
        for (Material* material : m_Materials)
            DeleteObjectInternal(material);
        RendererFixture::TearDown();
        // The module outlives the base teardown, because the Renderer class was started with it.
        // The property names go last.
        m_Animation.reset();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // Both the type and the custom type must match. The result is null when nothing is registered
    // under that pair, which the first test checks for the three types used here.
    IAnimationBinding* BindingOf(int customType) const
    {
        for (const FakeAnimation::Registration& r : m_Animation->registrations)
            if (r.type == &ClassType::Renderer && r.customType == customType)
                return r.binding;
        return nullptr;
    }
    Material* MakeMaterial()
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Materials.push_back(material);
        return material;
    }
    // Resolves and binds the attribute on the renderer; false when either step refuses it.
    static bool Bind(IAnimationBinding& binding, Renderer& renderer, const char* attribute, bool reference, BoundProperty& bound)
    {
        GenericBinding generic;
        generic.isObjectReference = reference ? 1 : 0;
        if (!binding.ResolveAttribute(attribute, reference, generic))
            return false;
        // Reads and writes later receive only the BoundProperty, so the binding and the renderer
        // are filled in here; BindTarget gets the same record to complete.
        bound.binding = &binding;
        bound.targetObject = &renderer;
        return binding.BindTarget(&renderer, generic, bound) != nullptr;
    }

    std::unique_ptr<FakeAnimation> m_Animation;
    std::vector<Material*> m_Materials;
    bool m_MadeNames = false;
};

TEST_F(RendererAnimationBindingTest, RegistersThreeBindingsForTheRendererType)
{
    EXPECT_NE(BindingOf(kRendererMaterialReferenceBindingType), nullptr);
    EXPECT_NE(BindingOf(kRendererMaterialPropertyBindingType), nullptr);
    EXPECT_NE(BindingOf(kRendererReceiveShadowsBindingType), nullptr);
}

TEST_F(RendererAnimationBindingTest, MaterialReferencePaths)
{
    IAnimationBinding& binding = *BindingOf(kRendererMaterialReferenceBindingType);
    struct Case
    {
        const char* path;
        bool reference;
        bool accepted;
        uint32_t index;
    };
    // The index must fit in int32: 2147483647 passes and 2147483648 does not. Cut to 32 bits,
    // 99999999999 would become 1215752191, a number that looks like a valid slot, so it has to be
    // refused while parsing.
    const Case cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},
        {"m_Materials.Array.data[0]", true, true, 0},
        {"m_Materials.Array.data[2147483647]", true, true, 2147483647u},
        {"m_Materials.Array.data[2]", false, false, 0},           // a float curve
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[2", true, false, 0},             // no closing bracket
        {"m_Materials.Array.data[]", true, false, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0},  // past int32: refused, not wrapped
        {"m_Materials.Array.data[2147483648]", true, false, 0},
        {"m_Materials.Array.size", true, false, 0},
        {"material._Color", true, false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        generic.isObjectReference = c.reference ? 1 : 0;
        EXPECT_EQ(binding.ResolveAttribute(c.path, c.reference, generic), c.accepted) << c.path;
        // The index column means something for accepted paths only; refused rows just carry 0.
        if (c.accepted)
        {
            EXPECT_EQ(generic.attribute, c.index) << c.path;
        }
    }
}

TEST_F(RendererAnimationBindingTest, MaterialReferencesReadAndWriteOnlyInsideTheList)
{
    IAnimationBinding& binding = *BindingOf(kRendererMaterialReferenceBindingType);
    TestRenderer* renderer = MakeRendererObject("r");
    renderer->SetMaterialCount(3);
    renderer->SetMaterial(111, 2);
    BoundProperty atTwo, atThree;
    ASSERT_TRUE(Bind(binding, *renderer, "m_Materials.Array.data[2]", true, atTwo));
    // Slot 3 is one past the end of a list of three, yet it resolves and binds. The range is
    // checked at each read and write, against the list as it is then.
    ASSERT_TRUE(Bind(binding, *renderer, "m_Materials.Array.data[3]", true, atThree));
    EXPECT_EQ(binding.ReadReference(atTwo), 111);
    binding.WriteReference(atTwo, 222);
    EXPECT_EQ(renderer->GetMaterial(2), 222);
    // At the count: nothing changes and the list keeps its size.
    EXPECT_EQ(binding.ReadReference(atThree), 0);
    binding.WriteReference(atThree, 333);
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
    // The reference binding answers a float read with 0 and not with the id.
    EXPECT_EQ(binding.ReadFloat(atTwo), 0.0f);
}

TEST_F(RendererAnimationBindingTest, MaterialPropertyPaths)
{
    IAnimationBinding& binding = *BindingOf(kRendererMaterialPropertyBindingType);
    using B = RendererMaterialAnimationBinding;
    struct Case
    {
        const char* path;
        bool accepted;
        uint32_t kind, component;
        const char* name;
    };
    // The suffix decides the kind: r and a give colour components 0 and 3, y and w give vector
    // components 1 and 3, and no suffix gives a plain float. Exactly one known letter is allowed,
    // so "rg", "q" and a bare dot are refused.
    const Case cases[] = {
        {"material._Color.a", true, B::kColorComponent, 3, "_Color"},
        {"material._Color.r", true, B::kColorComponent, 0, "_Color"},
        {"material._Offset.y", true, B::kVectorComponent, 1, "_Offset"},
        {"material._Offset.w", true, B::kVectorComponent, 3, "_Offset"},
        {"material._Glossiness", true, B::kFloat, 0, "_Glossiness"},
        {"material._Color.rg", false, 0, 0, nullptr},
        {"material._Color.q", false, 0, 0, nullptr},
        {"material._Color.", false, 0, 0, nullptr},
        {"material.", false, 0, 0, nullptr},
        {"material..a", false, 0, 0, nullptr}, // an empty property name
        {"materials._Color", false, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        EXPECT_EQ(binding.ResolveAttribute(c.path, false, generic), c.accepted) << c.path;
        if (!c.accepted)
            continue;
        // Kind, component and name hash share one 32-bit attribute, so each part is unpacked and
        // checked by itself.
        EXPECT_EQ(B::KindOf(generic.attribute), c.kind) << c.path;
        EXPECT_EQ(B::Component(generic.attribute), c.component) << c.path;
        EXPECT_EQ(B::NameBits(generic.attribute), ComputePropertyNameHash(c.name)) << c.path;
    }
    GenericBinding generic;
    EXPECT_FALSE(binding.ResolveAttribute("material._Color.a", true, generic)) << "a reference curve";
}

TEST_F(RendererAnimationBindingTest, AnimatedPropertiesLiveInTheRenderersSheetNotTheMaterial)
{
    IAnimationBinding& binding = *BindingOf(kRendererMaterialPropertyBindingType);
    FastPropertyName color, gloss;
    color.Init("_Color");
    gloss.Init("_Glossiness");
    Material* material = MakeMaterial();
    material->SetColor(color, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetFloat(gloss, 0.25f);
    TestRenderer* renderer = MakeRendererObject("r");
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);

    BoundProperty alpha, green, glossiness;
    ASSERT_TRUE(Bind(binding, *renderer, "material._Color.a", false, alpha));
    ASSERT_TRUE(Bind(binding, *renderer, "material._Color.g", false, green));
    ASSERT_TRUE(Bind(binding, *renderer, "material._Glossiness", false, glossiness));
    // Resolving stores the hash of the name, but after binding the same bits hold the index of the
    // registered name.
    EXPECT_EQ(RendererMaterialAnimationBinding::NameBits(static_cast<uint32_t>(alpha.targetWord)), static_cast<uint32_t>(color.index));
    // Read through from the material while the renderer has no sheet of its own.
    EXPECT_EQ(renderer->GetCustomPropertiesPeek(), nullptr);
    EXPECT_FLOAT_EQ(binding.ReadFloat(alpha), 0.4f);
    EXPECT_FLOAT_EQ(binding.ReadFloat(glossiness), 0.25f);

    // The first write gives the renderer its own sheet. Writing alpha alone must bring in the
    // whole colour, giving 0.1, 0.2, 0.3 and 0.9; otherwise green would no longer read 0.2.
    binding.WriteFloat(alpha, 0.9f);
    binding.WriteFloat(glossiness, 0.75f);
    ASSERT_NE(renderer->GetCustomPropertiesPeek(), nullptr);
    EXPECT_FLOAT_EQ(binding.ReadFloat(alpha), 0.9f);
    EXPECT_FLOAT_EQ(binding.ReadFloat(glossiness), 0.75f);
    // The other components came from the material's colour; the material itself is untouched.
    EXPECT_FLOAT_EQ(binding.ReadFloat(green), 0.2f);
    EXPECT_FLOAT_EQ(material->GetColor(color).a, 0.4f);
    EXPECT_FLOAT_EQ(material->GetFloat(gloss), 0.25f);
    const ShaderPropertySheet& sheet = *renderer->GetCustomPropertiesPeek();
    const int index = sheet.FindVectorPropertyIndex(color);
    ASSERT_GE(index, 0);
    // Alpha is component 3, which is w of the stored vector.
    EXPECT_FLOAT_EQ(sheet.GetVector(index).w, 0.9f);
}

TEST_F(RendererAnimationBindingTest, ReceiveShadowsIsAFloatWithADeadBand)
{
    IAnimationBinding& binding = *BindingOf(kRendererReceiveShadowsBindingType);
    TestRenderer* renderer = MakeRendererObject("r");
    BoundProperty bound;
    ASSERT_TRUE(Bind(binding, *renderer, "m_ReceiveShadows", false, bound));
    // The size of the value counts and not its sign: 0.5 and -0.5 switch shadows on, while 0.0005
    // and -0.0005 count as zero. The second to fourth rows each have to flip the state left by the
    // row before.
    const struct
    {
        float value;
        bool receives;
    } cases[] = {{0.5f, true}, {0.0005f, false}, {-0.5f, true}, {-0.0005f, false}, {0.0f, false}, {1.0f, true}};
    for (const auto& c : cases)
    {
        binding.WriteFloat(bound, c.value);
        EXPECT_EQ(renderer->GetReceiveShadows(), c.receives) << c.value;
        // Reading gives the flag as 1 or 0 and not the number written, so 0.5 comes back as 1.
        EXPECT_EQ(binding.ReadFloat(bound), c.receives ? 1.0f : 0.0f) << c.value;
    }
}
} // namespace
