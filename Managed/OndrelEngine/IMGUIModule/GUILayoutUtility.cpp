// The layout driver's records, tree building, passes and rectangle requests, the window-rectangle
// bindings, and their descriptions.
#include "Managed/OndrelEngine/IMGUIModule/GUILayoutUtility.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/IMGUIModule/Event.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIUtility.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
namespace
{
// Turns a script's rectangle requests into placed rectangles over several events. Selecting a
// record points one shared view, currentLayout, at the owner's groups; in a layout event
// RequestRect adds entries to that view's root, and RunLayout or RunFullScreenLayout then measures
// and places them. Later events take the results back through the root's cursor, so a script must
// ask for the same rectangles in the same order as in its layout event. Windows follow the same
// path but exchange their position and size with the engine.
float Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

int32_t CurrentEventType()
{
    return Event::get_current()->get_type();
}
} // namespace

void LayoutRecord::ctor()
{
    Base::ctor();
    topGroup = mr::New<LayoutGroup>();
    groupStack = mr::New<GroupStack>();
    windowsGroup = mr::New<LayoutGroup>();
    // The root goes on the stack at once, so a new record starts in the state StartTree also sets
    // up.
    groupStack->Push(topGroup);
}

void GUILayoutUtility::cctor()
{
    Statics& s = StaticsStorage();
    s.storedLayouts = mr::New<RecordMap>();
    s.storedWindowLayouts = mr::New<RecordMap>();
    s.currentLayout = mr::New<LayoutRecord>();
    s.emptyRequestRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    s.spacerStyleInstance = nullptr;
}

// Scripts and windows have separate maps, so a script with id 5 and a window with id 5 keep
// different trees.
mr::Ref<LayoutRecord> GUILayoutUtility::SelectLayoutRecord(int32_t id, bool isWindow)
{
    Statics& s = S();
    mr::Ref<RecordMap> map = isWindow ? s.storedWindowLayouts : s.storedLayouts;
    mr::Ref<LayoutRecord> record;
    if (!map->TryGetValue(id, record))
    {
        record = mr::New<LayoutRecord>();
        map->set_Item(id, record);
    }
    // The groups are copied into the one view object instead of replacing it, so a reference to
    // currentLayout stays good across selections. In return, code that gives a record a new group
    // must set it in the view too, as StartTree does.
    s.currentLayout->topGroup = record->topGroup;
    s.currentLayout->groupStack = record->groupStack;
    s.currentLayout->windowsGroup = record->windowsGroup;
    return record;
}

namespace
{
// A group as new for the layout event's tree. A script that asks for no rectangles leaves its
// tree empty; that tree's groups are set back to new rather than replaced, so such a script's
// passes leave no garbage (with its finalizable margin record) behind every frame.
mr::Ref<LayoutGroup> FreshGroup(mr::Ref<LayoutGroup> previous)
{
    // Only an empty group of exactly this class is reused; a derived group, or one that still has
    // children from the last layout event, is replaced.
    if (previous && previous->GetClass() == mr::ClassOf<LayoutGroup>() && previous->children->get_Count() == 0)
    {
        previous->ResetToNew();
        return previous;
    }
    return mr::New<LayoutGroup>();
}

// A new root and windows group for the record and the current view, the root alone on the stack.
void StartTree(mr::Ref<LayoutRecord> record, mr::Ref<LayoutRecord> current, mr::Ref<LayoutGroup> root)
{
    // The record must be the one just selected. Its two groups are written to both record and
    // view, but the stack needs clearing only once, because selection made both share the same
    // stack object.
    record->topGroup = root;
    current->topGroup = root;
    current->groupStack->Clear();
    current->groupStack->Push(root);
    mr::Ref<LayoutGroup> windows = FreshGroup(record->windowsGroup);
    record->windowsGroup = windows;
    current->windowsGroup = windows;
}
} // namespace

void GUILayoutUtility::BeginLayout(int32_t id)
{
    mr::Ref<LayoutRecord> record = SelectLayoutRecord(id, false);
    // Other events keep the tree as it was placed, since RequestRect reads its rectangles from
    // there.
    if (CurrentEventType() == static_cast<int32_t>(EventType::Layout))
        StartTree(record, S().currentLayout, FreshGroup(record->topGroup));
}

void GUILayoutUtility::BeginWindowLayout(int32_t id, mr::Ref<GUIStyle> style, LayoutOptions options)
{
    mr::Ref<LayoutRecord> record = SelectLayoutRecord(id, true);
    if (CurrentEventType() != static_cast<int32_t>(EventType::Layout))
        return;
    mr::Ref<LayoutGroup> root = FreshGroup(record->topGroup);
    root->set_entryStyle(style);
    // The id lets RunLayout tell this root from a script's, and LayoutOneGroup uses it to ask the
    // engine for the window's rectangle.
    root->windowId = id;
    if (options)
        root->ApplyOptionList(options);
    StartTree(record, S().currentLayout, root);
}

float GUILayoutUtility::ScreenPointScale()
{
    const float scale = GUIUtility::get_pointScale();
    // The result is used as a divisor, so zero, negative, infinite and NaN scales must not get
    // through. With a scale of 2, a screen 1920 pixels wide is laid out as 960 points.
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

namespace
{
void LayoutOnScreen(mr::Ref<LayoutGroup> top, bool limitByMaxima)
{
    const float scale = GUILayoutUtility::ScreenPointScale();
    const float screenWidth = static_cast<float>(Screen::get_width()) / scale;
    const float screenHeight = static_cast<float>(Screen::get_height()) / scale;
    // Widths are placed before heights are measured, because entries with wrapped content know
    // their height only once their width is set. Swapping the two halves would measure them
    // against an old width.
    top->ComputeWidth();
    // On a screen 960 points wide, a root with widthMax 400 gets 400 when limited and 960 when
    // not.
    top->PlaceHorizontally(0.0f, limitByMaxima ? std::min(screenWidth, top->widthMax) : screenWidth);
    top->ComputeHeight();
    top->PlaceVertically(0.0f, limitByMaxima ? std::min(screenHeight, top->heightMax) : screenHeight);
}
} // namespace

void GUILayoutUtility::RunLayout()
{
    mr::Ref<LayoutRecord> current = S().currentLayout;
    mr::Ref<LayoutGroup> top = current->topGroup;
    // A windowId of -1 marks a root that belongs to no window and is therefore laid out against
    // the screen.
    if (top->windowId == -1)
        LayoutOnScreen(top, true);
    else
        LayoutOneGroup(top);
    LayoutWindowGroups(current->windowsGroup);
}

void GUILayoutUtility::RunFullScreenLayout()
{
    mr::Ref<LayoutRecord> current = S().currentLayout;
    LayoutOnScreen(current->topGroup, false);
    LayoutWindowGroups(current->windowsGroup);
}

void GUILayoutUtility::LayoutWindowGroups(mr::Ref<LayoutGroup> windows)
{
    const int32_t count = windows->children->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<LayoutEntry> child = windows->children->get_Item(i);
        // Children are stored as plain entries, so the class is checked before one is treated as a
        // group. Subclasses of LayoutGroup pass.
        if (child && !mr::ClassOf<LayoutGroup>()->IsAssignableFrom(child->GetClass()))
            mr::ThrowInvalidCast(child->GetClass(), mr::ClassOf<LayoutGroup>());
        LayoutOneGroup(mr::Ref<LayoutGroup>::FromObject(child.ObjectStart()));
    }
    // Puts the cursor back at the first child, so that the following events go through the groups
    // from the start.
    windows->RewindCursor();
}

void GUILayoutUtility::LayoutOneGroup(mr::Ref<LayoutGroup> group)
{
    if (!group->isWindowGroup)
    {
        // The limits are saved first because measuring may change them, and the measured maximum
        // is held to the earlier ones. With old limits of 100 and 300, a measured maximum of 450
        // gives 300 and one of 60 gives 100.
        float oldMin = group->widthMin;
        float oldMax = group->widthMax;
        group->ComputeWidth();
        group->PlaceHorizontally(group->placedRect.m_XMin, Clamp(group->widthMax, oldMin, oldMax));
        oldMin = group->heightMin;
        oldMax = group->heightMax;
        group->ComputeHeight();
        group->PlaceVertically(group->placedRect.m_YMin, Clamp(group->heightMax, oldMin, oldMax));
        return;
    }
    group->ComputeWidth();
    // The engine's rectangle supplies the position and the wanted size, and the contents set the
    // limits: a window 500 wide whose layout allows 200 to 400 is placed 400 wide. As above, the
    // width is settled before the height is measured.
    const Rect window = Internal_GetWindowRect(group->windowId);
    group->PlaceHorizontally(window.m_XMin, Clamp(window.m_Width, group->widthMin, group->widthMax));
    group->ComputeHeight();
    group->PlaceVertically(window.m_YMin, Clamp(window.m_Height, group->heightMin, group->heightMax));
    // The window takes the size its layout allows.
    Internal_MoveWindow(group->windowId, group->placedRect);
}

Rect GUILayoutUtility::RequestRect(mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style, LayoutOptions options)
{
    GUIUtility::CheckInGUI();
    Statics& s = S();
    switch (CurrentEventType())
    {
    case static_cast<int32_t>(EventType::Used):
        // The cursor does not move in a used event, so no placed entry is consumed.
        return s.emptyRequestRect;
    case static_cast<int32_t>(EventType::Layout):
    {
        mr::Ref<LayoutGroup> top = s.currentLayout->topGroup;
        if (style->get_heightFollowsWidth())
        {
            // The height cannot be measured before the width is known, so the entry keeps the
            // content and style for later.
            top->AddEntry(mr::New<WrappedContentEntry>(style, content, options));
            return s.emptyRequestRect;
        }
        // An axis without a maximum option stays 0. Null options are skipped, and the last one of
        // a kind wins: maximum widths of 200 and then 150 leave limits.x at 150.
        Vector2 limits(0.0f, 0.0f);
        if (options)
            for (int32_t i = 0; i < options.get_Length(); ++i)
            {
                mr::Ref<LayoutOption> option = options[i];
                if (!option)
                    continue;
                if (option->kind == LayoutOption::WidthMax)
                    limits.x = mr::Unbox<float>(option->value);
                else if (option->kind == LayoutOption::HeightMax)
                    limits.y = mr::Unbox<float>(option->value);
            }
        const Vector2 size = style->MeasureSizeWithLimits(content, limits);
        // The measured size is both minimum and maximum, so a content of 80 by 20 is entered as
        // 80, 80, 20, 20.
        top->AddEntry(mr::New<LayoutEntry>(size.x, size.x, size.y, size.y, style, options));
        return s.emptyRequestRect;
    }
    default:
        // Each call moves the root's cursor on by one entry; one request more or fewer than in the
        // layout event shifts every rectangle after it.
        return s.currentLayout->topGroup->NextEntry()->placedRect;
    }
}

mr::Ref<GUIStyle> GUILayoutUtility::get_spacerStyle()
{
    Statics& s = S();
    // Made once and then kept, because IsSpacerStyle recognises spacers by object identity; an
    // equal copy would not count as one.
    if (!s.spacerStyleInstance)
    {
        s.spacerStyleInstance = mr::New<GUIStyle>();
        s.spacerStyleInstance->set_stretchWidth(false);
    }
    return s.spacerStyleInstance;
}

mr::Ref<LayoutOption> GUILayoutUtility::FixedWidthOption(float width)
{
    // The width is boxed because an option holds its value as an object, whatever its kind.
    return mr::New<LayoutOption>(static_cast<int32_t>(LayoutOption::WidthFixed), mr::Box(width));
}

mr::Ref<LayoutOption> GUILayoutUtility::FixedHeightOption(float height)
{
    return mr::New<LayoutOption>(static_cast<int32_t>(LayoutOption::HeightFixed), mr::Box(height));
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowId)
{
    // The engine fills this local through its address, which lets callers receive the rectangle by
    // value.
    Rect result;
    INTERNAL_CALL_Internal_GetWindowRect(windowId, result);
    return result;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowId, Rect rect)
{
    // The engine call takes an address, and here it gets that of the by-value parameter, so the
    // caller's own rectangle cannot be changed.
    INTERNAL_CALL_Internal_MoveWindow(windowId, rect);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(int32_t windowId, Rect& result)
{
    // The engine function is named by its full signature text, which has to agree with the
    // function pointer type beside it.
    MR_ICALL("OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,OndrelEngine.Rect&)", void (*)(int32_t, Rect*))(
        windowId, &result);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(int32_t windowId, Rect& rect)
{
    MR_ICALL("OndrelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,OndrelEngine.Rect&)", void (*)(int32_t, Rect*))(
        windowId, &rect);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::LayoutRecord, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "LayoutRecord").Sealed();
    MR_FIELD(c, topGroup, mr::Internal);
    MR_FIELD(c, groupStack, mr::Internal);
    MR_FIELD(c, windowsGroup, mr::Internal);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::GUILayoutUtility, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUILayoutUtility");
    MR_STATIC_FIELD(c, storedLayouts, mr::Internal);
    MR_STATIC_FIELD(c, storedWindowLayouts, mr::Internal);
    MR_STATIC_FIELD(c, currentLayout, mr::Internal);
    MR_STATIC_FIELD(c, emptyRequestRect, mr::Internal);
    MR_STATIC_FIELD(c, spacerStyleInstance, mr::Private);
    MR_STATIC_METHOD(c, SelectLayoutRecord, mr::Internal);
    MR_STATIC_METHOD(c, BeginLayout, mr::Internal);
    MR_STATIC_METHOD(c, BeginWindowLayout, mr::Internal);
    MR_STATIC_METHOD(c, RunLayout, mr::Internal);
    MR_STATIC_METHOD(c, RunFullScreenLayout, mr::Internal);
    MR_STATIC_METHOD(c, LayoutWindowGroups, mr::Private);
    MR_STATIC_METHOD(c, LayoutOneGroup, mr::Private);
    MR_STATIC_METHOD(c, RequestRect, mr::Internal);
    // Registers the getter and the property in one expression; the null in the setter's place
    // leaves the property read-only.
    c.Property("spacerStyle", MR_STATIC_METHOD(c, get_spacerStyle, mr::Internal).Info(), nullptr);
    MR_STATIC_METHOD(c, FixedWidthOption, mr::Internal);
    MR_STATIC_METHOD(c, FixedHeightOption, mr::Internal);
    MR_STATIC_METHOD(c, Internal_GetWindowRect, mr::Private);
    MR_STATIC_METHOD(c, Internal_MoveWindow, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_GetWindowRect, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Internal_MoveWindow, mr::Private);
}
