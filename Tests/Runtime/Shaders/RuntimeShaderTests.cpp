// The runtime shader and its build from small parsed forms: queue texts, render paths, pruning
// of unsupported passes, what the builder makes of passes, programs, properties and names, and
// the fallback, UsePass and dependency lookups with their messages, cycles included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::ShaderDeviceFixture;

void Tag(SerializedTagMap& tags, const char* name, const char* value)
{
    tags.tags[GetShaderTagID(name)] = GetShaderTagID(value);
}

// A normal pass with one vertex and one fragment variant whose code texts drive the test
// device ("fail..." makes a program that cannot run); `lightMode` empty leaves the tag out.
SerializedPass CodePass(const char* name, const char* lightMode = "", const char* vertexCode = "vertex", const char* fragmentCode = "fragment")
{
    SerializedPass pass = A::MakePass(name, {A::Variant{3}});
    for (auto [stage, code] : {std::pair<int, const char*>{kShaderStageVertex, vertexCode}, {kShaderStageFragment, fragmentCode}})
    {
        const std::string text = std::string(code) + " " + name;
        SerializedSubProgram& record = pass.m_Programs[stage].m_SubPrograms[0];
        record.m_ProgramCode.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    }
    if (lightMode[0] != '\0')
        Tag(pass.m_State.m_Tags, "LIGHTMODE", lightMode);
    return pass;
}

SerializedPass GrabPass(const char* name)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassGrab;
    pass.m_Name = name;
    return pass;
}

std::vector<std::string> PassNames(const SubShader& subShader)
{
    std::vector<std::string> names;
    for (int i = 0; i < subShader.GetPassCount(); ++i)
        names.push_back(subShader.GetPass(i)->GetName().c_str());
    return names;
}

class RuntimeShaderTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        model = std::make_unique<ShaderObjectModel>();
    }
    void TearDown() override
    {
        // The default form goes while the shaders using it exist; the shaders while the device does.
        Shader::UnloadDefaultShaders();
        model.reset();
        ShaderDeviceFixture::TearDown();
    }
    // A registered shader with the parsed form, waiting for its build as a loaded one does.
    Shader* Pending(const SerializedShader& form, bool baked = true)
    {
        Shader* shader = model->ProduceShader();
        *shader->GetParsedForm() = form;
        shader->SetBaked(baked);
        shader->AfterLoadOnLoadingThread();
        EXPECT_TRUE(shader->IsBuildPending());
        return shader;
    }
    // Built and resolved, with the console output of the build.
    Shader* Built(const SerializedShader& form, std::vector<Shader*> dependencies = {}, std::string* console = nullptr)
    {
        Shader* shader = Pending(form);
        for (Shader* dependency : dependencies)
            shader->GetDependencies().push_back(PPtr<Shader>(dependency));
        GLConsoleCapture capture;
        shader->BuildIfNeeded();
        if (console != nullptr)
            *console = GLConsoleCapture::Text();
        return shader;
    }

    std::unique_ptr<ShaderObjectModel> model;
};
} // namespace

TEST(RenderQueueText, NamesWithOffsetsOrNothing)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t queue;
    };
    const Case kCases[] = {{"Geometry", true, 2000}, {"Transparent+100", true, 3100}, {"AlphaTest-50", true, 2400}, {"overlay", true, 4000},
        {"Geometry1", true, 2001}, {"BACKGROUND", true, 1000}, {"Geometry 7junk", true, 2007}, {"Geometry+", false, 0}, {"Geometryx", false, 0},
        {"Geo", false, 0}, {"", false, 0}, {"Geometry+99999999999", false, 0}, {"Overlay+2147479647", true, 2147483647},
        {"Overlay+2147479648", false, 0}, {"Background-2147484648", true, -2147483647 - 1}};
    for (const Case& c : kCases)
    {
        int32_t queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.parsed) << c.text;
        EXPECT_EQ(queue, c.parsed ? c.queue : -7) << c.text;
    }
}

TEST_F(RuntimeShaderTest, AnUndefinedQueueKeepsTheDefaultsWithOneErrorEach)
{
    SerializedSubShader subShader = A::MakeSubShader({CodePass("P")});
    Tag(subShader.m_Tags, "Queue", "Geometryx");
    LogEntryCapture log;
    Shader* shader = Built(A::MakeForm("Tests/Queue", {subShader}));
    const RuntimeShader* form = shader->GetRuntimeShader();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetRenderQueue(), 2000);
    EXPECT_EQ(form->GetSubShader(0)->GetQueue(), -1);
    EXPECT_EQ(form->GetSubShaderQueue(0), 2000);
    // The subshader's summary and the shader's queue each report it.
    EXPECT_EQ(log.Count("Shader Tests/Queue uses undefined Queue: 'Geometryx'"), 2u);

    SerializedSubShader transparent = A::MakeSubShader({CodePass("P")});
    Tag(transparent.m_Tags, "Queue", "Transparent+100");
    const RuntimeShader* other = Built(A::MakeForm("Tests/Queue2", {transparent}))->GetRuntimeShader();
    EXPECT_EQ(other->GetRenderQueue(), 3100);
    EXPECT_EQ(other->GetSubShaderQueue(0), 3100);
}

TEST_F(RuntimeShaderTest, RenderPathsActiveSubshaderAndMasks)
{
    // A lone subshader above the LOD limit stays active but serves no path.
    SerializedShader lod = A::MakeForm("Tests/Lod", {A::MakeSubShader({CodePass("P", "FORWARDBASE")}, 300)});
    Shader* heavy = Pending(lod);
    heavy->BuildRuntimeShader();
    heavy->GetRuntimeShader()->SetMaximumLOD(200);
    heavy->ResolveRuntimeShader();
    EXPECT_EQ(heavy->GetActiveSubShaderIndex(), 0);
    for (int group = 0; group < kRenderPathGroupCount; ++group)
        EXPECT_EQ(heavy->GetRuntimeShader()->GetRenderPathSubShader(group), -1) << group;

    // Forward-only subshader 0, deferred-only 1: a later path never uses a later subshader.
    GetGraphicsCaps().hasDeferred = true;
    const RuntimeShader* paths = Built(A::MakeForm("Tests/Paths", {A::MakeSubShader({CodePass("F", "FORWARDBASE"), CodePass("A", "FORWARDADD")}),
                                                                  A::MakeSubShader({CodePass("D", "DEFERRED")})}))
                                     ->GetRuntimeShader();
    EXPECT_EQ(paths->GetRenderPathSubShader(kRenderPathForward), 0);
    EXPECT_EQ(paths->GetRenderPathSubShader(kRenderPathDeferredShading), -1);
    EXPECT_EQ(paths->GetSubShader(1)->GetRenderPathMask(), 1u << kRenderPathDeferredShading);
    EXPECT_TRUE(paths->GetSubShader(0)->HasForwardAddPass());
    EXPECT_TRUE(paths->HasLitPass());

    // Only ALWAYS passes: drawn in the vertex and forward paths.
    const RuntimeShader* always = Built(A::MakeForm("Tests/Always", {A::MakeSubShader({CodePass("U")})}))->GetRuntimeShader();
    EXPECT_EQ(always->GetSubShader(0)->GetRenderPathMask(), 5u);
    EXPECT_EQ(always->GetRenderPathSubShader(kRenderPathVertex), 0);
}

TEST_F(RuntimeShaderTest, PruningTakesWholeRenderPathsAndKeepsOrder)
{
    // An unsupported FORWARDADD pass takes the FORWARDBASE pass with it; the shadow caster and
    // the ALWAYS pass stay, in order.
    std::string console;
    const RuntimeShader* form = Built(A::MakeForm("Tests/Prune", {A::MakeSubShader({CodePass("Base", "FORWARDBASE"), CodePass("Always"),
                                                                     CodePass("Add", "FORWARDADD", "fail"), CodePass("Caster", "SHADOWCASTER")})}),
                                          {}, &console)
                                      ->GetRuntimeShader();
    ASSERT_EQ(form->GetSubShaderCount(), 1);
    EXPECT_EQ(PassNames(*form->GetSubShader(0)), (std::vector<std::string>{"Always", "Caster"}));
    EXPECT_EQ(form->GetSubShader(0)->GetShadowCasterPassIndex(), 1);

    // Subshaders that lose everything go, the others keep their order: a grab pass alone is
    // dropped with the message, an unsupported untagged pass drops its subshader silently.
    const RuntimeShader* order = Built(A::MakeForm("Tests/Order", {A::MakeSubShader({CodePass("One")}),
                                                                 A::MakeSubShader({GrabPass("Grab"), CodePass("Lost", "FORWARDBASE", "fail")}),
                                                                 A::MakeSubShader({CodePass("Untagged", "", "fail"), CodePass("Two")}),
                                                                 A::MakeSubShader({CodePass("Three")})}),
                                     {}, &console)
                                     ->GetRuntimeShader();
    ASSERT_EQ(order->GetSubShaderCount(), 2);
    EXPECT_EQ(PassNames(*order->GetSubShader(0)), std::vector<std::string>{"One"});
    EXPECT_EQ(PassNames(*order->GetSubShader(1)), std::vector<std::string>{"Three"});
    size_t removed = 0;
    for (size_t at = console.find("All passes removed"); at != std::string::npos; at = console.find("All passes removed", at + 1))
        ++removed;
    EXPECT_EQ(removed, 1u);
    EXPECT_NE(console.find("WARNING: Shader Unsupported: 'Tests/Order' - All passes removed\n"), std::string::npos);
}

TEST_F(RuntimeShaderTest, TheBuilderMakesPassesStatesAndDefaults)
{
    GetGraphicsCaps().hasDeferred = false;
    SerializedPass caster = CodePass("Caster", "SHADOWCASTER");
    caster.m_State.offsetFactor = SerializedShaderFloatValue(1.0f);
    caster.m_State.offsetUnits = SerializedShaderFloatValue(1.0f);
    SerializedPass offset = CodePass("Offset", "SHADOWCASTER");
    offset.m_State.offsetFactor = SerializedShaderFloatValue(1.0f);
    offset.m_State.offsetUnits = SerializedShaderFloatValue(2.0f);
    SerializedPass lit = CodePass("Lit");
    lit.m_State.lighting = true;
    SerializedPass variants = A::MakePass("Variants", {A::Variant{3, 0xFFFFFFFFu, 0xFFFFFFFFu, ""}, A::Variant{3, 0xFFFFFFFFu, 0xFFFFFFFFu, "V_A"}});
    SerializedShader form = A::MakeForm("Tests/Builder", {A::MakeSubShader({caster, offset, lit, CodePass("Deferred", "DEFERRED"), variants})},
        "Tests/Builder");
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int type = 0; type <= 4; ++type)
    {
        SerializedProperty property;
        property.m_Name = ("_Kind" + std::to_string(type)).c_str();
        property.m_Type = type;
        std::copy(value, value + 4, property.m_DefValue);
        form.m_PropInfo.m_Props.push_back(property);
    }
    const size_t createdBefore = device.created.size();
    std::string console;
    Shader* shader = Built(form, {}, &console);
    const RuntimeShader* built = shader->GetRuntimeShader();
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->GetFallbackName().empty()) << "a shader never falls back to itself";
    EXPECT_EQ(console.find("fallback"), std::string::npos);
    const SubShader& subShader = *built->GetSubShader(0);
    EXPECT_EQ(PassNames(subShader), (std::vector<std::string>{"Caster", "Offset", "Lit", "Variants"})) << "no deferred support";

    const ShaderState& casterState = subShader.GetPass(0)->GetState();
    EXPECT_TRUE(casterState.m_OffsetFactor.IsConstant(0.0f) && casterState.m_OffsetUnits.IsConstant(0.0f));
    const ShaderState& offsetState = subShader.GetPass(1)->GetState();
    EXPECT_TRUE(offsetState.m_OffsetFactor.IsConstant(1.0f) && offsetState.m_OffsetUnits.IsConstant(2.0f));
    EXPECT_EQ(subShader.GetPass(2)->GetTags().at(GetShaderTagID("LIGHTMODE")), GetShaderTagID("Vertex"));
    EXPECT_EQ(subShader.GetPass(2)->GetLightMode(), kPassLightModeVertex);
    for (int p = 0; p < subShader.GetPassCount(); ++p)
        EXPECT_EQ(subShader.GetPass(p)->GetState().GetCachedStates().size(), 1u) << "key 0 prepared for pass " << p;

    // Each stage's first usable variant has its GPU program from the build; the others wait.
    const ShaderProgram* vertex = subShader.GetPass(3)->GetState().GetProgram(kShaderStageVertex);
    ASSERT_EQ(vertex->GetSubProgramCount(), 2);
    EXPECT_NE(vertex->GetSubProgram(0)->GetGpuProgram(), nullptr);
    EXPECT_EQ(vertex->GetSubProgram(1)->GetGpuProgram(), nullptr);
    EXPECT_EQ(device.created.size() - createdBefore, 2u * 4u) << "a vertex and a fragment program for each of the four passes";

    // Property defaults: colour and vector as vectors, both float kinds as floats, textures named.
    const ShaderPropertySheet* defaults = built->GetDefaultProperties();
    ASSERT_NE(defaults, nullptr);
    auto id = [](int type) {
        FastPropertyName name;
        name.Init(("_Kind" + std::to_string(type)).c_str());
        return name;
    };
    for (int type : {0, 1})
    {
        const int index = defaults->FindPropertyIndex(id(type), kShaderPropVector);
        ASSERT_GE(index, 0) << type;
        EXPECT_EQ(defaults->GetVector(index), Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    }
    for (int type : {2, 3})
    {
        const int index = defaults->FindPropertyIndex(id(type), kShaderPropFloat);
        ASSERT_GE(index, 0) << type;
        EXPECT_EQ(defaults->GetFloat(index), 0.25f);
    }
    EXPECT_GE(defaults->FindPropertyIndex(id(4), kShaderPropTexture), 0);
    EXPECT_EQ(shader->GetShaderName(), "Tests/Builder");
}

TEST_F(RuntimeShaderTest, UsePassNamesSplitAtTheLastSlash)
{
    Shader* source = Pending(A::MakeForm("A/B", {A::MakeSubShader({CodePass("P"), CodePass("Q"), CodePass("P")})}));
    struct Case
    {
        const char* useName;
        int subShaders; // of the user: 1 with the borrowed passes, 0 when the UsePass drops it
        int passes;
    };
    const Case kCases[] = {{"A/B/P", 1, 3}, {"A/B/Q", 1, 2}, {"A/B/R", 0, 0}, {"AB", 0, 0}, {"/A/B", 0, 0}, {"A/P", 0, 0}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.useName);
        std::string console;
        Shader* user = Built(A::MakeForm("Tests/User", {A::MakeSubShader({A::MakeUsePass(c.useName), CodePass("Own")}), A::MakeSubShader({CodePass("Spare")})}),
            {source}, &console);
        const RuntimeShader* form = user->GetRuntimeShader();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->GetSubShaderCount(), c.subShaders + 1);
        EXPECT_EQ(form->GetSubShader(0)->GetPassCount(), c.subShaders == 1 ? c.passes : 1);
    }
    // A pass named twice is appended twice: the same pass, shared with the source.
    Shader* twice = Built(A::MakeForm("Tests/Twice", {A::MakeSubShader({A::MakeUsePass("A/B/P")})}), {source});
    const SubShader& borrowed = *twice->GetRuntimeShader()->GetSubShader(0);
    const SubShader& original = *source->GetRuntimeShader()->GetSubShader(0);
    ASSERT_EQ(borrowed.GetPassCount(), 2);
    EXPECT_EQ(borrowed.GetPass(0), original.GetPass(0));
    EXPECT_EQ(borrowed.GetPass(1), original.GetPass(2));
    EXPECT_GE(original.GetPass(0)->GetRefCount(), 3) << "the source and every borrowing subshader hold it";
}

TEST_F(RuntimeShaderTest, FallbackAndDependencyMessages)
{
    Shader* base = Pending(A::MakeForm("Tests/Base", {A::MakeSubShader({CodePass("B1")}), A::MakeSubShader({CodePass("B2")})}));
    // An error shader and a shader that runs as it.
    Shader* error = Built(A::MakeForm("Hidden/Error", {A::MakeSubShader({CodePass("E")})}));
    Shader::SetErrorShader(error);
    std::string console;
    Shader* broken = Built(A::MakeForm("Tests/Broken", {A::MakeSubShader({CodePass("X", "", "fail")})}), {}, &console);
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_FALSE(error->IsSupported()) << "the error shader runs as the default form";

    SerializedShader form = A::MakeForm("Tests/Falls", {A::MakeSubShader({CodePass("Own")})}, "Tests/Base");
    form.m_Dependencies.push_back(SerializedShaderDependency{"Present", "Tests/Base"});
    form.m_Dependencies.push_back(SerializedShaderDependency{"Missing", "Tests/Nowhere"});
    Shader* falls = Built(form, {base}, &console);
    const RuntimeShader* built = falls->GetRuntimeShader();
    ASSERT_EQ(built->GetSubShaderCount(), 3) << "its own subshader, then both of the fallback's";
    EXPECT_EQ(built->GetSubShader(1)->GetPass(0), base->GetRuntimeShader()->GetSubShader(0)->GetPass(0));
    EXPECT_EQ(console, "Shader 'Tests/Falls': dependency 'Missing' shader 'Tests/Nowhere' not found\n");

    Built(A::MakeForm("Tests/Lost", {A::MakeSubShader({CodePass("Own")})}, "Tests/Nowhere"), {base}, &console);
    EXPECT_EQ(console, "Shader 'Tests/Lost': fallback shader 'Tests/Nowhere' not found\n");

    // A fallback running as the error shader gives the error shader's subshaders.
    const RuntimeShader* viaError = Built(A::MakeForm("Tests/ViaError", {}, "Tests/Broken"), {broken}, &console)->GetRuntimeShader();
    ASSERT_NE(viaError, nullptr);
    ASSERT_EQ(viaError->GetSubShaderCount(), 1);
    EXPECT_EQ(viaError->GetSubShader(0)->GetPass(0), error->GetRuntimeShader()->GetSubShader(0)->GetPass(0));
}

TEST_F(RuntimeShaderTest, CyclesEndWithMessagesInsteadOfRecursion)
{
    // A falls back to B and B to A; A also uses a pass of its own.
    Shader* a = Pending(A::MakeForm("Tests/A", {A::MakeSubShader({A::MakeUsePass("Tests/A/P"), CodePass("P")})}, "Tests/B"));
    Shader* b = Pending(A::MakeForm("Tests/B", {A::MakeSubShader({CodePass("Q")})}, "Tests/A"));
    for (Shader* shader : {a, b})
    {
        shader->GetDependencies().push_back(PPtr<Shader>(a));
        shader->GetDependencies().push_back(PPtr<Shader>(b));
    }
    GLConsoleCapture console;
    a->BuildIfNeeded();
    // B was built from inside A's build, while A had no form yet.
    EXPECT_FALSE(a->IsBuildPending());
    EXPECT_FALSE(b->IsBuildPending());
    const std::string text = GLConsoleCapture::Text();
    EXPECT_NE(text.find("Shader 'Tests/B': failed to set fallback shader 'Tests/A'\n"), std::string::npos) << text;
    ASSERT_NE(b->GetRuntimeShader(), nullptr);
    EXPECT_EQ(b->GetRuntimeShader()->GetSubShaderCount(), 1);
    // A's own UsePass found no form of A: its first subshader is dropped, B's copy follows.
    ASSERT_NE(a->GetRuntimeShader(), nullptr);
    ASSERT_EQ(a->GetRuntimeShader()->GetSubShaderCount(), 1);
    EXPECT_EQ(a->GetRuntimeShader()->GetSubShader(0)->GetPass(0), b->GetRuntimeShader()->GetSubShader(0)->GetPass(0));
}
