// The environment preset on real materials and renderers: the apply order (background colour and
// picture, the environment model's shared material, the tints in list order with their skips, the
// ambient values in their order) recorded through the material and render-settings calls, the
// capture of the scene's ambient lighting, a second apply that rewrites no equal colour, missing
// scene objects, and the look-ups made again after the scene they found is gone.
#include <string>
#include <vector>

#include "Game/Look/EnvironmentPreset.h"
#include "Managed/OndrelEngine/CoreModule/RenderSettings.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
namespace OE = OndrelEngine;
using Brelloq::EnvironmentPreset;
using Brelloq::MaterialTint;
using Fake = ScriptingTestHarness::FakeInternalCall;
using MaterialRef = mr::Ref<OE::Material>;
using Names = std::vector<std::string>;

// The %g form drops trailing zeros, so Color(0.5f, 0.5f, 0.5f, 1) becomes "(0.5,0.5,0.5,1)". The
// expected call lists spell colours in this form.
std::string Text(OE::Color c)
{
    // %g needs at most 12 characters for a finite float, as in "-1.17549e-38", so four of them
    // with the brackets, commas and terminator take 54.
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g,%g,%g)", c.r, c.g, c.b, c.a);
    return text;
}

// The fakes are lambdas turned into plain function pointers and can't capture the fixture, so what
// they share is static: the log of writes and the ambient values that the getters return and the
// setters change. Static state outlives a test, so SetUp and TearDown both reset it.
struct PresetScene
{
    static inline Names calls;
    static inline float intensity = 1.0f;
    static inline int32_t mode = 0;
    static inline OE::Color sky{0.1f, 0.2f, 0.3f, 1.0f}, equator{0.4f, 0.5f, 0.6f, 1.0f}, ground{0.7f, 0.8f, 0.9f, 1.0f};
    // The one managed material for which HasProperty answers true; null means that no live
    // material has the property. It is only compared by address.
    static inline mr::Object* withAmount = nullptr;
    // Reset leaves this pointer alone: it is filled while the fixture is constructed, before SetUp
    // calls Reset, and both Material() and the colour fake call through it.
    static inline void (*realSetColor)(MaterialRef, int32_t, OE::Color*) = nullptr;
    static void Reset()
    {
        calls.clear();
        intensity = 1.0f;
        mode = 0;
        sky = {0.1f, 0.2f, 0.3f, 1.0f};
        equator = {0.4f, 0.5f, 0.6f, 1.0f};
        ground = {0.7f, 0.8f, 0.9f, 1.0f};
        withAmount = nullptr;
    }
};

class EnvironmentPresetTest : public TweenTestSupport::TweenTest
{
public:
    // Members are initialised in declaration order, so this one must stay above setColor: it
    // stores the real function before the fake for the same call is constructed. A look-up made
    // afterwards could find the fake, which would then call itself without end.
    bool colorSaved = (PresetScene::realSetColor = reinterpret_cast<decltype(PresetScene::realSetColor)>(
                           RealFunction("OndrelEngine.Material::INTERNAL_CALL_SetColorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Color&)"))) != nullptr;
    // Records the write, then passes it on to the real function. The material has to keep its
    // colour, since the tests read it back with get_color and a second Apply compares against it.
    Fake setColor{"OndrelEngine.Material::INTERNAL_CALL_SetColorImpl(OndrelEngine.Material,System.Int32,OndrelEngine.Color&)",
        +[](MaterialRef material, int32_t id, OE::Color* c) {
            PresetScene::calls.push_back(GameTestSupport::Utf8(material->get_name()) + ".color = " + Text(*c));
            PresetScene::realSetColor(material, id, c);
        }};
    // The property id is ignored, so a material has either every property asked for or none.
    Fake hasProperty{"OndrelEngine.Material::HasProperty(System.Int32)", +[](MaterialRef material, int32_t) { return material.ObjectStart() == PresetScene::withAmount; }};
    // Only recorded, not passed on to the material. to_string gives six decimals and the cut keeps
    // four characters, so 0.5 is logged as "0.50"; a value of 10 or more would keep fewer
    // decimals.
    Fake setFloat{"OndrelEngine.Material::SetFloatImpl(System.Int32,System.Single)", +[](MaterialRef material, int32_t, float value) {
        PresetScene::calls.push_back(GameTestSupport::Utf8(material->get_name()) + ".amount = " + std::to_string(value).substr(0, 4));
    }};
    Fake spriteTexture{"OndrelEngine.Sprite::get_texture()", +[](ScriptingObjectPtr) -> ScriptingObjectPtr { return nullptr; }};
    // The getters and setters of the ambient values work on the same PresetScene fields. A test
    // can therefore set up the scene's lighting by assigning a field, and a value written by Apply
    // is what a later read returns.
    Fake getIntensity{"OndrelEngine.RenderSettings::get_ambientIntensity()", +[]() { return PresetScene::intensity; }};
    Fake setIntensity{"OndrelEngine.RenderSettings::set_ambientIntensity(System.Single)", +[](float value) {
        PresetScene::intensity = value;
        PresetScene::calls.push_back("ambient intensity " + std::to_string(value).substr(0, 4));
    }};
    Fake getMode{"OndrelEngine.RenderSettings::get_ambientMode()", +[]() { return PresetScene::mode; }};
    Fake setMode{"OndrelEngine.RenderSettings::set_ambientMode(OndrelEngine.Rendering.AmbientMode)", +[](int32_t value) {
        PresetScene::mode = value;
        PresetScene::calls.push_back("ambient mode " + std::to_string(value));
    }};
// NAME is joined into the internal call's name, while FIELD picks the PresetScene member and, as
// text, the log entry. AMBIENT_COLOUR("Sky", sky) makes getsky and setsky for
// get_ambientSkyColor_Injected and set_ambientSkyColor_Injected, and a write is logged as "ambient
// sky (1,0,0,1)". These calls pass the colour by pointer, hence the dereferences.
#define AMBIENT_COLOUR(NAME, FIELD)                                                                                                                  \
    Fake get##FIELD{"OndrelEngine.RenderSettings::get_ambient" NAME "Color_Injected(OndrelEngine.Color&)", +[](OE::Color* out) { *out = PresetScene::FIELD; }}; \
    Fake set##FIELD{"OndrelEngine.RenderSettings::set_ambient" NAME "Color_Injected(OndrelEngine.Color&)", +[](OE::Color* value) {                     \
        PresetScene::FIELD = *value;                                                                                                                       \
        PresetScene::calls.push_back("ambient " #FIELD " " + Text(*value));                                                                                \
    }};
    AMBIENT_COLOUR("Sky", sky)
    AMBIENT_COLOUR("Equator", equator)
    AMBIENT_COLOUR("Ground", ground)
#undef AMBIENT_COLOUR

    std::vector<mr::Ref<OE::Object>> assets;

    void SetUp() override
    {
        TweenTest::SetUp();
        PresetScene::Reset();
    }
    // The assets are destroyed while the base fixture is still up, and their references are
    // dropped before it goes down. The last Reset also clears withAmount, which would otherwise
    // keep the address of a material from this test.
    void TearDown() override
    {
        for (mr::Ref<OE::Object> asset : assets)
            OE::Object::DestroyImmediate(asset);
        assets.clear();
        TweenTest::TearDown();
        PresetScene::Reset();
    }

    MaterialRef Material(const char* name, OE::Color color = OE::Color(1, 1, 1, 1))
    {
        ::Material* native = ::Material::ProduceInitialized();
        native->SetName(name);
        MaterialRef material = GameTestSupport::Wrap<OE::Material>(*native);
        // Goes straight to the real function, past the recording fake, so giving a material its
        // starting colour leaves no entry in the call log.
        PresetScene::realSetColor(material, OE::Shader::PropertyToID(u"_Color"_ms), &color);
        assets.push_back(mr::Ref<OE::Object>(material));
        return material;
    }
    // An object with a renderer whose first slot holds the material.
    void Renderer(GameObject& gameObject, MaterialRef material)
    {
        auto* renderer = static_cast<::MeshRenderer*>(Object::Produce(&ClassType::MeshRenderer, &ClassType::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        gameObject.AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        // The slot must exist before it is filled, hence the count first. The material is given by
        // instance ID, so renderers handed the same MaterialRef share one material instead of
        // holding copies.
        renderer->SetMaterial(GameTestSupport::NativeOf(material)->GetInstanceID(), 0);
    }
    // The object's name matters: it is the one the preset looks for and names in its error. A test
    // that doesn't call this runs Apply without a background.
    mr::Ref<OE::UI::SpriteGraphic> Background()
    {
        GameObject& background = harness.NewGameObject("Background");
        return Add<OE::UI::SpriteGraphic>(background);
    }
    // Keeps the order of the materials and accepts null entries. The tint's name is not set here;
    // the apply test expects to find it filled in from the first material.
    mr::Ref<MaterialTint> Tint(OE::Color color, float amount, std::vector<MaterialRef> materials)
    {
        mr::Ref<MaterialTint> tint = mr::New<MaterialTint>();
        tint->color = color;
        tint->amount = amount;
        for (MaterialRef material : materials)
            tint->materials->Add(material);
        return tint;
    }
    mr::Ref<EnvironmentPreset> Preset()
    {
        mr::Ref<EnvironmentPreset> preset = OE::ScriptableObject::CreateInstance<EnvironmentPreset>();
        assets.push_back(mr::Ref<OE::Object>(preset));
        return preset;
    }
    // Hands over the log and leaves it empty, so each check sees only the writes since the
    // previous Take. Called without using the result, it discards what the set-up recorded.
    Names Take()
    {
        Names taken;
        taken.swap(PresetScene::calls);
        return taken;
    }
};

TEST_F(EnvironmentPresetTest, ApplyPushesTheLookInItsOrder)
{
    const OE::Color red(1, 0, 0, 1), blue(0, 0, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);
    mr::Ref<OE::UI::SpriteGraphic> background = Background();
    GameObject& environment = harness.NewGameObject("Environment");
    MaterialRef ground = Material("Ground");
    Renderer(environment, ground);
    GameObject& neighbour = harness.NewGameObject("neighbour");
    Renderer(neighbour, ground);
    // Moss starts out blue, the colour of the first tint, while Stone and Bark start white. That
    // lets one pass show both an equal colour being skipped and a different one being written.
    MaterialRef stone = Material("Stone"), moss = Material("Moss", blue), bark = Material("Bark");
    MaterialRef destroyed = Material("Destroyed");
    // The reference stays non-null although its object is gone, so the first tint's list covers
    // two separate cases: a null entry and a destroyed material.
    OE::Object::DestroyImmediate(destroyed);
    PresetScene::withAmount = moss.ObjectStart();

    mr::Ref<EnvironmentPreset> preset = Preset();
    mr::Ref<OE::Sprite> sprite = StandInOn<OE::Sprite>(harness.NewGameObject("spriteHolder"));
    preset->backgroundSprite = sprite;
    preset->backgroundColor = grey;
    preset->applyEnvironmentColor = true;
    preset->environmentColor = red;
    preset->materialTints->Add(Tint(blue, 0.5f, {nullptr, moss, stone, destroyed}));
    preset->materialTints->Add(Tint(red, 1.0f, {bark, moss}));
    // A tint without materials and, after it, a null tint: neither may add a write or stop the
    // ambient values that follow.
    preset->materialTints->Add(Tint(red, 0.5f, {}));
    preset->materialTints->Add(nullptr);
    preset->applyAmbient = true;
    preset->ambientIntensity = 0.75f;
    preset->ambientMode = 3;
    preset->ambientSkyColor = red;
    preset->ambientEquatorColor = grey;
    preset->ambientGroundColor = blue;
    Take();

    preset->Apply();
    // Stone gets no amount entry although its tint has amount 0.5, because HasProperty answers
    // true for Moss alone.
    EXPECT_EQ(Take(), (Names{
                          "Ground.color = (1,0,0,1)",
                          // First tint: the null first entry names nothing; Moss is blue already
                          // but has the amount property; the destroyed material is skipped.
                          "Moss.amount = 0.50",
                          "Stone.color = (0,0,1,1)",
                          // Second tint: amount 1 writes no amount, even on Moss.
                          "Bark.color = (1,0,0,1)",
                          "Moss.color = (1,0,0,1)",
                          "ambient intensity 0.75",
                          "ambient mode 3",
                          "ambient sky (1,0,0,1)",
                          "ambient equator (0.5,0.5,0.5,1)",
                          "ambient ground (0,0,1,1)",
                      }));
    EXPECT_TRUE(background->get_color() == grey);
    EXPECT_EQ(background->get_sprite().ObjectStart(), sprite.ObjectStart());
    EXPECT_TRUE(GameTestSupport::Wrap<OE::GameObject>(neighbour)->GetComponent<OE::Renderer>()->get_sharedMaterial()->get_color() == red)
        << "the shared material changes for every renderer";
    EXPECT_EQ(GameTestSupport::Utf8(preset->materialTints->get_Item(0)->name), "(null)") << "a null first entry names nothing";
    EXPECT_EQ(GameTestSupport::Utf8(preset->materialTints->get_Item(1)->name), "Bark");
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);

    // Once more: no tint colour is written again, and the result is the same.
    preset->Apply();
    // Ground is written again although it is already red, as the environment colour is not
    // compared first. Stone and Bark already have their tints' colours and are absent. Moss ended
    // the first pass red, so the first tint now writes blue, then the amount, and the second
    // writes red.
    EXPECT_EQ(Take(), (Names{"Ground.color = (1,0,0,1)", "Moss.color = (0,0,1,1)", "Moss.amount = 0.50", "Moss.color = (1,0,0,1)", "ambient intensity 0.75",
                          "ambient mode 3", "ambient sky (1,0,0,1)", "ambient equator (0.5,0.5,0.5,1)", "ambient ground (0,0,1,1)"}))
        << "Moss is in both tints, so it flips back and forth as it did the first time";
    EXPECT_TRUE(background->get_color() == grey);
}

// With applyAmbient not set, values flow the other way: Apply reads the scene's lighting into the
// preset.
TEST_F(EnvironmentPresetTest, AmbientSwitchOffCapturesTheSceneLighting)
{
    Background();
    harness.NewGameObject("Environment");
    mr::Ref<EnvironmentPreset> preset = Preset();
    // Changed after the preset was created and different from Reset's 1 and 0, so a match below
    // shows that the values were read during Apply.
    PresetScene::intensity = 1.25f;
    PresetScene::mode = 1;
    preset->Apply();
    // The second pass checks that values captured by the first are not written back to the scene.
    preset->Apply();
    EXPECT_TRUE(Take().empty()) << "no lighting written";
    EXPECT_EQ(preset->ambientIntensity, 1.25f);
    EXPECT_EQ(preset->ambientMode, 1);
    EXPECT_TRUE(preset->ambientSkyColor == PresetScene::sky);
    EXPECT_TRUE(preset->ambientEquatorColor == PresetScene::equator);
    EXPECT_TRUE(preset->ambientGroundColor == PresetScene::ground);
}

// Neither Background nor Environment exists here, yet the tint must still be applied.
TEST_F(EnvironmentPresetTest, MissingSceneObjectsAreReportedAndSkipped)
{
    mr::Ref<EnvironmentPreset> preset = Preset();
    preset->applyEnvironmentColor = true;
    MaterialRef stone = Material("Stone");
    preset->materialTints->Add(Tint(OE::Color(1, 0, 0, 1), 1.0f, {stone}));
    Take();
    preset->Apply();
    EXPECT_EQ(CountLog("EnvironmentPreset: the scene has no object named Background; its colour and picture are not set"), 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 3) << "the background, and the asset check for the object and then for its renderer";
    EXPECT_EQ(Take(), (Names{"Stone.color = (1,0,0,1)"})) << "the other steps still run";
    // Set even though the look-ups failed, which goes with the second Apply not reporting the
    // background again. The log isn't cleared in between, so the count of 1 below covers both
    // passes.
    EXPECT_TRUE(preset->initialized);
    preset->Apply();
    EXPECT_EQ(CountLog("EnvironmentPreset: the scene has no object named Background; its colour and picture are not set"), 1)
        << "looked up once";
}

TEST_F(EnvironmentPresetTest, LookupsAreMadeAgainAfterTheirSceneIsGone)
{
    mr::Ref<OE::UI::SpriteGraphic> first = Background();
    mr::Ref<EnvironmentPreset> preset = Preset();
    preset->backgroundColor = OE::Color(0, 1, 0, 1);
    preset->Apply();
    EXPECT_TRUE(first->get_color() == OE::Color(0, 1, 0, 1));
    // Leaves the preset with a graphic it has already found but whose object is destroyed. The
    // next Apply must notice this and search by name again.
    OE::Object::DestroyImmediate(first->get_gameObject());
    mr::Ref<OE::UI::SpriteGraphic> second = Background();
    // A colour other than the first pass's green, so only the second Apply can have put it on the
    // new background.
    preset->backgroundColor = OE::Color(0, 0, 1, 1);
    preset->Apply();
    EXPECT_TRUE(second->get_color() == OE::Color(0, 0, 1, 1)) << "the new scene's background";
}
} // namespace
