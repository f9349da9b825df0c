// The event callback relay: one relay id per receiver kind in the fixed kind order, dispatch in
// list order with null callbacks skipped, the entry list made on first read, listeners that change
// the list while it runs, and a relay read from stored fields with persistent listeners.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"
#include "Tests/Support/Managed/UIFixture/RelayFixture.h"

namespace EventCallbackRelayTesting
{
using namespace UiTestSupport;
using OndrelEngine::UI::EventCallbackEntry;
using OndrelEngine::UI::EventCallbackRelay;
using Strings = std::vector<std::string>;

class Relay : public UiTest
{
protected:
    mr::Ref<EventCallbackRelay> relay;
    Strings heard;
    Strings labels; // the entries' labels, by the index their listeners capture

    Relay()
    {
        UIFixture::g_RelayHeard.clear();
        UIFixture::g_RelayHook = nullptr;
    }
    void TearDown() override
    {
        UIFixture::g_RelayHook = nullptr;
        UiTest::TearDown();
    }
    mr::Ref<EventCallbackEntry> Entry(int32_t kind, std::string label)
    {
        mr::Ref<EventCallbackEntry> entry = mr::New<EventCallbackEntry>();
        entry->kindId = kind;
        const size_t index = labels.size();
        labels.push_back(label);
        entry->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(
            mr::FromLambda([this, index](mr::Ref<UiEventRecord>) { heard.push_back(labels[index]); })));
        relay->get_triggers()->Add(entry);
        return entry;
    }
    // Every receiver operation once, in kind order.
    void SendEveryKind()
    {
        mr::Ref<PointerEventRecord> pointer = mr::New<PointerEventRecord>(mr::Ref<UiEventSystem>());
        mr::Ref<AxisEventRecord> axis = mr::New<AxisEventRecord>(mr::Ref<UiEventSystem>());
        mr::Ref<UiEventRecord> plain = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>());
        auto recordOf = [&](auto* tag) {
            using R = std::remove_pointer_t<decltype(tag)>;
            if constexpr (std::is_same_v<R, PointerEventRecord>)
                return pointer;
            else if constexpr (std::is_same_v<R, AxisEventRecord>)
                return axis;
            else
                return plain;
        };
#define SEND_KIND(kind, receiver, operation, recordType, call) relay->operation(recordOf(static_cast<recordType*>(nullptr)));
        ONDREL_UI_RECEIVER_KINDS(SEND_KIND)
#undef SEND_KIND
    }
};

TEST_F(Relay, EachKindReachesTheEntriesOfItsNumberInListOrder)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    for (int32_t kind = 16; kind >= 0; --kind)
        Entry(kind, std::to_string(kind));
    Entry(4, "4 again");
    Entry(17, "beyond");
    Entry(-1, "below");
    relay->get_triggers()->Add(nullptr);
    mr::Ref<EventCallbackEntry> silent = Entry(4, "silent");
    silent->callback = nullptr;
    SendEveryKind();
    Strings expected;
    for (int32_t kind = 0; kind <= 16; ++kind)
    {
        expected.push_back(std::to_string(kind));
        if (kind == 4)
            expected.push_back("4 again");
    }
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(Relay, AFreshRelayMakesOneEntryListAndANewEntryReactsToClicks)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    EXPECT_EQ(relay->entries.ObjectStart(), nullptr);
    SendEveryKind();
    mr::Ref<EventCallbackRelay::EntryList> list = relay->get_triggers();
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(relay->get_triggers().ObjectStart(), list.ObjectStart());
    EXPECT_EQ(mr::New<EventCallbackEntry>()->kindId, 4);

    // A script may set no list at all: the next event makes a new one.
    relay->set_triggers(nullptr);
    SendEveryKind();
    EXPECT_NE(relay->entries.ObjectStart(), nullptr);
}

TEST_F(Relay, ListenersMayChangeTheListWhileItRuns)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    mr::Ref<EventCallbackEntry> first = Entry(4, "first");
    Entry(4, "second");
    Entry(4, "third");
    mr::Ref<EventCallbackRelay::EntryList> list = relay->get_triggers();
    // The first listener removes the two after it the first time, and adds one the second time:
    // the walk stops at the live end, and the added entry waits for the next event.
    int calls = 0;
    first->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([&](mr::Ref<UiEventRecord>) {
        if (++calls == 1)
        {
            list->RemoveAt(2);
            list->RemoveAt(1);
        }
        else if (calls == 2)
            Entry(4, "added");
    })));
    auto click = [&] { relay->OnPointerClicked(mr::New<PointerEventRecord>(mr::Ref<UiEventSystem>())); };
    click();
    EXPECT_EQ(heard, (Strings{"first"}));
    click();
    EXPECT_EQ(heard, (Strings{"first", "first"}));
    click();
    EXPECT_EQ(heard, (Strings{"first", "first", "first", "added"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

// The walk tests entries a few at a time while none is missing or of the kind: lists of every
// length up to past two such blocks, with the kind, missing entries and null callbacks at each
// place, run exactly the entries of the kind that have a callback, in list order.
TEST_F(Relay, EveryLengthAndPlaceOfMatchesAndGapsRunsTheSameEntries)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    mr::Ref<UiEventRecord> record = mr::New<UiEventRecord>(mr::Ref<UiEventSystem>());
    enum Slot { Other, Match, Missing, Silent };
    for (int32_t length = 0; length <= 10; ++length)
        for (int32_t place = 0; place <= length; ++place)
            for (Slot special : {Match, Missing, Silent})
            {
                // Every third entry matches, and one place holds the special slot.
                std::vector<Slot> layout(size_t(length), Other);
                for (int32_t j = 0; j < length; j += 3)
                    layout[size_t(j)] = Match;
                if (place < length)
                    layout[size_t(place)] = special;
                relay->set_triggers(nullptr);
                Strings expected;
                for (int32_t j = 0; j < length; ++j)
                {
                    const std::string label = std::to_string(j);
                    if (layout[size_t(j)] == Missing)
                    {
                        relay->get_triggers()->Add(nullptr);
                        continue;
                    }
                    mr::Ref<EventCallbackEntry> entry = Entry(layout[size_t(j)] == Other ? 9 : 3, label);
                    if (layout[size_t(j)] == Silent)
                        entry->callback = nullptr;
                    if (layout[size_t(j)] == Match)
                        expected.push_back(label);
                }
                heard.clear();
                relay->Execute(3, record);
                EXPECT_EQ(heard, expected) << "length " << length << ", place " << place << ", slot " << int(special);
            }
}

// A listener may change entries after its own, in its block or a later one: an entry given the
// kind runs in the same event, an entry given another kind or set missing does not.
TEST_F(Relay, EntriesChangedByAListenerAreReadWhenTheWalkReachesThem)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    std::vector<mr::Ref<EventCallbackEntry>> entries;
    for (int32_t j = 0; j < 9; ++j)
        entries.push_back(Entry(j == 0 || j == 2 || j == 6 ? 4 : 1, std::to_string(j)));
    mr::Ref<EventCallbackRelay::EntryList> list = relay->get_triggers();
    entries[0]->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([&](mr::Ref<UiEventRecord>) {
        entries[1]->kindId = 4; // same block, gains the kind
        entries[2]->kindId = 1; // same block, loses it
        entries[5]->kindId = 4; // next block, gains it
        list->set_Item(6, nullptr); // next block, missing now
        entries[8]->kindId = 4; // the short tail
    })));
    relay->OnPointerClicked(mr::New<PointerEventRecord>(mr::Ref<UiEventSystem>()));
    EXPECT_EQ(heard, (Strings{"0", "1", "5", "8"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

// An entry goes straight to its one call while its callback's list is unchanged: each change
// between clicks (a listener added or removed, the callback replaced, persistent listeners read,
// a listener adding another while it runs or clicking again) must show at the next click.
TEST_F(Relay, AnEntrySeesEachChangeToItsListenersBetweenClicks)
{
    relay = Add<EventCallbackRelay>(Make("Relay"));
    mr::Ref<EventCallbackEntry> entry = Entry(4, "first");
    auto listener = [&](std::string label) {
        const size_t index = labels.size();
        labels.push_back(label);
        return mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([this, index](mr::Ref<UiEventRecord>) { heard.push_back(labels[index]); }));
    };
    auto click = [&] { relay->OnPointerClicked(mr::New<PointerEventRecord>(mr::Ref<UiEventSystem>())); };
    mr::Ref<System::Action<mr::Ref<UiEventRecord>>> second = listener("second");
    mr::Ref<UIFixture::RelayListener> stored = Add<UIFixture::RelayListener>(Make("Stored"));
    stored->label = mr::String::FromUtf8("stored");
    const std::vector<std::pair<std::function<void()>, Strings>> steps = {
        {[] {}, {"first"}},
        {[] {}, {"first"}},
        {[&] { entry->callback->AddListener(second); }, {"first", "second"}},
        {[&] { entry->callback->RemoveListener(second); }, {"first"}},
        {[&] { entry->callback->RemoveAllListeners(); }, {}},
        {[&] {
             entry->callback = mr::New<OndrelEngine::UI::EventCallbackEvent>();
             entry->callback->AddListener(listener("replaced"));
         },
            {"replaced"}},
        {[&] {
             mr::Ref<OndrelEngine::Events::PersistentListener> call = mr::New<OndrelEngine::Events::PersistentListener>();
             call->target = mr::Ref<OndrelEngine::Object>(stored);
             call->methodName = mr::String::FromUtf8("Heard");
             entry->callback->persistentCalls->listeners->Add(call);
             entry->callback->OnAfterDeserialize();
         },
            {"stored:pointer", "replaced"}},
        {[&] {
             entry->callback->RemoveAllListeners();
             entry->callback->persistentCalls->listeners->Clear();
             entry->callback->OnAfterDeserialize();
             entry->callback->AddListener(listener("alone"));
         },
            {"alone"}},
    };
    for (size_t step = 0; step < steps.size(); ++step)
    {
        steps[step].first();
        heard.clear();
        UIFixture::g_RelayHeard.clear();
        click();
        Strings got = UIFixture::g_RelayHeard;
        got.insert(got.end(), heard.begin(), heard.end());
        EXPECT_EQ(got, steps[step].second) << "step " << step;
    }

    // The one call, run straight, adds another and clicks again: the inner click runs both, and
    // the outer one goes on over the rebuilt list, as the event's own invoke does.
    mr::Ref<System::Action<mr::Ref<UiEventRecord>>> late = listener("late");
    bool armed = false;
    entry->callback->RemoveAllListeners();
    entry->callback->AddListener(mr::New<System::Action<mr::Ref<UiEventRecord>>>(mr::FromLambda([&](mr::Ref<UiEventRecord>) {
        heard.push_back("adder");
        if (armed)
        {
            armed = false;
            entry->callback->AddListener(late);
            click();
        }
    })));
    click();
    heard.clear();
    armed = true;
    click();
    EXPECT_EQ(heard, (Strings{"adder", "adder", "late", "late"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}

TEST_F(Relay, AStoredRelayRunsItsPersistentListenersByKindNumber)
{
    GameObject& owner = Make("Relay");
    relay = Add<EventCallbackRelay>(owner);
    std::vector<int32_t> ids;
    for (const char* label : {"press", "click one", "click two", "cancel"})
    {
        mr::Ref<UIFixture::RelayListener> listener = Add<UIFixture::RelayListener>(Make(label));
        listener->label = mr::String::FromUtf8(label);
        ids.push_back(NativeOf(listener)->GetInstanceID());
    }
    auto entry = [&](int kind, int32_t id) {
        return "{\"kindId\":" + std::to_string(kind) + ",\"callback\":{\"persistentCalls\":{\"listeners\":[{\"target\":{\"m_FileID\":" +
               std::to_string(id) + ",\"m_PathID\":0},\"methodName\":\"Heard\",\"mode\":0,\"callState\":2}]}}}";
    };
    LayoutTestSupport::OverwriteFromJson("{\"entries\":[" + entry(2, ids[0]) + "," + entry(4, ids[1]) + "," + entry(4, ids[2]) + "," +
                                             entry(16, ids[3]) + "]}",
        relay);
    ASSERT_EQ(relay->get_triggers()->get_Count(), 4);
    SendEveryKind();
    EXPECT_EQ(UIFixture::g_RelayHeard, (Strings{"press:pointer", "click one:pointer", "click two:pointer", "cancel:event"}));
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
}
} // namespace EventCallbackRelayTesting
