// OndrelEngine.GUILayoutUtility: the driver of automatic GUI layout. It keeps one layout record
// per owner (a script instance, or a window in a map of its own), builds the owner's tree while
// the layout event runs, measures and places it when the layout event ends, and hands the placed
// rectangles back one by one, in request order, during the frame's later events; window groups
// are placed from and back into the engine's window list. Records live for the process. Main
// thread, inside a GUI pass.
#pragma once

#include "Managed/OndrelEngine/IMGUIModule/LayoutEntry.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Stack.h"

namespace OndrelEngine
{
class LayoutRecord : public mr::Object
{
    MR_CLASS(LayoutRecord, mr::Object)
public:
    using GroupStack = System::Collections::Generic::Stack<mr::Ref<LayoutGroup>>;

    mr::Ref<LayoutGroup> topGroup;     // the root; new controls are added to it
    mr::Ref<GroupStack> groupStack;    // the groups opened so far, root at the bottom
    mr::Ref<LayoutGroup> windowsGroup; // free groups placed on their own

    void ctor();
};

class GUILayoutUtility : public mr::Object
{
    MR_CLASS(GUILayoutUtility, mr::Object)
public:
    using RecordMap = System::Collections::Generic::Dictionary<int32_t, mr::Ref<LayoutRecord>>;

private:
    struct Statics
    {
        mr::Ref<RecordMap> storedLayouts;
        mr::Ref<RecordMap> storedWindowLayouts;
        mr::Ref<LayoutRecord> currentLayout; // always this object; its fields point at the selected tree
        Rect emptyRequestRect;
        mr::Ref<GUIStyle> spacerStyleInstance;
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    // The owner's (or window's) record, made when absent; the current view now shows its tree.
    static mr::Ref<LayoutRecord> SelectLayoutRecord(int32_t id, bool isWindow);
    // In the layout event a new empty tree for the owner; otherwise the tree kept from it.
    static void BeginLayout(int32_t id);
    // As BeginLayout for a window, whose new root takes the style and the options.
    static void BeginWindowLayout(int32_t id, mr::Ref<GUIStyle> style, LayoutOptions options);
    // Measures and places the current tree on the screen (limited by the root's maxima) or, for a
    // window's tree, from its window rectangle; then the free groups.
    static void RunLayout();
    // As RunLayout with the whole screen, whatever the root's maxima.
    static void RunFullScreenLayout();
    // InvalidCastException for a child that is not a group; the windows group is rewound.
    static void LayoutWindowGroups(mr::Ref<LayoutGroup> windows);
    static void LayoutOneGroup(mr::Ref<LayoutGroup> group);
    // In the layout event records an entry and answers the placeholder (0, 0, 1, 1); in a used
    // event the placeholder; otherwise the next placed rectangle.
    static Rect RequestRect(mr::Ref<GUIContent> content, mr::Ref<GUIStyle> style, LayoutOptions options);

    // The shared style of spacers (no horizontal stretch), made on first use.
    static mr::Ref<GUIStyle> get_spacerStyle();
    // Whether the style is the spacer style, without making it.
    static bool IsSpacerStyle(const mr::Ref<GUIStyle>& style)
    {
        mr::Ref<GUIStyle> spacer = StaticsStorage().spacerStyleInstance;
        return spacer && style.ObjectStart() == spacer.ObjectStart();
    }
    static mr::Ref<LayoutOption> FixedWidthOption(float width);
    static mr::Ref<LayoutOption> FixedHeightOption(float height);
    static mr::Ref<LayoutRecord> get_currentLayout() { return S().currentLayout; }
    // Pixels per point, a non-positive or non-finite scale counting as 1.
    static float ScreenPointScale();

    // (0, 0, 0, 0) when no window has the id.
    static Rect Internal_GetWindowRect(int32_t windowId);
    static void Internal_MoveWindow(int32_t windowId, Rect rect);
    static void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowId, Rect& result);
    static void INTERNAL_CALL_Internal_MoveWindow(int32_t windowId, Rect& rect);
};
} // namespace OndrelEngine
