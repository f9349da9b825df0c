// Builds GUI layout trees and option lists from bytes (a script's sizes, margins, gaps, stretch
// weights and boxed option values, of the right type or not) and measures and places them on
// both axes. Only an option of the wrong value type may raise (InvalidCastException); with finite
// sizes every placed rectangle is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Support/SerializeFuzzFixture.h"
#include "Managed/OndrelEngine/IMGUIModule/IMGUIModuleAssembly.h"
#include "Managed/OndrelEngine/IMGUIModule/LayoutEntry.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace IMGUILayoutFuzz
{
namespace OE = OndrelEngine;

// Hands out the input byte by byte. Past the end Byte gives 0, so Size gives -64 and a short input
// still builds a complete tree.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
    // A finite size in [-64, 1984) in steps of 0.5.
    float Size() { return static_cast<float>(static_cast<int32_t>(Byte() | (Byte() << 8)) % 4096 - 128) * 0.5f; }
};

struct World
{
    // Index 0 is the empty style and 1 to 5 are the styles made at startup; scrolling groups take
    // 1 and 2 for their bars, so at least three must exist.
    std::vector<mr::Ref<OE::GUIStyle>> styles;
};

// Makes null or a list of one to three options, so layout also meets entries without a list.
OE::LayoutOptions Options(Reader& in)
{
    const int32_t count = in.Byte() % 4;
    if (count == 0)
        return nullptr;
    OE::LayoutOptions options = OE::LayoutOptions::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t kind = in.Byte() % 16;
        const uint8_t shape = in.Byte();
        // Mostly the kind's own type; sometimes the other one.
        const bool wantsInt = kind >= 6;
        // Kinds from 6 up want an int, lower ones a float. A shape divisible by 8 swaps the type:
        // kind 2 with shape 16 gets a boxed int, which is how the InvalidCastException path is
        // reached.
        const bool asInt = (shape % 8 == 0) ? !wantsInt : wantsInt;
        mr::Ref<mr::Object> value = asInt ? mr::Box(static_cast<int32_t>(static_cast<int8_t>(in.Byte()))) : mr::Box(in.Size());
        options[i] = mr::New<OE::LayoutOption>(kind, value);
    }
    return options;
}

// Builds one entry and, for a group, its children by recursion. Each finished entry is also added
// to the flat list, children before their parent and the root last, so the final check needs no
// walk of the tree.
mr::Ref<OE::LayoutEntry> Build(Reader& in, World& world, int depth, std::vector<mr::Ref<OE::LayoutEntry>>& all)
{
    mr::Ref<OE::GUIStyle> style = world.styles[in.Byte() % world.styles.size()];
    mr::Ref<OE::LayoutEntry> made;
    // Groups occur only at depths 0 to 3, and spent input always gives a leaf. With at most five
    // children per group, this bounds the tree however long the input is.
    if (depth < 4 && in.More() && in.Byte() % 3 != 0)
    {
        mr::Ref<OE::LayoutGroup> group;
        if (in.Byte() % 4 == 0)
        {
            // Whoever makes a scrolling group gives it its bars' styles.
            mr::Ref<OE::ScrollLayoutGroup> scroll = mr::New<OE::ScrollLayoutGroup>();
            scroll->barXStyle = world.styles[1];
            scroll->barYStyle = world.styles[2];
            scroll->barYNeeded = in.Byte() % 2 == 0;
            group = scroll;
        }
        else
            group = mr::New<OE::LayoutGroup>();
        group->set_entryStyle(style);
        group->vertical = in.Byte() % 2 == 0;
        group->gap = static_cast<float>(in.Byte() % 8);
        group->ApplyOptionList(Options(in));
        const int count = in.Byte() % 6;
        for (int i = 0; i < count && in.More(); ++i)
            group->AddEntry(Build(in, world, depth + 1, all));
        made = group;
    }
    else
    {
        const float minWidth = in.Size();
        const float minHeight = in.Size();
        // The maximum is the minimum plus a size that may be negative, so it can fall below the
        // minimum: 10 with -64 gives -54.
        made = mr::New<OE::LayoutEntry>(minWidth, minWidth + in.Size(), minHeight, minHeight + in.Size(), style, Options(in));
        // Width weights span -128 to 127 and height weights -2 to 2, so siblings' weights can be
        // zero, negative or cancel out, as 3 and -3 do.
        made->widthStretch = static_cast<int8_t>(in.Byte());
        made->heightStretch = static_cast<int8_t>(in.Byte()) % 3;
    }
    all.push_back(made);
    return made;
}
} // namespace IMGUILayoutFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace IMGUILayoutFuzz;
    SetConsolePrintHook(&SilentFuzzConsole);
    // Never destroyed: the world stays for every input of the run.
    static ScriptHarness::Harness* s_Harness = new ScriptHarness::Harness({OE::kIMGUIModuleAssembly});
    // Built once, after the harness has started, and shared by the trees of all inputs.
    static World* s_World = [] {
        World* world = new World;
        world->styles.push_back(OE::GUIStyle::get_emptyStyle());
        // Each style differs in its offsets. For i = 4 the margins are left 4, right 1, top 8, and
        // the left padding is -1, so negative padding is covered too.
        for (int i = 0; i < 5; ++i)
        {
            mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
            style->get_marginOffset()->set_left(i);
            style->get_marginOffset()->set_right(5 - i);
            style->get_marginOffset()->set_top(i * 2);
            style->get_paddingOffset()->set_left(3 - i);
            style->get_paddingOffset()->set_bottom(i);
            style->set_stretchWidth(i % 2 == 0);
            world->styles.push_back(style);
        }
        return world;
    }();
    (void)s_Harness;
    Reader in{data, size};
    std::vector<mr::Ref<OE::LayoutEntry>> all;
    try
    {
        // Each axis is measured before it is placed, and widths are finished before heights begin.
        // The root's extent comes from the input and may be negative.
        mr::Ref<OE::LayoutEntry> root = Build(in, *s_World, 0, all);
        root->ComputeWidth();
        root->PlaceHorizontally(0.0f, in.Size());
        root->ComputeHeight();
        root->PlaceVertically(0.0f, in.Size());
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // A wrongly typed option is an expected end of the input. The rectangles are then not
        // checked, since the passes may have stopped partway.
        if (e.Object()->GetClass()->m_Name != "InvalidCastException")
            std::abort();
        return 0;
    }
    // Every size fed in is finite, so an infinity or NaN in any rectangle, nested ones included,
    // arose in the layout arithmetic.
    for (const mr::Ref<OE::LayoutEntry>& entry : all)
    {
        const OE::Rect& r = entry->placedRect;
        if (!std::isfinite(r.m_XMin) || !std::isfinite(r.m_YMin) || !std::isfinite(r.m_Width) || !std::isfinite(r.m_Height))
            std::abort();
    }
    return 0;
}
