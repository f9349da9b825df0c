// OndrelEngine.Event on the engine's event records: key descriptions as a table (prefixes, the
// key-name table, single characters, key-code names, the logged fallbacks), equality and hash,
// Use on layout and repaint, PopEvent on an empty queue, and the master event made current per
// display.
#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"

namespace IMGUIEventTests
{
namespace OE = OndrelEngine;
using IMGUIModuleTest::GUIWorld;
using OE::Event;

mr::String Text(const char* text)
{
    return mr::String::FromUtf8(text);
}

struct Parsed
{
    int32_t type;
    int32_t modifiers;
    int32_t keyCode;
    int32_t character;
    bool operator==(const Parsed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Parsed& p)
{
    return out << "{type " << p.type << ", modifiers " << p.modifiers << ", key " << p.keyCode << ", char " << p.character << "}";
}

Parsed Parse(const mr::String& text)
{
    mr::Ref<Event> event = Event::ParseKeyboardEvent(text);
    return Parsed{event->get_rawType(), event->get_modifiers(), event->get_keyCode(), static_cast<int32_t>(event->get_character())};
}

TEST(IMGUIEvent, KeyDescriptionsParseToKeyDownEvents)
{
    GUIWorld world;
    struct Row
    {
        const char* text;
        Parsed expected;
        size_t errors;
    };
    const Row rows[] = {
        {"#a", {4, 1, 'a', 0}, 0},         // a prefix clears the character
        {"a", {4, 0, 'a', 'a'}, 0},        // without one it stays
        {"A", {4, 0, 'a', 'a'}, 0},        // the rest is lower-cased
        {"^&%#z", {4, 15, 'z', 0}, 0},     // every prefix
        {"^[enter]", {4, 2, 271, 10}, 0},  // keypad enter
        {"#up", {4, 65, 273, 0}, 0},       // arrows add the function-key flag
        {"page up", {4, 64, 281, 0}, 0},   // two names per page key
        {"pgdown", {4, 64, 280, 0}, 0},
        {"return", {4, 0, 13, 10}, 0},     // return and space clear the function-key flag
        {"space", {4, 0, 32, 32}, 0},
        {"tab", {4, 0, 9, 0}, 0},
        {"escape", {4, 0, 27, 0}, 0},
        {"[5]", {4, 0, 261, '5'}, 0},
        {"5", {4, 0, '5', '5'}, 0},        // a plain digit is a character
        {"LeftShift", {4, 0, 304, 0}, 0},  // a key-code name, ignoring case
        {"", {4, 0, 0, 0}, 0},             // nothing to parse
        {"#", {4, 1, 0, 0}, 1},            // only prefixes: the empty name is refused, logged
        {"#nosuchkey", {4, 1, 0, 0}, 1},   // an unknown name is logged
    };
    for (const Row& row : rows)
    {
        world.harness.Log().Clear();
        EXPECT_EQ(Parse(Text(row.text)), row.expected) << row.text;
        EXPECT_EQ(world.harness.Log().Count("Unable to find key name"), row.errors) << row.text;
    }
    EXPECT_EQ(Parse(mr::String()), (Parsed{4, 0, 0, 0})) << "null";

    // 1,000 prefix characters: the same logged fallback, nothing raised.
    std::string prefixes;
    for (int i = 0; i < 250; ++i)
        prefixes += "#^&%";
    world.harness.Log().Clear();
    EXPECT_EQ(Parse(Text(prefixes.c_str())), (Parsed{4, 15, 0, 0}));
    EXPECT_EQ(world.harness.Log().Count("Unable to find key name"), 1u);
}

TEST(IMGUIEvent, EveryKeyTableNameParsesToItsCode)
{
    GUIWorld world;
    // Index → key code, character (-1: none) and whether the function-key flag is set.
    auto expected = [](int32_t i) -> Parsed {
        if (i <= 9)
            return {4, 0, 256 + i, '0' + i};
        switch (i)
        {
        case 10: return {4, 0, 266, '.'};
        case 11: return {4, 0, 267, '/'};
        case 12: return {4, 0, 269, '-'};
        case 13: return {4, 0, 270, '+'};
        case 14:
        case 15: return {4, 0, 272, '='};
        case 16: return {4, 0, 271, 10};
        case 30: return {4, 0, 9, 0};
        case 46: return {4, 0, 27, 0};
        case 47: return {4, 0, 13, 10};
        case 48: return {4, 0, 32, 32};
        default: break;
        }
        const int32_t codes[] = {273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127};
        return {4, 64, i <= 29 ? codes[i - 17] : 282 + (i - 31), 0};
    };
    for (int32_t i = 0; i < Event::kKeyNameCount; ++i)
    {
        const mr::String name = Event::KeyNameAt(i);
        EXPECT_EQ(Parse(name), expected(i)) << name.ToUtf8();
    }
    EXPECT_EQ(world.harness.Log().Count("Unable to find key name"), 0u);
}

TEST(IMGUIEvent, EqualityHashAndUse)
{
    GUIWorld world;
    auto make = [](int32_t type, int32_t modifiers, int32_t key, float x) {
        mr::Ref<Event> event = mr::New<Event>(0);
        event->set_type(type);
        event->set_modifiers(modifiers);
        event->set_keyCode(key);
        GUIWorld::RecordOf(event).m_MousePosition = Vector2f(x, 2.0f);
        return event;
    };
    struct Row
    {
        const char* what;
        mr::Ref<Event> a, b;
        bool equal;
    };
    const mr::Ref<Event> same = make(4, 0, 'a', 0.0f);
    const Row rows[] = {
        {"keys apart only in modifier 32", make(4, 1, 'a', 0.0f), make(4, 33, 'a', 0.0f), true},
        {"keys apart in modifier 1", make(4, 1, 'a', 0.0f), make(4, 0, 'a', 0.0f), false},
        {"other key codes", make(5, 0, 'a', 0.0f), make(5, 0, 'b', 0.0f), false},
        {"pointer events at one place", make(2, 0, 0, 3.0f), make(2, 0, 9, 3.0f), true},
        {"pointer events apart", make(3, 0, 0, 3.0f), make(3, 0, 0, 4.0f), false},
        {"other types", make(2, 0, 0, 3.0f), make(3, 0, 0, 3.0f), false},
        {"two equal repaint events", make(7, 0, 0, 0.0f), make(7, 0, 0, 0.0f), false},
        {"the same object", same, same, true},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.a->Equals(row.b), row.equal) << row.what;
        if (row.equal)
        {
            // The hash keeps modifier 32, which equality ignores.
            EXPECT_EQ(row.a->GetHashCode() & ~32, row.b->GetHashCode() & ~32) << row.what;
        }
    }
    EXPECT_FALSE(same->Equals(nullptr));
    EXPECT_FALSE(same->Equals(Text("a")));
    EXPECT_EQ(same->GetHashCode(), 'a' * 37);

    // Use warns for layout and repaint, and marks the event used in every case.
    for (int32_t type : {8, 7, 0})
    {
        world.harness.Log().Clear();
        mr::Ref<Event> event = make(type, 0, 0, 0.0f);
        event->Use();
        EXPECT_EQ(event->get_rawType(), 12) << type;
        EXPECT_EQ(world.harness.Log().Count("Event.Use() should not be called for events of type"), type == 0 ? 0u : 1u) << type;
    }
    EXPECT_EQ(world.harness.Log().Count("Layout"), 0u);
}

TEST(IMGUIEvent, PopEventOnAnEmptyQueueLeavesTheEventAlone)
{
    GUIWorld world;
    if (GUIEventManager* queue = GetGUIEventManager())
        queue->Clear();
    mr::Ref<Event> event = Event::ParseKeyboardEvent(Text("#x"));
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(Parse(Text("#x")), (Parsed{event->get_rawType(), event->get_modifiers(), event->get_keyCode(), event->get_character()}));
}

TEST(IMGUIEvent, TheMasterEventBecomesCurrentPerDisplay)
{
    GUIWorld world;
    EXPECT_NE(GetIMGUIScriptingClasses()->makeMasterEventCurrent, nullptr);
    ModuleScripting::MakeMasterEventCurrent(1);
    mr::Ref<Event> current = Event::GetCurrentEvent();
    ASSERT_TRUE(current);
    EXPECT_EQ(&GetDisplayGUIState(1)->Event(), &GUIWorld::RecordOf(current));
    EXPECT_EQ(GUIWorld::RecordOf(current).m_DisplayIndex, 1);

    // Display 0 shares the one master wrapper, whose record display 0's state now reads.
    ModuleScripting::MakeMasterEventCurrent(0);
    EXPECT_EQ(Event::GetCurrentEvent().ObjectStart(), current.ObjectStart());
    EXPECT_EQ(&GetDisplayGUIState(0)->Event(), &GUIWorld::RecordOf(current));
    EXPECT_EQ(GUIWorld::RecordOf(current).m_DisplayIndex, 0);

    // A GUI pass copies the incoming event into it.
    int32_t seen = -1;
    world.onGUI = [&seen] { seen = Event::GetCurrentEvent()->get_rawType(); };
    world.Send(GUIWorld::NativeEvent(GUIInputEvent::kMouseDown, 5.0f, 6.0f));
    EXPECT_EQ(seen, GUIInputEvent::kMouseDown);
}
} // namespace IMGUIEventTests
