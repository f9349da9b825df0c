// Canvases, canvas groups and canvas renderers: defaults and setter clamps, list membership
// through nesting and override sorting, the root rect-transform update, the hierarchy rebuild
// with placeholders and absolute depths, the stored forms, the group alpha, and the renderer's
// dirty masks and accounting.
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace CanvasTest;
namespace Dirty = UI::CanvasRendererDirty;

namespace
{
// Lets ObjectTransferVia write and read a canvas group under its own root type name, as
// CanvasTypeName does for canvases.
struct GroupTypeName
{
    static constexpr const char* kTypeName = "CanvasGroup";
};

// Maps every reference it is shown to id + 1000.
class ShiftIDs : public GenerateIDFunctor
{
public:
    // Zero stays zero, so an empty reference is not turned into id 1000. Any other id moves, for
    // example 12 to 1012.
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override { return instanceID != 0 ? instanceID + 1000 : 0; }
};

// Inclusive at eps. A NaN on either side gives false, because the comparison with NaN fails, so a
// broken computation cannot pass.
bool Near(float a, float b, float eps = 1e-3f)
{
    return std::fabs(a - b) <= eps;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CanvasState : public CanvasFixture
{
};
} // namespace

TEST_F(CanvasState, DefaultsAndSetterClamps)
{
    GameObject* go = MakeUIObject("root");
    // Uses Add and not AddCanvas, which would set a render mode and hide the default.
    Canvas* canvas = Add<Canvas>(*go, ClassType::Canvas);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_TRUE(canvas->GetReceivesEvents());

    canvas->SetScaleFactor(0.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    // NaN has to end at the floor like zero does: the overlay rect is the screen size divided by
    // this factor, so a stored NaN would spread into the layout.
    canvas->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    canvas->CheckConsistency(); // the load floor is ten times the setter's
    EXPECT_EQ(canvas->GetScaleFactor(), 0.001f);
    // The floor applies to negative input as well: -3 becomes 0.0001.
    canvas->SetReferencePixelsPerUnit(-3.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 0.0001f);
}

TEST_F(CanvasState, CameraModeWithoutCameraCountsAsOverlay)
{
    GameObject* go = MakeUIObject("root");
    Canvas* canvas = AddCanvas(*go, UI::kRenderModeScreenSpaceCamera);
    Camera* camera = MakeCamera("eye");
    canvas->SetWorldCamera(camera->GetInstanceID());
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);
    // Without a camera the reported mode changes while the stored one stays. GetRenderMode works
    // the mode out from the camera, so code that needs the author's setting has to ask for the
    // stored mode.
    canvas->SetWorldCamera(0);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderModeScreenSpaceCamera);
}

TEST_F(CanvasState, NestingOverrideSortingAndListMembership)
{
    GameObject* root = MakeUIObject("root");
    GameObject* child = MakeUIObject("child", root);
    Canvas* outer = AddCanvas(*root);
    Canvas* inner = AddCanvas(*child);
    Activate(*root);

    EXPECT_EQ(inner->GetParentCanvas(), outer);
    EXPECT_TRUE(manager->Contains(*outer));
    EXPECT_FALSE(manager->Contains(*inner));
    ASSERT_EQ(outer->GetNestedCanvases().size(), 1u);
    // For a canvas that is not listed, IndexOf returns the size of the list, not -1, so callers
    // have to compare with the size.
    EXPECT_EQ(manager->IndexOf(*inner), static_cast<int>(manager->GetCanvases().size()));

    // Sorting setters on a nested canvas that does not override sorting change nothing.
    outer->SetSortingOrder(7);
    // The setter is ignored, so the canvas's own order stays 0, and the reported order is the 7 of
    // the outer canvas.
    inner->SetSortingOrder(3);
    EXPECT_EQ(inner->GetOwnSortingOrder(), 0);
    EXPECT_EQ(inner->GetSortingOrder(), 7);

    // The frame clears the hierarchy flag first; otherwise the check after SetOverrideSorting
    // could pass on a mark left from activation.
    Frame();
    EXPECT_EQ(outer->GetDirtyFlags() & UI::kCanvasDirtyHierarchy, 0);
    // Overriding moves the canvas from its parent's nested list to the manager's list. It must be
    // in exactly one of the two, and the parent has to rebuild because it loses a nested canvas.
    inner->SetOverrideSorting(true);
    EXPECT_TRUE(manager->Contains(*inner));
    EXPECT_TRUE(outer->GetNestedCanvases().empty());
    EXPECT_NE(outer->GetDirtyFlags() & UI::kCanvasDirtyHierarchy, 0);
    inner->SetSortingOrder(3);
    EXPECT_EQ(inner->GetSortingOrder(), 3);
    // Switching the override off makes the opposite move, out of the manager's list and back under
    // the parent.
    inner->SetOverrideSorting(false);
    EXPECT_FALSE(manager->Contains(*inner));
    EXPECT_EQ(outer->GetNestedCanvases().size(), 1u);

    // A root ignores override sorting; disabling the inner canvas takes it off its parent.
    outer->SetOverrideSorting(true);
    EXPECT_FALSE(outer->GetOverrideSorting());
    inner->SetEnabled(false);
    EXPECT_TRUE(outer->GetNestedCanvases().empty());
    EXPECT_EQ(inner->GetParentCanvas(), nullptr);

    // A canvas destroyed between two others hands its nested canvas to the one above.
    inner->SetEnabled(true);
    GameObject* leaf = MakeUIObject("leaf", child);
    Canvas* innermost = AddCanvas(*leaf);
    // The tree is already awake, so the new leaf is activated by itself and its root is not
    // activated a second time.
    leaf->Activate();
    ASSERT_EQ(innermost->GetParentCanvas(), inner);
    // Destroys the canvas component, not its game object: "child" and the leaf below it stay, so
    // the innermost canvas has to find a new parent.
    DestroyObjectHighLevel(inner, true);
    EXPECT_EQ(innermost->GetParentCanvas(), outer);
    ASSERT_EQ(outer->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(outer->GetNestedCanvases()[0], innermost);
}

TEST_F(CanvasState, OverlayRectTransformCoversTheScreen)
{
    GameObject* go = MakeUIObject("root");
    // A position the canvas has to overwrite, to show that an overlay root does not keep what was
    // set on its transform.
    go->QueryTransform()->SetLocalPosition(Vector3f(3, 4, 5));
    Canvas* canvas = AddCanvas(*go);
    Activate(*go);
    // Set after activation and checked without a frame, so the setter itself has to update the
    // rect. At factor 2 the 256 x 128 screen gives a size of 128 x 64 units, a position at the
    // screen's centre (128, 64), and a scale of 2 that brings the size back to pixels.
    canvas->SetScaleFactor(2.0f);
    RectTransform* rt = canvas->GetRectTransform();
    EXPECT_EQ(rt->GetSizeDelta(), Vector2f(128, 64));
    EXPECT_EQ(rt->GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rt->GetAnchorMax(), Vector2f(0, 0));
    EXPECT_EQ(rt->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rt->GetLocalPosition(), Vector3f(128, 64, 0));
    EXPECT_EQ(rt->GetLocalScale(), Vector3f(2, 2, 2));
}

TEST_F(CanvasState, CameraRectTransformFollowsTheCamera)
{
    Camera* camera = MakeCamera("eye", 0.0f, Vector3f(1, 2, -10));
    camera->SetFov(60.0f);
    const struct
    {
        float planeDistance;
        int screenHeight;
        // World units per pixel: the height the camera sees at the plane distance, 2 * distance *
        // tan(fov / 2), over the screen height. With a field of view of 60 degrees and 100 pixels,
        // distance 50 gives about 0.577 and distance 10 about 0.115. A screen height of 0 would
        // divide by zero, so the scale has to be 1.
        float expectedUnit;
    } rows[] = {
        {50.0f, 100, 2.0f * 50.0f * std::tan(30.0f * 3.1415927f / 180.0f) / 100.0f},
        {10.0f, 100, 2.0f * 10.0f * std::tan(30.0f * 3.1415927f / 180.0f) / 100.0f},
        {50.0f, 0, 1.0f},
    };
    for (const auto& row : rows)
    {
        // The screen is changed before the canvas is made, because activation and the update below
        // both work from it.
        m_Screen.width = 200;
        m_Screen.height = row.screenHeight;
        GameObject* go = MakeUIObject("cam-canvas");
        Canvas* canvas = AddCanvas(*go, UI::kRenderModeScreenSpaceCamera);
        canvas->SetWorldCamera(camera->GetInstanceID());
        canvas->SetPlaneDistance(row.planeDistance);
        Activate(*go);
        canvas->UpdateCanvasRectTransform(true);
        const Vector3f scale = canvas->GetRectTransform()->GetLocalScale();
        EXPECT_TRUE(Near(scale.x, row.expectedUnit, 1e-5f)) << scale.x << " vs " << row.expectedUnit;
        // The canvas lies the plane distance in front of the camera along z: from -10 it lands at
        // 40 for distance 50 and at 0 for distance 10.
        EXPECT_TRUE(CameraTest::NearVector(go->QueryTransform()->GetPosition(), Vector3f(1, 2, -10 + row.planeDistance)));
        // A canvas that is an ancestor of its camera is not moved.
        GameObject* holder = MakeUIObject("holder");
        Canvas* above = AddCanvas(*holder, UI::kRenderModeScreenSpaceCamera);
        Camera* inside = MakeCamera("inside", 0.0f, Vector3f(0, 0, 0));
        // With the camera below the canvas, moving the canvas would carry the camera along, and
        // the target position would move with it.
        holder->QueryTransform()->AttachChildInternal(*inside->GetGameObject()->QueryTransform());
        above->SetWorldCamera(inside->GetInstanceID());
        Activate(*holder);
        // Placed after activation, so that the call below is the one step that could still move it
        // from (7, 7, 7).
        holder->QueryTransform()->SetPosition(Vector3f(7, 7, 7));
        above->PlaceCanvasInFrontOfCamera();
        EXPECT_EQ(holder->QueryTransform()->GetPosition(), Vector3f(7, 7, 7));
    }
}

TEST_F(CanvasState, HierarchyRebuildPlacesNestedCanvasesAndNumbersDepths)
{
    // Objects are made in the order they are to be drawn, since the rebuild numbers children in
    // sibling order. The holder has no renderer and stands between the nested canvas and n1, to
    // show that the search goes deeper than direct children.
    GameObject* root = MakeUIObject("root");
    GameObject* a = MakeUIObject("a", root);
    GameObject* nested = MakeUIObject("nested", root);
    GameObject* holder = MakeUIObject("holder", nested);
    GameObject* n1 = MakeUIObject("n1", holder);
    GameObject* n2 = MakeUIObject("n2", nested);
    GameObject* b = MakeUIObject("b", root);
    Canvas* outer = AddCanvas(*root);
    Canvas* inner = AddCanvas(*nested);
    CanvasRenderer* ra = AddRenderer(*a);
    CanvasRenderer* rn1 = AddRenderer(*n1);
    CanvasRenderer* rn2 = AddRenderer(*n2);
    CanvasRenderer* rb = AddRenderer(*b);
    // A depth of -1 marks a renderer that no canvas has placed yet.
    EXPECT_EQ(ra->GetAbsoluteDepth(), -1);
    Activate(*root);
    Frame();

    // The parent's list: a, one placeholder for the nested canvas, b; the nested renderers only in
    // the nested canvas's list.
    const dynamic_array<UI::CanvasElement>& elements = outer->GetElements();
    // Asserted because the next lines index the first three elements.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_FALSE(elements[0].placeholder);
    EXPECT_TRUE(elements[1].placeholder);
    EXPECT_FALSE(elements[2].placeholder);
    EXPECT_EQ(inner->GetElements().size(), 2u);
    // This index is the nested canvas's place among its parent's placed nested canvases, not its
    // element position, which is 1 here.
    EXPECT_EQ(inner->GetOrderIndex(), 0.0f);
    EXPECT_EQ(ra->GetMainHandle().owner, outer);
    EXPECT_EQ(rn1->GetMainHandle().owner, inner);
    // Depths interleave the handles and the nested canvas's own.
    EXPECT_EQ(ra->GetAbsoluteDepth(), 0);
    // The nested canvas's renderers take the numbers at its placeholder: a is 0, n1 and n2 are 1
    // and 2, and b continues with 3. The placeholder and the holder use up no number.
    EXPECT_EQ(rn1->GetAbsoluteDepth(), 1);
    EXPECT_EQ(rn2->GetAbsoluteDepth(), 2);
    EXPECT_EQ(rb->GetAbsoluteDepth(), 3);

    // A pop instruction adds a second element after the children and doubles the contribution.
    Mesh* quad = MakeQuad(0, 0, 10, 10);
    Material* material = MakeMaterial();
    Show(*ra, *quad, *material);
    Frame();
    // Only a has a mesh, so its four vertices are the whole total; renderers without geometry add
    // nothing.
    EXPECT_EQ(outer->GetVertexTotal(), 4u);
    // The element count goes from 3 to 4. The same quad is counted for both of a's elements, so
    // vertices go from 4 to 8 and indices from 6 to 12.
    ra->SetHasPopInstruction(true);
    Frame();
    EXPECT_EQ(outer->GetElements().size(), 4u);
    EXPECT_EQ(outer->GetVertexTotal(), 8u);
    EXPECT_EQ(outer->GetIndexTotal(), 12u);
    // Culling has to remove both contributions, the pop element's as well, to bring the total to
    // 0.
    ra->SetCull(true);
    Frame();
    EXPECT_EQ(outer->GetVertexTotal(), 0u);
}

TEST_F(CanvasState, NestedOrderIsAStrictWeakOrder)
{
    GameObject* root = MakeUIObject("root");
    std::vector<Canvas*> nested;
    // The nested canvases are added before the root has its canvas. That is allowed because
    // nothing is awake until Activate, which sees the finished tree.
    for (const char* name : {"u0", "u1", "u2", "p"})
        nested.push_back(AddCanvas(*MakeUIObject(name, root)));
    // Only the last nested canvas holds a renderer, so only it is placed.
    GameObject* item = MakeUIObject("r", nested[3]->GetGameObject());
    AddRenderer(*item);
    AddCanvas(*root);
    Activate(*root);
    Frame();
    // An order index of -1 means that the last rebuild did not place the canvas.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nested[i]->GetOrderIndex(), -1.0f) << i;
    // Unplaced ones are equal; a placed one (order index 0) comes before an unplaced one.
    EXPECT_FALSE(Canvas::NestedCanvasLess(nested[1], nested[0], true));
    // Both directions have to be false. If each unplaced canvas came before the other, the
    // comparison would break the rule that sorting relies on, and the sort's behaviour would be
    // undefined.
    EXPECT_FALSE(Canvas::NestedCanvasLess(nested[0], nested[1], true));
    // From here on slot 2 holds "p", the placed canvas, and no longer "u2".
    nested[2] = nested[3];
    EXPECT_EQ(nested[2]->GetOrderIndex(), 0.0f);
    // Comparing the raw numbers would put -1 before 0 and so unplaced canvases first; the
    // comparison has to treat -1 as last.
    EXPECT_TRUE(Canvas::NestedCanvasLess(nested[2], nested[1], true));
    EXPECT_FALSE(Canvas::NestedCanvasLess(nested[1], nested[2], true));
    // "p" was made last but leads the root's list, so the frame has sorted the list with this
    // order.
    EXPECT_EQ(nested[0]->GetRootCanvas().GetNestedCanvases()[0], nested[2]);
}

TEST_F(CanvasState, StoredFormInTheFiveTransferKinds)
{
    // Made without a game object, since writing and reading the stored form needs no tree.
    Canvas* canvas = Make<Canvas>(ClassType::Canvas);
    Camera* camera = MakeCamera("eye");
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    canvas->SetWorldCamera(camera->GetInstanceID());
    canvas->SetPlaneDistance(42.0f);
    ObjectTransferVia<CanvasTypeName> out{canvas};

    StoredObject stored = Store(out);
    const struct
    {
        const char* name;
        const char* type;
        uint32_t meta;
    } fields[] = {{"m_RenderMode", "int", 0}, {"m_Camera", "PPtr<Camera>", 0}, {"m_PlaneDistance", "float", 0},
        {"m_PixelPerfect", "bool", 0}, {"m_ReceivesEvents", "bool", 0}, {"m_OverrideSorting", "bool", 0},
        {"m_OverridePixelPerfect", "bool", 0}, {"m_SortingBucketNormalizedSize", "float", 0}, {"m_AdditionalShaderChannelsFlag", "int", 0},
        {"m_SortingLayerID", "int", 0x800001}, {"m_SortingOrder", "SInt16", 1}, {"m_TargetDisplay", "SInt8", 1}};
    // The walk starts at the first field and follows Next, so it checks the order as well as the
    // names. The null check after the loop fails if a field is added behind m_TargetDisplay.
    TypeTreeCursor field = stored.tree.Root().FindChild("m_RenderMode");
    for (const auto& f : fields)
    {
        ASSERT_FALSE(field.IsNull()) << f.name;
        EXPECT_STREQ(field.Name(), f.name);
        EXPECT_STREQ(field.Type(), f.type);
        // The mask keeps the two flag bits under test; differences in other bits do not fail the
        // check.
        EXPECT_EQ(field.GetNode().m_MetaFlag & 0x800001, f.meta) << f.name;
        field = field.Next();
    }
    EXPECT_TRUE(field.IsNull());
    EXPECT_EQ(stored.tree.Root().GetNode().m_Version, 3);
    TypeTreeCursor cameraField = stored.tree.Root().FindChild("m_Camera");
    // The flags of a reference sit on its two inner fields, while the m_Camera node itself has
    // neither of them.
    EXPECT_EQ(cameraField.FindChild("m_FileID").GetNode().m_MetaFlag & 0x800001, 0x800001u);
    EXPECT_EQ(cameraField.FindChild("m_PathID").GetNode().m_MetaFlag & 0x800001, 0x800001u);

    // Binary round trip, then the checked read of a version-2 layout (no channel flags): 25.
    Canvas* back = Make<Canvas>(ClassType::Canvas);
    ObjectTransferVia<CanvasTypeName> in{back};
    // The plain binary read has no type tree to match fields with, so it works only if writing and
    // reading visit the fields in the same order.
    ReadBytes<BinaryReadTransfer>(WriteBytes(out), in);
    EXPECT_EQ(back->GetPlaneDistance(), 42.0f);
    EXPECT_EQ(back->GetStoredRenderMode(), UI::kRenderModeScreenSpaceCamera);
    // The source canvas never had channels set, so 0 is what was stored; the 25 expected further
    // down has to come from the upgrade.
    EXPECT_EQ(back->GetAdditionalShaderChannels(), 0);
    StoredObject old = Store(out);
    // Only the version number changes. The bytes still carry 0 for the channels, so a result of 25
    // shows that the version alone decides, while the plane distance is still read from the data.
    old.tree.NodeAt(0).m_Version = 2;
    Canvas* legacy = Make<Canvas>(ClassType::Canvas);
    ObjectTransferVia<CanvasTypeName> legacyIn{legacy};
    CheckedRead(old.tree, old.bytes, legacyIn);
    EXPECT_EQ(legacy->GetAdditionalShaderChannels(), 25);
    EXPECT_EQ(legacy->GetPlaneDistance(), 42.0f);

    // The remap transfer rewrites the camera reference.
    ShiftIDs shift;
    ReferenceRemapTransfer remap(0, true);
    // The transfer is given a pointer to the functor, which therefore has to live as long as the
    // transfer does; declared first, it is destroyed last.
    remap.SetGenerateIDFunctor(&shift);
    canvas->TransferRemapPPtr(remap);
    // Compares ids and not objects, because the shifted id is not meant to name a camera.
    EXPECT_EQ(canvas->GetWorldCameraID(), camera->GetInstanceID() + 1000);
}

TEST_F(CanvasState, CanvasGroupAlphaBroadcastAndWalk)
{
    GameObject* root = MakeUIObject("root");
    GameObject* middle = MakeUIObject("middle", root);
    GameObject* leaf = MakeUIObject("leaf", middle);
    CanvasGroup* top = Add<CanvasGroup>(*root, ClassType::CanvasGroup);
    CanvasGroup* mid = Add<CanvasGroup>(*middle, ClassType::CanvasGroup);
    Activate(*root);

    const struct
    {
        // NaN ends at 1, the opaque end, and not at 0, so a broken value does not hide the group.
        float in, stored;
    } clamps[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const auto& c : clamps)
    {
        // Put back to 0.75 before each row, so the expected value has to come from the second call
        // and cannot be left over from the row before.
        top->SetAlpha(0.75f);
        top->SetAlpha(c.in);
        EXPECT_EQ(top->GetAlpha(), c.stored) << c.in;
    }

    // Broadcast only while enabled; enabling broadcasts.
    g_Events.clear();
    mid->SetEnabled(false);
    // Cleared again after disabling, so that an event sent by SetEnabled itself is not taken for
    // one from SetAlpha.
    g_Events.clear();
    mid->SetAlpha(0.5f);
    EXPECT_TRUE(g_Events.empty());
    // The alpha changed silently while the group was disabled, so enabling has to tell the
    // children or they would keep a result computed without it. The event is looked for on the
    // leaf, two steps from the group's root.
    mid->SetEnabled(true);
    EXPECT_NE(std::find(g_Events.begin(), g_Events.end(), "leaf.OnCanvasGroupChanged"), g_Events.end());
    // Re-parenting a transform below the group broadcasts from it.
    GameObject* stray = MakeUIObject("stray");
    Activate(*stray);
    g_Events.clear();
    // Uses SetParent and not AttachChildInternal, which the fixture uses to build trees before
    // they wake. The moved object itself has to get the message, since its inherited alpha has
    // changed.
    stray->QueryTransform()->SetParent(middle->QueryTransform());
    EXPECT_NE(std::find(g_Events.begin(), g_Events.end(), "stray.OnCanvasGroupChanged"), g_Events.end());

    // The walk: 0.5 (mid) x 0.25 (top) x factor; a disabled group counts nothing; a group that
    // ignores parents cuts the rest off.
    top->SetAlpha(0.25f);
    Transform* leafTransform = leaf->QueryTransform();
    // 0.5 * 0.25 * 0.5 = 0.0625.
    EXPECT_FLOAT_EQ(UI::ComputeGroupAlpha(leafTransform, nullptr, 0.5f), 0.0625f);
    // The second argument is where the walk stops, and the group on that transform is not counted:
    // mid's 0.5 remains and top's 0.25 is left out.
    EXPECT_FLOAT_EQ(UI::ComputeGroupAlpha(leafTransform, root->QueryTransform(), 1.0f), 0.5f);
    mid->SetEnabled(false);
    // The disabled group is skipped but does not end the walk, so top's 0.25 still counts.
    EXPECT_FLOAT_EQ(UI::ComputeGroupAlpha(leafTransform, nullptr, 1.0f), 0.25f);
    mid->SetEnabled(true);

    // The stored form: four fields, aligned.
    ObjectTransferVia<GroupTypeName> out{mid};
    EXPECT_EQ(WriteBytes(out).size() % 4, 0u);
    StoredObject stored = Store(out);
    EXPECT_FALSE(stored.tree.Root().FindChild("m_IgnoreParentGroups").IsNull());
    // Reads mid's data into a different group, so the 0.5 below shows that the alpha came through
    // the stored form.
    CanvasGroup* cut = Add<CanvasGroup>(*leaf, ClassType::CanvasGroup);
    ObjectTransferVia<GroupTypeName> in{cut};
    CheckedRead(stored.tree, stored.bytes, in);
    EXPECT_EQ(cut->GetAlpha(), 0.5f);
    EXPECT_FALSE(cut->GetIgnoreParentGroups());
}

TEST_F(CanvasState, RendererDirtyMasksAndSynchronisation)
{
    GameObject* root = MakeUIObject("root");
    GameObject* item = MakeUIObject("item", root);
    Canvas* canvas = AddCanvas(*root);
    CanvasRenderer* renderer = AddRenderer(*item);
    Activate(*root);
    Frame();
    Mesh* quad = MakeQuad(0, 0, 20, 10);
    Material* material = MakeMaterial();
    Material* other = MakeMaterial("other");

    // The rows run in order on one renderer and build on each other: "same material" and "same
    // clipping" mean something only after the row that set the value. A new row has to fit the
    // state left by those above it.
    const struct Row
    {
        const char* what;
        // Plain function pointers, which lambdas without captures convert to. That is why each row
        // receives the renderer, mesh and both materials as arguments, even those it does not use.
        void (*op)(CanvasRenderer&, Mesh&, Material&, Material&);
        // The exact flags expected, 0 for no mark. Equal materials and clip rects are filtered
        // out, but an equal colour still marks the renderer.
        uint16_t mask;
    } rows[] = {
        {"SetMesh", [](CanvasRenderer& r, Mesh& m, Material&, Material&) { r.SetMesh(&m); }, Dirty::kSetMesh},
        {"materials", [](CanvasRenderer& r, Mesh&, Material& a, Material&) { r.SetMaterialCount(1); r.SetMaterial(&a, 0); }, Dirty::kMaterialsChange},
        {"same material", [](CanvasRenderer& r, Mesh&, Material& a, Material&) { r.SetMaterial(&a, 0); }, 0},
        {"other material", [](CanvasRenderer& r, Mesh&, Material&, Material& b) { r.SetMaterial(&b, 0); }, Dirty::kMaterialsChange},
        {"clipping", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.EnableRectClipping(Vector4f(1, 2, 3, 4)); }, Dirty::kClippingChange},
        {"same clipping", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.EnableRectClipping(Vector4f(1, 2, 3, 4)); }, 0},
        {"colour", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.SetColor(ColorRGBAf(1, 0, 0, 1)); }, Dirty::kColorChange},
        {"same colour", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.SetColor(ColorRGBAf(1, 0, 0, 1)); }, Dirty::kColorChange},
        {"cull", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.SetCull(true); }, Dirty::kCullChange},
        {"group", [](CanvasRenderer& r, Mesh&, Material&, Material&) {
             MessageData data;
             // Sent straight to the renderer, so the row tests its message handler without needing
             // a canvas group in the tree.
             SendMessageToObject(r, kCanvasGroupChanged, data);
         }, Dirty::kGroupChange},
        {"transform", [](CanvasRenderer& r, Mesh&, Material&, Material&) {
             r.GetGameObject()->QueryTransform()->SetLocalPosition(Vector3f(5, 6, 0));
             // Hands the transform change on to the renderer at once. Waiting for a frame would
             // not do, because the frame also consumes the mark that the row has to read.
             CanvasRenderer::ProcessTransformChanges();
         }, Dirty::kTransformChange},
        {"Clear", [](CanvasRenderer& r, Mesh&, Material&, Material&) { r.Clear(); }, Dirty::kClear},
    };
    for (const Row& row : rows)
    {
        // The frame takes up the marks of the previous row. The assertion after it stops the test
        // if one stays, since later masks would then be mixed.
        Frame();
        ASSERT_EQ(renderer->GetDirtyFlags(), 0) << row.what;
        row.op(*renderer, *quad, *material, *other);
        EXPECT_EQ(renderer->GetDirtyFlags(), row.mask) << row.what;
        // The manager counts renderers, not changes: the "materials" row makes two calls and still
        // counts as 1.
        EXPECT_EQ(manager->GetDirtyRendererCount(canvas), row.mask != 0 ? 1u : 0u) << row.what;
    }
    // Registration sets 0xbff.
    Frame();
    canvas->SetDirty(UI::kCanvasDirtyHierarchy);
    // Called directly and not through Frame, which would go on to synchronise the renderer and
    // clear the flags before they can be read.
    canvas->UpdateHierarchy();
    EXPECT_EQ(renderer->GetDirtyFlags(), Dirty::kRegistration);

    // After the update the element carries the renderer's state.
    renderer->SetCull(false);
    Show(*renderer, *quad, *other);
    renderer->SetColor(ColorRGBAf(0, 1, 0, 0.5f));
    renderer->EnableRectClipping(Vector4f(1, 2, 3, 4));
    Frame();
    // Taken after the frame, because a rebuild may replace the elements and leave an earlier
    // reference dangling.
    const UI::CanvasElement& e = canvas->GetElements()[0];
    EXPECT_EQ(e.materials[0], other->GetInstanceID());
    EXPECT_EQ(e.drawCount, 1);
    EXPECT_EQ(e.meshData, renderer->GetMainHandle().owner->GetElements()[0].meshData);
    EXPECT_EQ(e.subMeshes[0].vertexCount, 4u);
    EXPECT_EQ(e.color.g, 1.0f);
    EXPECT_TRUE(e.clippingEnabled);
    EXPECT_EQ(e.clipRect.w, 4.0f);
    // All four corners have z = 0 and the item is not rotated, so the element counts as flat.
    EXPECT_TRUE(e.flat);
    // The item was moved by (5, 6) in the "transform" row, which shifts both ends of the bounds;
    // the width stays the quad's 20.
    EXPECT_EQ(e.canvasBounds.max.x - e.canvasBounds.min.x, 20.0f);
    EXPECT_EQ(canvas->GetVertexTotal(), 4u);
    EXPECT_EQ(canvas->GetIndexTotal(), 6u);
}

TEST_F(CanvasState, RendererMessagesAndTextures)
{
    // There is no canvas above this item: the setters and their messages have to work on a
    // renderer that nothing draws.
    GameObject* go = MakeUIObject("item");
    CanvasRenderer* renderer = AddRenderer(*go);
    Activate(*go);
    Material* material = MakeMaterial();
    renderer->SetMaterialCount(2);
    // With two materials the valid indices are 0 and 1, so these are the nearest values outside on
    // either side.
    for (int index : {-1, 2})
    {
        m_Log.Clear();
        renderer->SetMaterial(material, index);
        EXPECT_EQ(m_Log.Count("Failed setting material. Index is out of bounds."), 1u) << index;
    }
    // The rejected calls must not have written to a neighbouring slot: both still hold 0.
    EXPECT_EQ(renderer->GetMaterial(0), 0);
    EXPECT_EQ(renderer->GetMaterial(1), 0);

    Mesh* nine = MakeQuad(0, 0, 1, 1, ColorRGBA32(255, 255, 255, 255), 9);
    // Nine is the first count above the limit of 8, so it triggers the warning with a single extra
    // submesh.
    nine->SetSubMeshCount(9, false);
    m_Log.Clear();
    renderer->SetMesh(nine);
    EXPECT_EQ(m_Log.Count("Mesh 'quad' has more than the 8 submeshes. Extra submeshes will be ignored."), 1u);

    // Another size with the same id and format marks nothing.
    CameraTest::TargetTextureStandIn* texture = CameraTest::TargetTextureStandIn::Make();
    // Registered with the fixture, which destroys it in TearDown.
    m_Owned.push_back(texture->GetInstanceID());
    renderer->SetTexture(texture);
    Frame();
    // Compared with a snapshot and not with 0, because this renderer belongs to no canvas and the
    // frame need not have cleared its flags.
    const uint16_t before = renderer->GetDirtyFlags();
    texture->SetTexelSize(Vector2f(0.5f, 0.25f));
    renderer->SetTexture(texture);
    EXPECT_EQ(renderer->GetDirtyFlags(), before);
    // The new size is taken over although nothing was marked, so code that reads the texel size
    // cannot rely on the dirty flags to learn of a change.
    EXPECT_EQ(renderer->GetTexelSize().x, 0.5f);
}
