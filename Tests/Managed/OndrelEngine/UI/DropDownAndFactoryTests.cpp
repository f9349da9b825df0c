// The drop-down list and the control factory on the engine's own canvas (no drawing): a drop-down
// built by the factory under an overlay canvas, opened, chosen from and closed on a fake real-time
// clock, its popup's size, flip and sorting, the template checks and the faults of game-code
// makers; and the factory's hierarchies, rect values and constants, also without any resource.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Graphics/RawTextureGraphic.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Tests/Managed/OndrelEngine/UI/UiMesaFixture.h"
#include "Tests/Support/Managed/UIFixture/RelayFixture.h"

namespace UiGoldenTests
{
using OndrelEngine::UI::ControlFactory;
using OndrelEngine::UI::ControlFactorySprites;
using OndrelEngine::UI::DropDownItem;
using OndrelEngine::UI::DropDownList;
using Strings = std::vector<std::string>;

inline float g_RealTime = 0.0f;
inline bool g_Playing = true;

class DropDownScene : public UiControlsGoldenMesa
{
protected:
    Fake realTime{"OndrelEngine.Time::get_realtimeSinceStartup", +[]() { return g_RealTime; }};
    Fake playing{"OndrelEngine.Application::get_isPlaying", +[]() { return g_Playing; }};
    // The play flag under both spellings other tests fake it by.
    Fake playingCall{"OndrelEngine.Application::get_isPlaying()", +[]() { return g_Playing; }};
    GameObject* canvasRoot = nullptr;
    mr::Ref<ManagedGameObject> built;
    mr::Ref<DropDownList> list;
    std::vector<int32_t> values;
    mr::Ref<UiEventSystem> hub;

    DropDownScene()
    {
        g_RealTime = 0.0f;
        g_Playing = true;
    }
    // Destroyed objects go through the engine's deletion thread, as in the player.
    void SetUp() override
    {
        UiControlsGoldenMesa::SetUp();
        BatchDelete::Initialize();
    }
    void TearDown() override
    {
        harness.DestroyAllObjects();
        BatchDelete::Cleanup();
        UiControlsGoldenMesa::TearDown();
    }
    static mr::Ref<ManagedRect> RectOf(mr::Ref<ManagedGameObject> object) { return mr::Cast<ManagedRect>(object->get_transform()); }
    // The object at the path of child names below the root.
    static mr::Ref<ManagedGameObject> At(mr::Ref<ManagedGameObject> root, std::vector<std::string> path)
    {
        mr::Ref<OndrelEngine::Transform> t = root->get_transform();
        for (const std::string& name : path)
        {
            mr::Ref<OndrelEngine::Transform> found;
            for (int32_t i = 0; i < t->get_childCount() && found.ObjectStart() == nullptr; ++i)
                if (t->GetChild(i)->get_name().ToUtf8() == name)
                    found = t->GetChild(i);
            if (found.ObjectStart() == nullptr)
                return nullptr;
            t = found;
        }
        return t->get_gameObject();
    }
    // A factory drop-down of the options at (x, y) of an overlay canvas of 320 x 480, with a hub.
    void Build(std::vector<std::string> options, float x = 0, float y = 100)
    {
        screen.width = 320;
        screen.height = 480;
        hub = Add<UiEventSystem>(Node("Hub", nullptr, 0, 0, 1, 1));
        canvasRoot = &OverlayCanvas();
        built = ControlFactory::BuildDropDownList(ControlFactorySprites{});
        RectOf(built)->SetParent(Rect(*canvasRoot), false);
        RectOf(built)->set_anchoredPosition(Vector2(x, y));
        list = built->GetComponent<DropDownList>();
        list->RemoveAllOptions();
        mr::Ref<System::Collections::Generic::List<mr::String>> texts = mr::New<System::Collections::Generic::List<mr::String>>();
        for (const std::string& option : options)
            texts->Add(mr::String::FromUtf8(option.c_str()));
        list->AppendOptions(texts);
        list->valueChanged->AddListener(mr::New<System::Action<int32_t>>(mr::FromLambda([this](int32_t v) { values.push_back(v); })));
        Frames(1);
    }
    mr::Ref<PointerEventRecord> Tap() { return mr::New<PointerEventRecord>(hub); }
    // Frames until the popup is gone, on a real-time clock that moves as fast as the frames.
    void Settle(int frames = 20)
    {
        for (int i = 0; i < frames; ++i)
        {
            g_RealTime += 1.0f / 60.0f;
            Frames(1);
        }
    }
    std::string Caption() { return list->get_CaptionLabel()->get_Text().ToUtf8(); }
};

TEST_F(DropDownScene, OpeningListsTheOptionsAndChoosingClosesThePopup)
{
    Build({"A", "B", "C"});
    list->set_SelectedIndex(1);
    values.clear();
    EXPECT_EQ(Caption(), "B");
    list->OnPointerClicked(Tap());
    ASSERT_FALSE(IsNull(list->listInstance));

    // Three items after the deactivated template item, named with their counts and texts.
    mr::Ref<ManagedGameObject> content = At(list->listInstance, {"Viewport", "Content"});
    ASSERT_FALSE(IsNull(content));
    Strings names;
    for (int32_t i = 0; i < content->get_transform()->get_childCount(); ++i)
        names.push_back(content->get_transform()->GetChild(i)->get_name().ToUtf8());
    EXPECT_EQ(names, (Strings{"Item", "Item 0: A", "Item 1: B", "Item 2: C"}));
    EXPECT_FALSE(content->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());
    ASSERT_EQ(list->openItems->get_Count(), 3);
    auto toggle = [&](int i) { return list->openItems->get_Item(i)->itemToggle; };
    EXPECT_FALSE(toggle(0)->get_isChecked());
    EXPECT_TRUE(toggle(1)->get_isChecked());
    EXPECT_FALSE(toggle(2)->get_isChecked());
    EXPECT_EQ(hub->get_selectedObject().ObjectStart(), toggle(1)->get_gameObject().ObjectStart());
    const float y0 = list->openItems->get_Item(0)->itemRect->get_anchoredPosition().y;
    const float y2 = list->openItems->get_Item(2)->itemRect->get_anchoredPosition().y;
    EXPECT_GT(y0, list->openItems->get_Item(1)->itemRect->get_anchoredPosition().y);
    EXPECT_GT(list->openItems->get_Item(1)->itemRect->get_anchoredPosition().y, y2);
    // Explicit navigation chained down the list; the ends keep the template item's.
    using OndrelEngine::UI::NavigationMode;
    EXPECT_EQ(toggle(0)->get_navigation().mode, NavigationMode::ExplicitNavigation);
    EXPECT_EQ(toggle(0)->get_navigation().selectOnDown.ObjectStart(), toggle(1).ObjectStart());
    EXPECT_EQ(toggle(1)->get_navigation().selectOnUp.ObjectStart(), toggle(0).ObjectStart());
    EXPECT_EQ(toggle(1)->get_navigation().selectOnRight.ObjectStart(), toggle(2).ObjectStart());
    EXPECT_EQ(toggle(2)->get_navigation().selectOnLeft.ObjectStart(), toggle(1).ObjectStart());
    EXPECT_EQ(toggle(0)->get_navigation().selectOnUp.ObjectStart(), nullptr);
    EXPECT_EQ(toggle(2)->get_navigation().selectOnDown.ObjectStart(), nullptr);

    // The popup sorts at 30000, the shield over the root canvas just below it on its layer.
    mr::Ref<OndrelEngine::Canvas> popupCanvas = list->listInstance->GetComponent<OndrelEngine::Canvas>();
    ASSERT_FALSE(IsNull(popupCanvas));
    EXPECT_TRUE(popupCanvas->get_overrideSorting());
    EXPECT_EQ(popupCanvas->get_sortingOrder(), 30000);
    ASSERT_FALSE(IsNull(list->clickShield));
    mr::Ref<OndrelEngine::Canvas> shieldCanvas = list->clickShield->GetComponent<OndrelEngine::Canvas>();
    EXPECT_EQ(shieldCanvas->get_sortingOrder(), 29999);
    EXPECT_EQ(shieldCanvas->get_sortingLayerID(), popupCanvas->get_sortingLayerID());
    EXPECT_EQ(list->clickShield->get_transform()->get_parent().ObjectStart(), Rect(*canvasRoot).ObjectStart());

    // Choosing the third: index 2, caption C, one event, the shield gone at once and the popup
    // after its fade in real time; opening again meanwhile does nothing.
    toggle(2)->OnPointerClicked(Tap());
    EXPECT_EQ(list->get_SelectedIndex(), 2);
    EXPECT_EQ(Caption(), "C");
    EXPECT_EQ(values, (std::vector<int32_t>{2}));
    EXPECT_TRUE(IsNull(list->clickShield));
    mr::Ref<ManagedGameObject> fading = list->listInstance;
    list->OpenList();
    EXPECT_EQ(list->listInstance.ObjectStart(), fading.ObjectStart());
    Settle();
    EXPECT_TRUE(IsNull(list->listInstance));
    EXPECT_TRUE(IsNull(fading));

    // The selected item chosen again: off and on at once, no event, closed.
    list->OnPointerClicked(Tap());
    ASSERT_FALSE(IsNull(list->listInstance));
    list->openItems->get_Item(2)->itemToggle->OnPointerClicked(Tap());
    EXPECT_TRUE(list->openItems->get_Item(2)->itemToggle->get_isChecked());
    EXPECT_EQ(values, (std::vector<int32_t>{2}));
    EXPECT_TRUE(IsNull(list->clickShield));
    Settle();
    EXPECT_TRUE(IsNull(list->listInstance));

    // A tap on the shield closes the popup too.
    list->OnPointerClicked(Tap());
    mr::Ref<OndrelEngine::UI::PushButton> shield = list->clickShield->GetComponent<OndrelEngine::UI::PushButton>();
    shield->OnPointerClicked(Tap());
    EXPECT_TRUE(IsNull(list->clickShield));
    Settle();
    EXPECT_TRUE(IsNull(list->listInstance));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(DropDownScene, TheSelectedIndexIsClampedAndQuietWhenUnchanged)
{
    Build({"A", "B", "C"});
    list->set_SelectedIndex(7);
    EXPECT_EQ(list->get_SelectedIndex(), 2);
    list->set_SelectedIndex(2);
    EXPECT_EQ(values, (std::vector<int32_t>{2}));
    list->RemoveAllOptions();
    EXPECT_EQ(Caption(), "");
    EXPECT_EQ(list->get_SelectedIndex(), 2);
    list->set_SelectedIndex(0); // no options while playing: nothing
    EXPECT_EQ(list->get_SelectedIndex(), 2);
    g_Playing = false; // outside play: the first slot, showing the empty option
    list->set_SelectedIndex(5);
    EXPECT_EQ(list->get_SelectedIndex(), 0);
    EXPECT_EQ(values, (std::vector<int32_t>{2, 0}));
    // A stored index past the end or below 0 shows the nearest option.
    list->set_Options(nullptr);
    EXPECT_EQ(harness.Log().Count("was set to none"), 1u);
    list->AppendOptions(mr::New<DropDownList::OptionList>());
    list->get_Options()->Add(mr::New<OndrelEngine::UI::DropDownOption>(mr::String::FromUtf8("only")));
    list->get_Options()->Add(nullptr);
    list->selectedIndex = -4;
    list->RefreshCaption();
    EXPECT_EQ(Caption(), "only");
    list->selectedIndex = 9;
    list->RefreshCaption();
    EXPECT_EQ(Caption(), "");
}

TEST_F(DropDownScene, ThePopupShrinksToItsItemsAndFlipsWhenItWouldLeaveTheCanvas)
{
    struct Row
    {
        float templateHeight;
        float y; // of the control on the canvas
        float listHeight;
        bool flipped;
    };
    for (const Row& row : {Row{150, 100, 40, false}, Row{30, 100, 30, false}, Row{150, -200, 40, true}})
    {
        Build({"A", "B"}, 0, row.y);
        // Item offsets 0: the content is exactly one item high.
        RectOf(At(built, {"Template", "Viewport", "Content"}))->set_sizeDelta(Vector2(0, 20));
        RectOf(At(built, {"Template"}))->set_sizeDelta(Vector2(0, row.templateHeight));
        list->OpenList();
        ASSERT_FALSE(IsNull(list->listInstance));
        mr::Ref<ManagedRect> popup = RectOf(list->listInstance);
        EXPECT_FLOAT_EQ(popup->get_rect().get_height(), row.listHeight) << row.templateHeight;
        EXPECT_EQ(popup->get_pivot().y == 0.0f, row.flipped) << row.y;
        EXPECT_EQ(popup->get_pivot().x, 0.5f);
        harness.DestroyAllObjects();
    }
}

// The popup's corners are taken once, before the flip on x: on a control turned a quarter round,
// a flip on the popup's own x moves it along the canvas's y, and the y test still reads where it
// was (inside), so it is not flipped on y although it now reaches below the canvas.
TEST_F(DropDownScene, TheCornersAreTakenOnceSoAnXFlipOfATurnedPopupLeavesTheYTestAlone)
{
    Build({"A", "B"}, 140, -100);
    RectOf(built)->set_localEulerAngles(OndrelEngine::Vector3(0, 0, 90)); // its x along the canvas's y
    RectOf(At(built, {"Template", "Viewport", "Content"}))->set_sizeDelta(Vector2(0, 20));
    // The popup beside the control's right end, 100 wide: along the canvas's y from 80 to 180
    // above the control, and across it from 13 to 53 beyond its centre, past the canvas's edge.
    mr::Ref<ManagedRect> popupTemplate = RectOf(At(built, {"Template"}));
    popupTemplate->set_anchorMin(Vector2(1, 0));
    popupTemplate->set_anchorMax(Vector2(1, 0));
    popupTemplate->set_pivot(Vector2(0, 1));
    popupTemplate->set_sizeDelta(Vector2(100, 150));
    list->OpenList();
    ASSERT_FALSE(IsNull(list->listInstance));
    mr::Ref<ManagedRect> popup = RectOf(list->listInstance);
    EXPECT_EQ(popup->get_pivot(), Vector2(1, 1)) << "flipped on x only";
    EXPECT_EQ(popup->get_anchorMin(), Vector2(0, 0));
    // Where it is now, it reaches below the canvas: fresh corners would have flipped it on y.
    mr::Array<OndrelEngine::Vector3> corners = mr::Array<OndrelEngine::Vector3>::New(4);
    popup->GetWorldCorners(corners);
    float lowest = 1e9f;
    for (int32_t k = 0; k < 4; ++k)
        lowest = std::min(lowest, Rect(*canvasRoot)->InverseTransformPoint(corners[k]).y);
    EXPECT_LT(lowest, -240.0f);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(DropDownScene, AMalformedTemplateLogsItsOneErrorAndOpensNothing)
{
    using Spoil = void (*)(mr::Ref<DropDownList>, mr::Ref<ManagedGameObject>);
    struct Row
    {
        const char* message;
        Spoil spoil;
    };
    const Row rows[] = {
        {"has no popup template", [](mr::Ref<DropDownList> list, mr::Ref<ManagedGameObject>) { list->set_PopupTemplate(nullptr); }},
        {"holds no active check toggle",
            [](mr::Ref<DropDownList>, mr::Ref<ManagedGameObject> built) {
                OndrelEngine::Object::DestroyImmediate(
                    mr::Ref<OndrelEngine::Object>(At(built, {"Template", "Viewport", "Content", "Item"})->GetComponent<CheckToggle>()));
            }},
        {"sits on the template itself",
            [](mr::Ref<DropDownList>, mr::Ref<ManagedGameObject> built) { At(built, {"Template"})->AddComponent(mr::TypeOf<CheckToggle>()); }},
        {"has no rect transform",
            [](mr::Ref<DropDownList>, mr::Ref<ManagedGameObject> built) {
                // The item moved under a plain object (a transform, not a rect transform).
                mr::Ref<ManagedGameObject> plain = mr::New<ManagedGameObject>(mr::String::FromUtf8("Plain"));
                plain->get_transform()->SetParent(At(built, {"Template", "Viewport"})->get_transform(), false);
                At(built, {"Template", "Viewport", "Content", "Item"})->get_transform()->SetParent(plain->get_transform(), false);
            }},
        {"item label of the popup template",
            [](mr::Ref<DropDownList> list, mr::Ref<ManagedGameObject>) { list->set_ItemLabel(list->get_CaptionLabel()); }},
        {"item image of the popup template",
            [](mr::Ref<DropDownList> list, mr::Ref<ManagedGameObject> built) {
                list->set_ItemIcon(At(built, {"Arrow"})->GetComponent<SpriteGraphic>());
            }},
    };
    for (const Row& row : rows)
    {
        Build({"A"});
        row.spoil(list, built);
        harness.Log().Clear();
        list->OpenList();
        EXPECT_TRUE(IsNull(list->listInstance)) << row.message;
        EXPECT_EQ(harness.Log().Entries().size(), 1u) << row.message;
        EXPECT_EQ(harness.Log().Count(row.message), 1u) << row.message;
        harness.DestroyAllObjects();
    }
}

TEST_F(DropDownScene, GameCodeMakersThatReturnNoPopupOrNoItemOpenNothingAndLeaveNothing)
{
    for (int32_t fault : {1, 2, 3})
    {
        Build({"A", "B"});
        // The same control made by game code: the factory's list replaced by a scripted one.
        mr::Ref<UIFixture::ScriptedDropDown> scripted =
            mr::Cast<UIFixture::ScriptedDropDown>(mr::Ref<mr::Object>::FromObject(built->AddComponent(mr::TypeOf<UIFixture::ScriptedDropDown>()).ObjectStart()));
        scripted->fault = fault;
        scripted->set_PopupTemplate(list->get_PopupTemplate());
        scripted->set_CaptionLabel(list->get_CaptionLabel());
        scripted->set_ItemLabel(list->get_ItemLabel());
        scripted->set_Options(list->get_Options());
        harness.Log().Clear();
        scripted->OpenList();
        if (fault == 3)
        {
            // No item could be made: the popup opens empty, said once.
            EXPECT_FALSE(IsNull(scripted->listInstance));
            EXPECT_EQ(scripted->openItems->get_Count(), 0);
            EXPECT_EQ(harness.Log().Count("could not be made; it was left out"), 1u);
        }
        else
        {
            EXPECT_TRUE(IsNull(scripted->listInstance)) << fault;
            EXPECT_TRUE(IsNull(scripted->clickShield)) << fault;
            EXPECT_EQ(harness.Log().Entries().size(), 1u) << fault;
        }
        EXPECT_FALSE(At(built, {"Template"})->get_activeSelf()) << fault;
        harness.DestroyAllObjects();
    }
}

TEST_F(DropDownScene, ADisabledControlKeepsItsFadingPopupAndADestroyedOneTakesItsShield)
{
    Build({"A", "B"});
    list->OpenList();
    list->CloseList();
    built->SetActive(false); // the delayed destruction stops with the control
    Settle();
    EXPECT_FALSE(IsNull(list->listInstance));
    built->SetActive(true);
    list->CloseList();
    Settle();
    EXPECT_TRUE(IsNull(list->listInstance));

    list->OpenList();
    mr::Ref<ManagedGameObject> shield = list->clickShield;
    ASSERT_FALSE(IsNull(shield));
    OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(list));
    Settle(2);
    EXPECT_TRUE(IsNull(shield));
}

// The factory: every builder's root without a parent and its tree on the root's layer, the full
// hierarchy also without any sprite, the rect values read back from the objects.
TEST_F(DropDownScene, TheFactoryBuildsEveryControlWithItsRectValues)
{
    using Builder = mr::Ref<ManagedGameObject> (*)(ControlFactorySprites);
    struct Built
    {
        const char* name;
        Builder build;
        int objects;
    };
    const Built builders[] = {{"Panel", &ControlFactory::BuildPanel, 1}, {"Button", &ControlFactory::BuildButton, 2},
        {"Text", &ControlFactory::BuildText, 1}, {"Image", &ControlFactory::BuildImage, 1}, {"RawImage", &ControlFactory::BuildRawImage, 1},
        {"Slider", &ControlFactory::BuildSlider, 6}, {"Scrollbar", &ControlFactory::BuildScrollBar, 3}, {"Toggle", &ControlFactory::BuildToggle, 4},
        {"InputField", &ControlFactory::BuildTextEntryField, 3}, {"Dropdown", &ControlFactory::BuildDropDownList, 13},
        {"Scroll View", &ControlFactory::BuildScrollView, 9}};
    std::map<std::string, mr::Ref<ManagedGameObject>> roots;
    for (const Built& b : builders)
    {
        mr::Ref<ManagedGameObject> root = b.build(ControlFactorySprites{});
        ASSERT_FALSE(IsNull(root)) << b.name;
        EXPECT_EQ(root->get_name().ToUtf8(), b.name);
        EXPECT_EQ(root->get_transform()->get_parent().ObjectStart(), nullptr) << b.name;
        int count = 0;
        std::function<void(mr::Ref<OndrelEngine::Transform>)> walk = [&](mr::Ref<OndrelEngine::Transform> t) {
            ++count;
            EXPECT_EQ(t->get_gameObject()->get_layer(), root->get_layer()) << b.name;
            EXPECT_FALSE(IsNull(mr::As<ManagedRect>(t))) << b.name;
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                walk(t->GetChild(i));
        };
        walk(root->get_transform());
        EXPECT_EQ(count, b.objects) << b.name;
        roots[b.name] = root;
    }

    struct RectRow
    {
        const char* control;
        std::vector<std::string> path;
        Vector2 anchorMin, anchorMax, pivot, position, size;
    };
    const Vector2 c(0.5f, 0.5f), z(0, 0), one(1, 1);
    const RectRow rows[] = {
        {"Panel", {}, z, one, c, z, z},
        {"Button", {}, c, c, c, z, Vector2(160, 30)},
        {"Button", {"Text"}, z, one, c, z, z},
        {"Image", {}, c, c, c, z, Vector2(100, 100)},
        {"Slider", {}, c, c, c, z, Vector2(160, 20)},
        {"Slider", {"Background"}, Vector2(0, 0.25f), Vector2(1, 0.75f), c, z, z},
        {"Slider", {"Fill Area"}, Vector2(0, 0.25f), Vector2(1, 0.75f), c, Vector2(-5, 0), Vector2(-20, 0)},
        {"Slider", {"Handle Slide Area"}, z, one, c, z, Vector2(-20, 0)},
        {"Scrollbar", {"Sliding Area"}, z, one, c, z, Vector2(-20, -20)},
        {"Toggle", {"Background"}, Vector2(0, 1), Vector2(0, 1), c, Vector2(10, -10), Vector2(20, 20)},
        {"Toggle", {"Background", "Checkmark"}, c, c, c, z, Vector2(20, 20)},
        {"Dropdown", {"Arrow"}, Vector2(1, 0.5f), Vector2(1, 0.5f), c, Vector2(-15, 0), Vector2(20, 20)},
        {"Dropdown", {"Template"}, z, Vector2(1, 0), Vector2(0.5f, 1), Vector2(0, 2), Vector2(0, 150)},
        {"Dropdown", {"Template", "Viewport"}, z, one, Vector2(0, 1), z, Vector2(-18, 0)},
        {"Dropdown", {"Template", "Viewport", "Content"}, Vector2(0, 1), one, Vector2(0.5f, 1), z, Vector2(0, 28)},
        {"Dropdown", {"Template", "Viewport", "Content", "Item"}, Vector2(0, 0.5f), Vector2(1, 0.5f), c, z, Vector2(0, 20)},
        {"Dropdown", {"Template", "Viewport", "Content", "Item", "Item Checkmark"}, Vector2(0, 0.5f), Vector2(0, 0.5f), c, Vector2(10, 0),
            Vector2(20, 20)},
        {"Dropdown", {"Template", "Scrollbar"}, Vector2(1, 0), one, one, z, Vector2(20, 0)},
        {"Scroll View", {}, c, c, c, z, Vector2(200, 200)},
        {"Scroll View", {"Viewport", "Content"}, Vector2(0, 1), one, Vector2(0, 1), z, Vector2(0, 300)},
        {"Scroll View", {"Scrollbar Horizontal"}, z, Vector2(1, 0), z, z, Vector2(0, 20)},
        {"Scroll View", {"Scrollbar Vertical"}, Vector2(1, 0), one, one, z, Vector2(20, 0)},
    };
    for (const RectRow& row : rows)
    {
        mr::Ref<ManagedGameObject> object = At(roots[row.control], row.path);
        const std::string where = std::string(row.control) + "/" + (row.path.empty() ? "" : row.path.back());
        ASSERT_FALSE(IsNull(object)) << where;
        mr::Ref<ManagedRect> rect = RectOf(object);
        EXPECT_EQ(rect->get_anchorMin(), row.anchorMin) << where;
        EXPECT_EQ(rect->get_anchorMax(), row.anchorMax) << where;
        EXPECT_EQ(rect->get_pivot(), row.pivot) << where;
        EXPECT_EQ(rect->get_anchoredPosition(), row.position) << where;
        EXPECT_EQ(rect->get_sizeDelta(), row.size) << where;
    }
    struct OffsetRow
    {
        const char* control;
        std::vector<std::string> path;
        Vector2 offsetMin, offsetMax;
    };
    for (const OffsetRow& row : {OffsetRow{"Toggle", {"Label"}, Vector2(23, 1), Vector2(-5, -2)},
             OffsetRow{"InputField", {"Text"}, Vector2(10, 6), Vector2(-10, -7)}, OffsetRow{"InputField", {"Placeholder"}, Vector2(10, 6), Vector2(-10, -7)},
             OffsetRow{"Dropdown", {"Label"}, Vector2(10, 6), Vector2(-25, -7)},
             OffsetRow{"Dropdown", {"Template", "Viewport", "Content", "Item", "Item Label"}, Vector2(20, 1), Vector2(-10, -2)}})
    {
        mr::Ref<ManagedRect> rect = RectOf(At(roots[row.control], row.path));
        EXPECT_EQ(rect->get_offsetMin(), row.offsetMin) << row.control << "/" << row.path.back();
        EXPECT_EQ(rect->get_offsetMax(), row.offsetMax) << row.control << "/" << row.path.back();
    }

    // The constants, and what the controls were given.
    EXPECT_FLOAT_EQ(At(roots["Panel"], {})->GetComponent<SpriteGraphic>()->get_color().a, 0.392f);
    mr::Ref<TextGraphic> label = At(roots["Button"], {"Text"})->GetComponent<TextGraphic>();
    EXPECT_EQ(label->get_Text().ToUtf8(), "Button");
    EXPECT_FLOAT_EQ(label->get_color().r, 50.0f / 255.0f);
    EXPECT_EQ(At(roots["Button"], {})->GetComponent<PushButton>()->get_colors(), OndrelEngine::UI::ControlColors::get_DefaultColors());
    mr::Ref<DropDownList> dropDown = roots["Dropdown"]->GetComponent<DropDownList>();
    EXPECT_FALSE(At(roots["Dropdown"], {"Template"})->get_activeSelf());
    EXPECT_EQ(dropDown->get_CaptionLabel()->get_Text().ToUtf8(), "Option A");
    EXPECT_EQ(dropDown->get_Options()->get_Count(), 3);
    EXPECT_EQ(dropDown->get_colors(), OndrelEngine::UI::ControlColors::get_DefaultColors());
    mr::Ref<OndrelEngine::UI::TextEntryField> field = roots["InputField"]->GetComponent<OndrelEngine::UI::TextEntryField>();
    EXPECT_FALSE(IsNull(field->get_textTarget()));
    EXPECT_EQ(At(roots["Toggle"], {})->GetComponent<CheckToggle>()->get_isChecked(), true);
    EXPECT_EQ(At(roots["Slider"], {})->GetComponent<SliderControl>()->get_handle().ObjectStart(),
        RectOf(At(roots["Slider"], {"Handle Slide Area", "Handle"})).ObjectStart());
    EXPECT_FALSE(IsNull(At(roots["Image"], {})->GetComponent<SpriteGraphic>()));
    EXPECT_TRUE(IsNull(At(roots["Image"], {})->GetComponent<SpriteGraphic>()->get_sprite()));
    EXPECT_FALSE(IsNull(At(roots["RawImage"], {})->GetComponent<OndrelEngine::UI::RawTextureGraphic>()));
}
// With a resource table that lacks the built-in font, every builder still builds its whole tree
// (the texts without a font), and a builder with texts reports the missing font once however many
// labels it makes.
TEST_F(DropDownScene, WithoutTheBuiltInFontEveryBuilderBuildsItsTreeAndReportsTheFontOnce)
{
    fontWorld.Start();
    TextTest::MakeBuiltinResourcesForFont(); // the table knows the font's name; no font is there
    using Builder = mr::Ref<ManagedGameObject> (*)(ControlFactorySprites);
    struct Row
    {
        const char* name;
        Builder build;
        int objects;
        size_t fontLogs;
    };
    const Row rows[] = {{"Panel", &ControlFactory::BuildPanel, 1, 0}, {"Button", &ControlFactory::BuildButton, 2, 1},
        {"Text", &ControlFactory::BuildText, 1, 1}, {"Image", &ControlFactory::BuildImage, 1, 0},
        {"RawImage", &ControlFactory::BuildRawImage, 1, 0}, {"Slider", &ControlFactory::BuildSlider, 6, 0},
        {"Scrollbar", &ControlFactory::BuildScrollBar, 3, 0}, {"Toggle", &ControlFactory::BuildToggle, 4, 1},
        {"InputField", &ControlFactory::BuildTextEntryField, 3, 1}, {"Dropdown", &ControlFactory::BuildDropDownList, 13, 1},
        {"Scroll View", &ControlFactory::BuildScrollView, 9, 0}};
    for (const Row& row : rows)
    {
        harness.Log().Clear();
        mr::Ref<ManagedGameObject> root = row.build(ControlFactorySprites{});
        ASSERT_FALSE(IsNull(root)) << row.name;
        int count = 0;
        std::function<void(mr::Ref<OndrelEngine::Transform>)> walk = [&](mr::Ref<OndrelEngine::Transform> t) {
            ++count;
            if (mr::Ref<TextGraphic> text = t->get_gameObject()->GetComponent<TextGraphic>(); !IsNull(text))
                EXPECT_TRUE(IsNull(text->get_Font())) << row.name;
            for (int32_t i = 0; i < t->get_childCount(); ++i)
                walk(t->GetChild(i));
        };
        walk(root->get_transform());
        EXPECT_EQ(count, row.objects) << row.name;
        EXPECT_EQ(harness.Log().Entries().size(), row.fontLogs) << row.name;
        EXPECT_EQ(harness.Log().Count("Arial.ttf"), row.fontLogs) << row.name;
    }
}
} // namespace UiGoldenTests
