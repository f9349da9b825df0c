// Masking: the stencil material cache over recording materials, the mask utilities' searches and
// notifications, the stencil mask's and the maskable graphic's stencil values, and the rect clip
// mask's frames (changed, unchanged, moved, removed) over stand-in canvases and renderers.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UI/Masking/UiShaderProperties.h"
#include "Tests/Managed/OndrelEngine/UI/UiStandIns.h"

namespace
{
using namespace UiStandIns;
using UiMaterial = OndrelEngine::Material;
using Strings = std::vector<std::string>;

// A material the test made or the cache copied.
struct MaterialRecord
{
    std::string name;
    std::set<std::string> properties;
    std::map<std::string, int32_t> ints;
    std::set<std::string> keywords;
    int32_t hideFlags = 0;
    mr::Object* source = nullptr;
    bool destroyed = false;
};
std::map<mr::Object*, MaterialRecord> g_Materials;
std::vector<std::string> g_PropertyNames;
std::vector<mr::Object*> g_Copies;
// The engine object the recording materials stand on (a log names its instance as the context).
intptr_t g_MaterialNative = 0;

const std::set<std::string> kUiProperties = {UiShaderProperties::kStencilRef, UiShaderProperties::kStencilOp, UiShaderProperties::kStencilComp,
    UiShaderProperties::kStencilReadMask, UiShaderProperties::kStencilWriteMask, UiShaderProperties::kColorMask,
    UiShaderProperties::kAlphaClipToggle};

std::string Utf8(ScriptingObjectPtr text)
{
    return mr::String::FromObject(AsObject(text)).ToUtf8();
}
int32_t PropertyId(ScriptingObjectPtr name)
{
    const std::string text = Utf8(name);
    for (size_t i = 0; i < g_PropertyNames.size(); ++i)
        if (g_PropertyNames[i] == text)
            return int32_t(i);
    g_PropertyNames.push_back(text);
    return int32_t(g_PropertyNames.size() - 1);
}
MaterialRecord& MaterialOf(ScriptingObjectPtr material)
{
    return g_Materials[AsObject(material)];
}

using DestroyFunction = void (*)(ScriptingObjectPtr, float);
DestroyFunction g_RealDestroy = nullptr;

class Masking : public StandInTest
{
protected:
    Fake propertyToId{"OndrelEngine.Shader::PropertyToID", &PropertyId};
    Fake copy{"OndrelEngine.Material::Internal_CreateWithMaterial", +[](ScriptingObjectPtr self, ScriptingObjectPtr source) {
                  static_cast<OndrelEngine::Object*>(AsObject(self))->cachedPtr.m_Value = g_MaterialNative;
                  MaterialRecord record;
                  record.properties = MaterialOf(source).properties;
                  record.source = AsObject(source);
                  g_Materials[AsObject(self)] = record;
                  g_Copies.push_back(AsObject(self));
              }};
    Fake hasProperty{"OndrelEngine.Material::HasProperty", +[](ScriptingObjectPtr self, int32_t id) {
                         return MaterialOf(self).properties.count(g_PropertyNames.at(size_t(id))) > 0;
                     }};
    Fake setInt{"OndrelEngine.Material::SetIntImpl",
        +[](ScriptingObjectPtr self, int32_t id, int32_t value) { MaterialOf(self).ints[g_PropertyNames.at(size_t(id))] = value; }};
    Fake enableKeyword{"OndrelEngine.Material::EnableKeyword", +[](ScriptingObjectPtr self, ScriptingObjectPtr k) { MaterialOf(self).keywords.insert(Utf8(k)); }};
    Fake disableKeyword{"OndrelEngine.Material::DisableKeyword", +[](ScriptingObjectPtr self, ScriptingObjectPtr k) { MaterialOf(self).keywords.erase(Utf8(k)); }};
    Fake getName{"OndrelEngine.Object::get_name", +[](ScriptingObjectPtr self) -> ScriptingObjectPtr {
                     return mr::String::FromUtf8(MaterialOf(self).name.c_str()).ObjectStart();
                 }};
    Fake setName{"OndrelEngine.Object::set_name", +[](ScriptingObjectPtr self, ScriptingObjectPtr name) { MaterialOf(self).name = Utf8(name); }};
    Fake hideFlags{"OndrelEngine.Object::set_hideFlags", +[](ScriptingObjectPtr self, int32_t flags) { MaterialOf(self).hideFlags = flags; }};
    Fake isEditor{"OndrelEngine.Application::get_isEditor", +[]() { return false; }};
    std::unique_ptr<Fake> destroy;
    mr::Ref<UiMaterial> uiMaterial;

    Masking()
    {
        g_Materials.clear();
        g_Copies.clear();
        g_MaterialNative = reinterpret_cast<intptr_t>(NativeOf(Add<UIFixture::Anchor>(Make("Materials"))));
        g_RealDestroy = reinterpret_cast<DestroyFunction>(RealInternalCall("OndrelEngine.Object::Destroy"));
        destroy = std::make_unique<Fake>("OndrelEngine.Object::Destroy", +[](ScriptingObjectPtr self, float t) {
            auto found = g_Materials.find(AsObject(self));
            if (found == g_Materials.end())
                return g_RealDestroy(self, t);
            found->second.destroyed = true;
        });
        uiMaterial = MaterialNamed("UI", kUiProperties);
    }
    void TearDown() override
    {
        StencilMaterialCache::S().entries->Clear();
        for (mr::Object* made : g_Copies)
            static_cast<OndrelEngine::Object*>(made)->cachedPtr.m_Value = 0;
        StandInTest::TearDown();
    }
    mr::Ref<UiMaterial> MaterialNamed(const char* name, std::set<std::string> properties)
    {
        // Made through the copy path from no source: the fake gives it a record and a native pointer.
        mr::Ref<UiMaterial> material = mr::New<UiMaterial>(mr::Ref<UiMaterial>());
        g_Materials[material.ObjectStart()].name = name;
        g_Materials[material.ObjectStart()].properties = std::move(properties);
        return material;
    }
    static MaterialRecord& Record(mr::Ref<UiMaterial> material) { return g_Materials[material.ObjectStart()]; }
    // (stencil ref, operation, comparison, read mask, write mask, colour mask) of a copy.
    static std::vector<int32_t> Stencil(mr::Ref<UiMaterial> material)
    {
        std::map<std::string, int32_t>& v = Record(material).ints;
        using namespace UiShaderProperties;
        return {v[kStencilRef], v[kStencilOp], v[kStencilComp], v[kStencilReadMask], v[kStencilWriteMask], v[kColorMask]};
    }

    // A canvas root of 640 x 480 at the origin.
    GameObject& CanvasRoot(int32_t renderMode = 0, const char* name = "Canvas")
    {
        GameObject& root = RectNode(name, nullptr, 640, 480);
        StandInCanvas record;
        record.renderMode = renderMode;
        CanvasOn(root, record);
        return root;
    }
    // A maskable graphic on a new rect node, enabled.
    mr::Ref<MaskableUiGraphic> Maskable(GameObject& node, int32_t depth = 0) { return GraphicOn<MaskableUiGraphic>(node, depth); }
    // A stencil mask with its graphic on a new node.
    mr::Ref<StencilMask> MaskNode(const char* name, GameObject* parent, GameObject** made = nullptr)
    {
        GameObject& node = RectNode(name, parent);
        Maskable(node);
        if (made != nullptr)
            *made = &node;
        return Add<StencilMask>(node);
    }
};

TEST_F(Masking, StencilCacheSharesCountsAndNamesItsCopies)
{
    // Id 0 with every colour channel needs no copy; with none it does.
    EXPECT_TRUE(mr::ReferenceEquals(StencilMaterialCache::Acquire(uiMaterial, 0, 0, 8, 15), uiMaterial));
    EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), 0);
    mr::Ref<UiMaterial> hidden = StencilMaterialCache::Acquire(uiMaterial, 0, 0, 8, 0);
    EXPECT_FALSE(mr::ReferenceEquals(hidden, uiMaterial));
    EXPECT_EQ(Record(hidden).source, uiMaterial.ObjectStart());
    EXPECT_EQ(Record(hidden).hideFlags, 61);

    // Equal keys share one copy; the first release keeps it, the second destroys it.
    mr::Ref<UiMaterial> a = StencilMaterialCache::Acquire(uiMaterial, 1, 2, 8, 15, 255, 255);
    mr::Ref<UiMaterial> b = StencilMaterialCache::Acquire(uiMaterial, 1, 2, 8, 15);
    EXPECT_TRUE(mr::ReferenceEquals(a, b)); // the five-argument form has masks 255
    EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), 2);
    StencilMaterialCache::Release(a);
    EXPECT_FALSE(Record(a).destroyed);
    StencilMaterialCache::Release(a);
    EXPECT_TRUE(Record(a).destroyed);
    EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), 1);
    StencilMaterialCache::Release(a); // gone: nothing
    StencilMaterialCache::Release(nullptr);

    // Read mask alone, colour mask alone: new copies. The values and the alpha clip of each.
    struct Case
    {
        int32_t id, op, comp, color, read, write;
        bool alphaClip;
    };
    for (const Case& c : {Case{3, 0, 3, 15, 3, 0, false}, Case{3, 0, 3, 15, 1, 0, false}, Case{3, 0, 3, 0, 1, 0, false},
             Case{1, 0, 8, 15, 255, 255, false}, Case{1, 2, 8, 15, 255, 255, true}, Case{1, 2, 8, 15, 255, 0, false}})
    {
        const int32_t before = StencilMaterialCache::get_Entries()->get_Count();
        mr::Ref<UiMaterial> made = StencilMaterialCache::Acquire(uiMaterial, c.id, c.op, c.comp, c.color, c.read, c.write);
        EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), before + 1) << c.id << " " << c.read << " " << c.color;
        EXPECT_EQ(Stencil(made), (std::vector<int32_t>{c.id, c.op, c.comp, c.read, c.write, c.color}));
        EXPECT_EQ(Record(made).ints[UiShaderProperties::kAlphaClipToggle], c.alphaClip ? 1 : 0);
        EXPECT_EQ(Record(made).keywords.count(UiShaderProperties::kAlphaClipKeyword), c.alphaClip ? 1u : 0u);
    }
    // The copy's name: id, operation, comparison, write mask, read mask, colour mask, alpha clip, base name.
    mr::Ref<UiMaterial> named = StencilMaterialCache::Acquire(uiMaterial, 7, 2, 3, 1, 5, 6);
    EXPECT_EQ(Record(named).name, "Stencil id 7, operation 2, comparison 3, write mask 6, read mask 5, colour mask 1, alpha clip True, of UI");

    // A base without the read-mask property: one warning, the base itself, no entry.
    std::set<std::string> lacking = kUiProperties;
    lacking.erase(UiShaderProperties::kStencilReadMask);
    mr::Ref<UiMaterial> plain = MaterialNamed("Plain", lacking);
    harness.Log().Clear();
    const int32_t before = StencilMaterialCache::get_Entries()->get_Count();
    EXPECT_TRUE(mr::ReferenceEquals(StencilMaterialCache::Acquire(plain, 1, 2, 8, 15), plain));
    EXPECT_EQ(Logged("Material Plain has no _StencilReadMask property"), 1u);
    EXPECT_EQ(harness.Log().Entries().size(), 1u);
    EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), before);
    // A copy without the optional toggle still gets its keyword.
    lacking = kUiProperties;
    lacking.erase(UiShaderProperties::kAlphaClipToggle);
    mr::Ref<UiMaterial> noToggle = StencilMaterialCache::Acquire(MaterialNamed("NoToggle", lacking), 1, 2, 8, 15);
    EXPECT_EQ(Record(noToggle).ints.count(UiShaderProperties::kAlphaClipToggle), 0u);
    EXPECT_EQ(Record(noToggle).keywords.count(UiShaderProperties::kAlphaClipKeyword), 1u);

    StencilMaterialCache::ReleaseAll();
    EXPECT_EQ(StencilMaterialCache::get_Entries()->get_Count(), 0);
    EXPECT_TRUE(Record(named).destroyed);
}

TEST_F(Masking, UtilitiesCountMasksUpToTheSortRootAndFindClipMasks)
{
    GameObject& root = CanvasRoot();
    GameObject* grandparentNode = nullptr;
    GameObject* parentNode = nullptr;
    MaskNode("Grandparent", &root, &grandparentNode);
    mr::Ref<StencilMask> parentMask = MaskNode("Parent", grandparentNode, &parentNode);
    GameObject& leaf = RectNode("Leaf", parentNode);
    Add<StencilMask>(leaf); // its own mask does not count (and has no graphic)
    mr::Ref<OndrelEngine::Transform> rootTransform = W(root)->get_transform();
    EXPECT_TRUE(mr::ReferenceEquals(MaskUtilities::FindSortRoot(W(leaf)->get_transform()), rootTransform));
    EXPECT_EQ(MaskUtilities::GetStencilDepth(W(leaf)->get_transform(), rootTransform), 2);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(W(*parentNode)->get_transform(), rootTransform), 1);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(rootTransform, rootTransform), 0);
    // A mask whose graphic is disabled does not count.
    NativeOf(parentMask->get_graphic())->SetEnabled(false);
    EXPECT_EQ(MaskUtilities::GetStencilDepth(W(leaf)->get_transform(), rootTransform), 1);
    NativeOf(parentMask->get_graphic())->SetEnabled(true);

    // An override-sorting canvas on the parent is the sort root: the grandparent's mask is above
    // it and does not count; the sort root's own mask does.
    StandInCanvas nested;
    nested.overrideSorting = true;
    CanvasOn(*parentNode, nested);
    mr::Ref<OndrelEngine::Transform> sortRoot = MaskUtilities::FindSortRoot(W(leaf)->get_transform());
    EXPECT_TRUE(mr::ReferenceEquals(sortRoot, W(*parentNode)->get_transform()));
    EXPECT_EQ(MaskUtilities::GetStencilDepth(W(leaf)->get_transform(), sortRoot), 1);

    EXPECT_TRUE(MaskUtilities::IsSelfOrDescendant(rootTransform, W(leaf)->get_transform()));
    EXPECT_TRUE(MaskUtilities::IsSelfOrDescendant(rootTransform, rootTransform));
    EXPECT_FALSE(MaskUtilities::IsSelfOrDescendant(W(leaf)->get_transform(), rootTransform));
    EXPECT_FALSE(MaskUtilities::IsSelfOrDescendant(nullptr, rootTransform));
    MaskUtilities::DestroyObjectNow(nullptr);
    MaskUtilities::DestroyObject(nullptr);
}

TEST_F(Masking, ClipMaskSearchesAndNotifications)
{
    GameObject& root = CanvasRoot();
    GameObject& outer = RectNode("Outer", &root);
    GameObject& middle = RectNode("Middle", &outer);
    GameObject& inner = RectNode("Inner", &middle);
    mr::Ref<RectClipMask> outerMask = Add<RectClipMask>(outer);
    mr::Ref<RectClipMask> middleMask = Add<RectClipMask>(middle);
    mr::Ref<RectClipMask> innerMask = Add<RectClipMask>(inner);
    mr::Ref<MaskableUiGraphic> target = Maskable(inner); // a mask on its own object is skipped
    EXPECT_TRUE(mr::ReferenceEquals(MaskUtilities::GetClipMaskFor(mr::Ref<ClipTarget>(target.get())), middleMask));
    EXPECT_TRUE(mr::ReferenceEquals(target->parentClipMask, middleMask));
    mr::Ref<RectClipMask::MaskList> above = mr::New<RectClipMask::MaskList>();
    MaskUtilities::GetClipMasksAbove(innerMask, above);
    ASSERT_EQ(above->get_Count(), 3);
    EXPECT_TRUE(mr::ReferenceEquals(above->get_Item(0), outerMask));
    EXPECT_TRUE(mr::ReferenceEquals(above->get_Item(1), middleMask));
    EXPECT_TRUE(mr::ReferenceEquals(above->get_Item(2), innerMask));

    // An override-sorting canvas between the mask and the target: no clip mask; the masks above
    // such a canvas leave the list too.
    StandInCanvas nested;
    nested.overrideSorting = true;
    CanvasOn(inner, nested);
    EXPECT_EQ(MaskUtilities::GetClipMaskFor(mr::Ref<ClipTarget>(target.get())).ObjectStart(), nullptr);
    MaskUtilities::GetClipMasksAbove(innerMask, above);
    ASSERT_EQ(above->get_Count(), 1);
    EXPECT_TRUE(mr::ReferenceEquals(above->get_Item(0), innerMask));

    // Notifications reach the targets below, not those on the origin's object nor on inactive
    // descendants.
    GameObject& below = RectNode("Below", &outer);
    GameObject& hidden = RectNode("Hidden", &outer);
    mr::Ref<MaskableUiGraphic> onOrigin = Maskable(outer);
    mr::Ref<MaskableUiGraphic> reached = Maskable(below);
    mr::Ref<MaskableUiGraphic> skipped = Maskable(hidden);
    W(hidden)->SetActive(false);
    for (mr::Ref<MaskableUiGraphic> g : {onOrigin, reached, skipped})
        g->stencilDirty = false;
    MaskUtilities::NotifyStencilStateChanged(mr::Ref<OndrelEngine::Component>(outerMask.get()));
    EXPECT_FALSE(onOrigin->stencilDirty);
    EXPECT_TRUE(reached->stencilDirty);
    EXPECT_FALSE(skipped->stencilDirty);
}

TEST_F(Masking, StencilMaskValuesPerDepth)
{
    GameObject& root = CanvasRoot();
    GameObject* outerNode = nullptr;
    mr::Ref<StencilMask> outer = MaskNode("Outer", &root, &outerNode);
    mr::Ref<UiGraphic> outerGraphic = outer->get_graphic();
    StandInRenderer& outerRenderer = Renderer(outerGraphic);
    EXPECT_TRUE(outerRenderer.hasPopInstruction); // set on enable

    // Outermost: (1, replace, always, 15) and the un-mask (1, zero, always, 0), one pop material.
    mr::Ref<UiMaterial> mask = outer->ModifyMaterial(uiMaterial);
    EXPECT_EQ(Stencil(mask), (std::vector<int32_t>{1, 2, 8, 255, 255, 15}));
    EXPECT_EQ(Stencil(outer->unmaskMaterial), (std::vector<int32_t>{1, 1, 8, 255, 255, 0}));
    EXPECT_EQ(outerRenderer.popMaterialCount, 1);
    EXPECT_EQ(outerRenderer.popMaterial, outer->unmaskMaterial.ObjectStart());

    // Second level: (3, read 1, write 3, equal) and the un-mask (1, read 1, write 3, equal).
    GameObject* secondNode = nullptr;
    mr::Ref<StencilMask> second = MaskNode("Second", outerNode, &secondNode);
    EXPECT_EQ(Stencil(second->ModifyMaterial(uiMaterial)), (std::vector<int32_t>{3, 2, 3, 1, 3, 15}));
    EXPECT_EQ(Stencil(second->unmaskMaterial), (std::vector<int32_t>{1, 2, 3, 1, 3, 0}));
    // Hidden mask graphic: the same ids with colour mask 0; the same value twice dirties nothing.
    second->get_graphic()->materialDirty = false;
    second->set_showMaskGraphic(true);
    EXPECT_FALSE(second->get_graphic()->materialDirty);
    second->set_showMaskGraphic(false);
    EXPECT_TRUE(second->get_graphic()->materialDirty);
    EXPECT_EQ(Stencil(second->ModifyMaterial(uiMaterial)), (std::vector<int32_t>{3, 2, 3, 1, 3, 0}));

    // The location filter: true anywhere while disabled, the rectangle while enabled.
    g_ScreenRects[RectOf(*secondNode).ObjectStart()] = Rect(0, 0, 10, 10);
    EXPECT_TRUE(second->IsLocationValid(Vector2(5, 5), nullptr));
    EXPECT_FALSE(second->IsLocationValid(Vector2(50, 5), nullptr));
    NativeOf(second)->SetEnabled(false);
    EXPECT_TRUE(second->IsLocationValid(Vector2(50, 5), nullptr));
    EXPECT_EQ(second->maskMaterial.ObjectStart(), nullptr); // both copies given back
    EXPECT_FALSE(Renderer(second->get_graphic()).hasPopInstruction);
    EXPECT_EQ(Renderer(second->get_graphic()).popMaterialCount, 0);

    // Nine nested masks: the deepest logs an error and draws with its base material.
    GameObject* parent = outerNode;
    mr::Ref<StencilMask> deepest;
    for (int i = 0; i < 8; ++i)
        deepest = MaskNode("Nested", parent, &parent);
    harness.Log().Clear();
    EXPECT_TRUE(mr::ReferenceEquals(deepest->ModifyMaterial(uiMaterial), uiMaterial));
    EXPECT_EQ(Logged("Stencil masks nest at most 8 deep"), 1u);
}

TEST_F(Masking, MaskableGraphicStencilCopyAndClipParent)
{
    GameObject& root = CanvasRoot();
    GameObject* outerNode = nullptr;
    GameObject* innerNode = nullptr;
    MaskNode("Outer", &root, &outerNode);
    MaskNode("Inner", outerNode, &innerNode);
    GameObject& leaf = RectNode("Leaf", innerNode);
    mr::Ref<MaskableUiGraphic> graphic = Maskable(leaf);
    // Two nested masks: id and read mask 3, write mask 0, keep, equal.
    mr::Ref<UiMaterial> copy = graphic->ModifyMaterial(uiMaterial);
    EXPECT_EQ(Stencil(copy), (std::vector<int32_t>{3, 0, 3, 3, 0, 15}));
    EXPECT_TRUE(mr::ReferenceEquals(graphic->maskMaterial, copy));
    // Not recomputed until something marks it; a disabled graphic returns its copy.
    NativeOf(graphic)->SetEnabled(false);
    EXPECT_EQ(graphic->maskMaterial.ObjectStart(), nullptr);
    EXPECT_TRUE(Record(copy).destroyed);
    NativeOf(graphic)->SetEnabled(true);

    // Depth past the stencil's bits: the mask is all 8 bits, never a shift of 32 or more.
    graphic->stencilDirty = false;
    graphic->stencilDepth = 40;
    EXPECT_EQ(Stencil(graphic->ModifyMaterial(uiMaterial)), (std::vector<int32_t>{255, 0, 3, 255, 0, 15}));

    // Not maskable: no copy at the next build; it stays with its clip mask until re-evaluated.
    GameObject& clipNode = RectNode("Clip", &root);
    Add<RectClipMask>(clipNode);
    GameObject& clipped = RectNode("Clipped", &clipNode);
    mr::Ref<MaskableUiGraphic> target = Maskable(clipped);
    ASSERT_FALSE(IsNull(target->parentClipMask));
    target->UpdateCull(true);
    target->set_maskable(false);
    EXPECT_TRUE(mr::ReferenceEquals(target->ModifyMaterial(uiMaterial), uiMaterial));
    EXPECT_FALSE(IsNull(target->parentClipMask));
    target->RefreshClipParent();
    EXPECT_TRUE(IsNull(target->parentClipMask));
    EXPECT_FALSE(Renderer(target).cull);
    EXPECT_FALSE(Renderer(target).clipping);

    // Culling: invalid culls whatever the rectangle; the same state twice raises the event once.
    int32_t raised = 0;
    target->get_onCullStateChanged()->AddListener(
        mr::New<System::Action<bool>>(mr::FromLambda([&raised](bool) { ++raised; })));
    target->ApplyCulling(Rect(0, 0, 640, 480), false);
    target->ApplyCulling(Rect(0, 0, 640, 480), false);
    EXPECT_TRUE(Renderer(target).cull);
    EXPECT_EQ(raised, 1);
    target->ApplyCulling(Rect(0, 0, 640, 480), true);
    EXPECT_FALSE(Renderer(target).cull);
    target->ApplyCulling(Rect(200, 200, 10, 10), true); // valid, but apart from the graphic
    EXPECT_TRUE(Renderer(target).cull);
    EXPECT_EQ(raised, 3);
}

class RectClip : public Masking
{
protected:
    GameObject* root = nullptr;
    GameObject* maskNode = nullptr;
    mr::Ref<RectClipMask> mask;

    // A 100 x 50 rect clip mask at (x, y) on a canvas of the given render mode.
    void Scene(int32_t renderMode, float x = 10, float y = 20)
    {
        root = &CanvasRoot(renderMode);
        maskNode = &RectNode("Mask", root);
        W(*maskNode)->get_transform()->set_localPosition(Vector3(x, y, 0));
        mask = Add<RectClipMask>(*maskNode);
    }
    mr::Ref<MaskableUiGraphic> Target(const char* name, GameObject* parent, float width = 200, float height = 100)
    {
        GameObject& node = RectNode(name, parent, width, height);
        W(node)->get_transform()->set_localPosition(Vector3(0, 0, 0)); // at its parent's corner
        return Maskable(node);
    }
    static std::string RectText(Rect r)
    {
        return std::to_string(int(r.m_XMin)) + "," + std::to_string(int(r.m_YMin)) + "," + std::to_string(int(r.m_Width)) + "," +
               std::to_string(int(r.m_Height));
    }
};

TEST_F(RectClip, FramesOfChangedUnchangedMovedAndRemovedTargets)
{
    Scene(0);
    mr::Ref<MaskableUiGraphic> target = Target("Target", maskNode);
    ClipRegistry::get_Instance()->RunAllClippers();
    StandInRenderer& r = Renderer(target);
    EXPECT_TRUE(r.clipping);
    EXPECT_EQ(RectText(r.clipRect), "10,20,100,50");
    EXPECT_FALSE(r.cull);
    const int32_t clips = r.clipCalls;

    // Unchanged rectangle, unmoved target: nothing re-clipped or re-culled.
    r.cullSets = 0;
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_EQ(r.clipCalls, clips);
    EXPECT_EQ(r.cullSets, 0);
    // Moved target: culling re-evaluated (it now lies outside), the rectangle not handed again.
    r.hasMoved = true;
    target->get_transform()->set_localPosition(Vector3(500, 400, 0));
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_EQ(r.clipCalls, clips);
    EXPECT_TRUE(r.cull);
    r.hasMoved = false;
    target->get_transform()->set_localPosition(Vector3(0, 0, 0));
    // A changed rectangle: handed to every target, culling re-evaluated.
    W(*maskNode)->get_transform()->set_localPosition(Vector3(30, 20, 0));
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_EQ(RectText(r.clipRect), "30,20,100,50");
    EXPECT_FALSE(r.cull);

    // Removing a target hands it an invalid rectangle at once.
    mask->RemoveTarget(mr::Ref<ClipTarget>(target.get()));
    EXPECT_FALSE(r.clipping);
    EXPECT_TRUE(mask->get_isActiveAndEnabled());
    // Disabled, the mask lets every point through.
    NativeOf(mask)->SetEnabled(false);
    EXPECT_TRUE(mask->IsLocationValid(Vector2(1000, 1000), nullptr));
}

TEST_F(RectClip, NestedDisjointMasksCullAndScreenSpaceAloneCullsOffCanvas)
{
    Scene(0);
    GameObject& innerNode = RectNode("Inner", maskNode);
    W(innerNode)->get_transform()->set_localPosition(Vector3(300, 0, 0)); // apart from the outer mask
    Add<RectClipMask>(innerNode);
    mr::Ref<MaskableUiGraphic> inner = Target("InnerTarget", &innerNode, 10, 10);
    Renderer(inner).hasMoved = true; // a renderer new to its canvas reports that it moved
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_TRUE(Renderer(inner).cull);
    EXPECT_FALSE(Renderer(inner).clipping); // the rectangle is not valid

    // Scrolled fully off a screen-space canvas: culled. On a world-space canvas: never for that.
    for (int32_t mode : {1, 2})
    {
        g_StandInCanvases.clear();
        harness.DestroyAllObjects();
        ClipRegistry::get_Instance()->clippers->Clear();
        Scene(mode, 2000, 2000);
        mr::Ref<MaskableUiGraphic> target = Target("Target", maskNode, 10, 10);
        ClipRegistry::get_Instance()->RunAllClippers();
        EXPECT_EQ(Renderer(target).cull, mode == 1) << mode;
        EXPECT_TRUE(Renderer(target).clipping);
    }
}

TEST_F(RectClip, NoCanvasAboveDoesNothingAndAThrowingListenerIsContained)
{
    GameObject& loose = RectNode("Loose");
    mr::Ref<RectClipMask> alone = Add<RectClipMask>(loose);
    mr::Ref<MaskableUiGraphic> target = Maskable(RectNode("Target", &loose));
    alone->ApplyClipping();
    EXPECT_EQ(Renderer(target).clipCalls, 0);
    EXPECT_FALSE(Renderer(target).cull);

    // A listener that disables another target mid-walk removes it from the set: the walk goes on
    // over its copy, and this frame's other clippers still run.
    Scene(0);
    mr::Ref<MaskableUiGraphic> first = Target("First", maskNode, 10, 10);
    mr::Ref<MaskableUiGraphic> second = Target("Second", maskNode, 10, 10);
    first->get_transform()->set_localPosition(Vector3(500, 0, 0)); // gets culled
    second->get_transform()->set_localPosition(Vector3(500, 0, 0));
    auto disableBoth = [first, second](bool) {
        NativeOf(first)->SetEnabled(false);
        NativeOf(second)->SetEnabled(false);
    };
    first->get_onCullStateChanged()->AddListener(mr::New<System::Action<bool>>(mr::FromLambda(disableBoth)));
    second->get_onCullStateChanged()->AddListener(mr::New<System::Action<bool>>(mr::FromLambda(disableBoth)));
    harness.Log().Clear();
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    EXPECT_EQ(mask->clipTargets->get_Count(), 0);

    // A listener that throws: logged once, and the next clipper of the frame still clips.
    GameObject& otherNode = RectNode("OtherMask", root);
    Add<RectClipMask>(otherNode);
    mr::Ref<MaskableUiGraphic> throwing = Target("Throwing", maskNode, 10, 10);
    throwing->get_transform()->set_localPosition(Vector3(500, 0, 0));
    Renderer(throwing).hasMoved = true;
    throwing->get_onCullStateChanged()->AddListener(mr::New<System::Action<bool>>(
        mr::FromLambda([](bool) { mr::Throw<System::InvalidOperationException>(mr::String::FromUtf8("listener failed")); })));
    mr::Ref<MaskableUiGraphic> later = Target("Later", &otherNode, 10, 10);
    ClipRegistry::get_Instance()->RunAllClippers();
    EXPECT_EQ(Logged("listener failed"), 1u);
    EXPECT_TRUE(Renderer(later).clipping);
}

TEST_F(RectClip, ASteadyFrameOf200UnmovedTargetsAllocatesNothingAndCallsNoRenderer)
{
    Scene(0);
    std::vector<mr::Ref<MaskableUiGraphic>> targets;
    for (int i = 0; i < 200; ++i)
        targets.push_back(Target("Target", maskNode, 10, 10));
    mask->ApplyClipping();
    mask->ApplyClipping(); // warm: the pooled snapshot list reaches its size
    for (auto& [renderer, record] : g_StandInRenderers)
    {
        record.clipCalls = 0;
        record.cullSets = 0;
    }
    const size_t before = GC_get_total_bytes();
    mask->ApplyClipping();
    EXPECT_EQ(GC_get_total_bytes(), before);
    for (auto& [renderer, record] : g_StandInRenderers)
    {
        EXPECT_EQ(record.clipCalls, 0);
        EXPECT_EQ(record.cullSets, 0);
    }
}
} // namespace
