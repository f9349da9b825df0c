// Automatic GUI layout nodes: a layout option (a kind and a boxed value), the plain entry one
// control asks for, the group that stacks its children vertically or horizontally, the group that
// may scroll its content, and the entry whose height follows its width (wrapped text). A tree of
// them is measured bottom-up and placed top-down, one axis after the other; positions accumulate
// unrounded and only what a child receives is rounded. Main thread, inside a GUI pass.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine
{
class LayoutOption : public mr::Object
{
    MR_CLASS(LayoutOption, mr::Object)
public:
    // Kinds 0 to 5 hold a boxed float, 6, 7 and 13 a boxed 32-bit integer; others do nothing.
    enum Kind : int32_t
    {
        WidthFixed = 0,
        HeightFixed = 1,
        WidthMin = 2,
        WidthMax = 3,
        HeightMin = 4,
        HeightMax = 5,
        WidthStretch = 6,
        HeightStretch = 7,
        ChildSpacing = 13,
    };

    int32_t kind;
    mr::Ref<mr::Object> value;

    void ctor(int32_t optionKind, mr::Ref<mr::Object> optionValue)
    {
        Base::ctor();
        kind = optionKind;
        value = optionValue;
    }
};

using LayoutOptions = mr::Array<mr::Ref<LayoutOption>>;

class LayoutEntry : public mr::Object
{
    MR_CLASS(LayoutEntry, mr::Object)
public:
    float widthMin, widthMax;   // widthMax 0: unbounded while a group measures itself
    float heightMin, heightMax;
    Rect placedRect;            // handed out by placement
    int32_t widthStretch, heightStretch; // 0: does not stretch
    mr::Ref<GUIStyle> m_EntryStyle;

private:
    struct Statics
    {
        Rect placeholderRect;
        int32_t dumpIndent;
    };
    MR_STATICS(Statics)

public:
    static void cctor()
    {
        StaticsStorage().placeholderRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        StaticsStorage().dumpIndent = 0;
    }
    // A null style becomes the shared empty style.
    void ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, mr::Ref<GUIStyle> style);
    // The style as given (a null one raises NullReferenceException), then the options.
    void ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, mr::Ref<GUIStyle> style, LayoutOptions options);

    mr::Ref<GUIStyle> get_entryStyle() { return m_EntryStyle; }
    // Stores the style, then applies it.
    void set_entryStyle(mr::Ref<GUIStyle> value)
    {
        m_EntryStyle = value;
        ApplyStyle(value);
    }
    // Whether the entry is a spacer (the layout driver's spacer style).
    bool IsSpacer();

    virtual mr::Ref<RectOffset> get_entryMargin();
    virtual void ComputeWidth() {}
    virtual void ComputeHeight() {}
    virtual void PlaceHorizontally(float x, float width);
    virtual void PlaceVertically(float y, float height);
    virtual void ApplyStyle(mr::Ref<GUIStyle> style);
    // InvalidCastException for a boxed value of another type than the kind's.
    virtual void ApplyOptionList(LayoutOptions options);
    virtual mr::String DumpText();
    mr::String ToString() override { return DumpText(); }

    static Rect get_placeholderRect() { return S().placeholderRect; }

protected:
    static int32_t& DumpIndent() { return S().dumpIndent; }
    mr::String DumpLine();
};

class LayoutGroup : public LayoutEntry
{
    MR_CLASS(LayoutGroup, LayoutEntry)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<LayoutEntry>>;

    mr::Ref<EntryList> children;
    bool vertical;
    bool resetOrigin;     // children are placed from 0
    float gap;            // spacing along the stacking axis
    bool isWindowGroup;   // a free window placed from its window rectangle
    int32_t windowId;     // -1: none
    int32_t cursor;       // next child NextEntry hands out
    int32_t stretchCountX, stretchCountY;
    bool widthGiven, heightGiven; // an option fixed or bounded the width / height
    float childWidthMin, childWidthMax, childHeightMin, childHeightMax; // without this group's padding
    mr::Ref<RectOffset> groupMargin;

    void ctor();
    // Back to the state of a new group (its margin record kept), for a tree made anew each layout
    // event that stayed empty.
    void ResetToNew();

    mr::Ref<RectOffset> get_entryMargin() override { return groupMargin; }
    void ApplyOptionList(LayoutOptions options) override;
    // What a fixed-width and a fixed-height option do, without an option list to make: a window
    // forced to its rectangle sets its root this way every layout event.
    void ApplyFixedSize(float width, float height);
    void ApplyStyle(mr::Ref<GUIStyle> style) override;
    void ComputeWidth() override;
    void ComputeHeight() override;
    void PlaceHorizontally(float x, float width) override;
    void PlaceVertically(float y, float height) override;
    mr::String DumpText() override;

    void RewindCursor() { cursor = 0; }
    // ArgumentException past the last child (the controls asked for differ from the layout event's).
    mr::Ref<LayoutEntry> NextEntry();
    void AddEntry(mr::Ref<LayoutEntry> entry) { children->Add(entry); }

    // One axis of the measuring and placing rules (the entries' fields along it).
    struct Axis;

private:
    void PlaceAlong(const Axis& axis, double position, double size);
    void PlaceAcross(const Axis& axis, double position, double size);
    void MeasureAlong(const Axis& axis);
    void MeasureAcross(const Axis& axis);
    void FinishMeasure(const Axis& axis, int32_t leadMin, int32_t trailMin);
};

class ScrollLayoutGroup : public LayoutGroup
{
    MR_CLASS(ScrollLayoutGroup, LayoutGroup)
public:
    float fullWidthMin, fullWidthMax, fullHeightMin, fullHeightMax; // the content's own extents
    float viewWidth, viewHeight;                                   // the client area
    bool scrollX, scrollY;
    bool barXNeeded, barYNeeded;
    mr::Ref<GUIStyle> barXStyle, barYStyle;

    void ctor();

    void ComputeWidth() override;
    void ComputeHeight() override;
    void PlaceHorizontally(float x, float width) override;
    void PlaceVertically(float y, float height) override;
};

class WrappedContentEntry : public LayoutEntry
{
    MR_CLASS(WrappedContentEntry, LayoutEntry)
public:
    mr::Ref<GUIContent> content;
    float forcedHeightMin, forcedHeightMax; // fixed by options; 0: measure

    void ctor(mr::Ref<GUIStyle> style, mr::Ref<GUIContent> requested, LayoutOptions options);

    void ComputeWidth() override;
    // Measured at the width the same pass's horizontal placement handed out.
    void ComputeHeight() override;
};
} // namespace OndrelEngine
