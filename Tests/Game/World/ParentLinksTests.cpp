// The ownership tree: an operation table with the two-sided invariant checked after every step,
// the messages up the owner chain, the ancestry test (also over a cycle made behind its back),
// the scene's items carrying an object, and the candidate order with a robustness sort.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Game/App/AppFlowManager.h"
#include "Game/World/ParentLinks.h"
#include "Platform/ManagedRuntime/Corlib/Collections/ArrayHelpers.h"
#include "Tests/Game/GameTestSupport.h"
#include "Tests/Support/Managed/GameFixture/WorldFixture.h"

namespace
{
using Brelloq::IParentLink;
using Brelloq::ParentLinks;
using GameFixture::LinkNode;
using Node = mr::Ref<IParentLink>;
using Candidate = ParentLinks::Candidate;

// Views the same object through the interface; ObjectStart is unchanged, so identity comparisons
// work across both kinds of reference.
Node NodeOf(mr::Ref<LinkNode> node)
{
    return Node::FromObject(node.ObjectStart());
}

class ParentLinksTest : public GameTestSupport::GameTest
{
public:
    // The map's sorted keys fix the order of the nodes in State, whatever order they were made in.
    // It is public because the step functions reach the fixture from outside.
    std::map<std::string, mr::Ref<LinkNode>> nodes;

    // Makes a node the first time its name is used and returns that same node from then on. The
    // empty name gives null, which is how a table row says "no parent".
    Node N(const std::string& name)
    {
        if (name.empty())
            return nullptr;
        mr::Ref<LinkNode>& node = nodes[name];
        if (!node)
            node = mr::New<LinkNode>(mr::String::FromUtf8(name.c_str()));
        return NodeOf(node);
    }
    std::string NameOf(Node node) { return node ? mr::Cast<LinkNode>(mr::Ref<mr::Object>::FromObject(node.ObjectStart()))->name.ToUtf8() : "-"; }
    // "<name>:<parent>[<children>]" of every node, in name order.
    std::string State()
    {
        // Children are written in list order, so the text also catches a wrong insertion place: B
        // holding N and then M reads "B:-[NM]".
        std::string text;
        for (auto& [name, node] : nodes)
        {
            text += name + ":" + NameOf(node->parent) + "[";
            for (int32_t i = 0; node->children && i < node->children->get_Count(); ++i)
                text += NameOf(node->children->get_Item(i));
            text += "] ";
        }
        return text;
    }
    // A node's parent lists it exactly once, and a node stands in at most one list, that of its parent.
    void ExpectInvariant()
    {
        // Counts listings by object over all the nodes together, so a node listed twice by one
        // parent or once by two parents reaches 2.
        std::map<mr::Object*, int> listings;
        for (auto& [name, node] : nodes)
        {
            for (int32_t i = 0; node->children && i < node->children->get_Count(); ++i)
            {
                Node child = node->children->get_Item(i);
                ++listings[child.ObjectStart()];
                EXPECT_EQ(child->get_Parent().ObjectStart(), node.ObjectStart()) << name << " lists " << NameOf(child);
            }
        }
        // The first pass showed that whoever lists a node is its parent; a count of 1 then means
        // that parent lists it once. A root must count 0, which the map also gives for a node it
        // has not met.
        for (auto& [name, node] : nodes)
        {
            const int expected = node->parent ? 1 : 0;
            EXPECT_EQ(listings[node.ObjectStart()], expected) << name;
        }
    }
};

// One row of the operation table. State and errors describe the outcome of this step alone, but
// the step starts from the tree the row before it left. A row that sets one side only turns the
// invariant check off.
struct Step
{
    const char* what;
    std::function<void(ParentLinksTest&)> run;
    const char* state;
    int errors; // error lines this step writes
    bool invariant = true;
};

TEST_F(ParentLinksTest, OperationTableKeepsBothSidesInStep)
{
    // Builds a step that looks its nodes up when it runs, not while the table is being made.
    // Capturing the bare pointers by value is enough, since the names are string literals.
    auto attach = [](const char* node, const char* parent) { return [=](ParentLinksTest& t) { ParentLinks::Attach(t.N(node), t.N(parent)); }; };
    // The order of the rows matters: each expected state builds on the one before, so a row
    // inserted or moved changes those after it.
    const Step steps[] = {
        {"attach N to A", attach("N", "A"), "A:-[N] B:-[] M:-[] N:A[] ", 0},
        {"attach twice: no duplicate", attach("N", "A"), "A:-[N] B:-[] M:-[] N:A[] ", 0},
        {"move to B: off A, onto B", attach("N", "B"), "A:-[] B:-[N] M:-[] N:B[] ", 0},
        {"a second child goes at the end", attach("M", "B"), "A:-[] B:-[NM] M:B[] N:B[] ", 0},
        {"attach to none detaches", attach("N", ""), "A:-[] B:-[M] M:B[] N:-[] ", 0},
        {"a parent as child of its child is refused", attach("B", "M"), "A:-[] B:-[M] M:B[] N:-[] ", 1},
        {"a node as its own parent is refused", attach("M", "M"), "A:-[] B:-[M] M:B[] N:-[] ", 1},
        {"a deeper cycle is refused", [](ParentLinksTest& t) {
             // N goes under M, which is under B. Putting B under N would then close the loop B, M,
             // N, so only the second call is refused and the first one's result stays.
             ParentLinks::Attach(t.N("N"), t.N("M"));
             ParentLinks::Attach(t.N("B"), t.N("N"));
         },
            "A:-[] B:-[M] M:B[N] N:M[] ", 1},
        {"set the parent only: the two sides disagree", [](ParentLinksTest& t) { ParentLinks::SetParent(t.N("A"), t.N("N")); },
            "A:N[] B:-[M] M:B[N] N:M[] ", 0, false},
        {"detaching from a parent that does not list it clears the link", [](ParentLinksTest& t) { ParentLinks::Detach(t.N("A")); },
            "A:-[] B:-[M] M:B[N] N:M[] ", 1},
        {"detaching a root changes nothing", [](ParentLinksTest& t) { ParentLinks::Detach(t.N("A")); }, "A:-[] B:-[M] M:B[N] N:M[] ", 0},
        {"missing nodes: an error each, nothing changes", [](ParentLinksTest& t) {
             // Four calls with a null node, one error each; the valid A passed as parent must not
             // be touched.
             ParentLinks::Attach(nullptr, t.N("A"));
             ParentLinks::Detach(nullptr);
             ParentLinks::SendUp(nullptr, nullptr, 0, nullptr);
             ParentLinks::SetParent(nullptr, t.N("A"));
         },
            "A:-[] B:-[M] M:B[N] N:M[] ", 4},
    };
    // Makes all four nodes first, since State prints only nodes that exist and the first row
    // already expects B and M.
    for (const char* name : {"A", "B", "M", "N"})
        N(name);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The log is not cleared between rows, so each row is judged by the difference.
        const int before = CountLogOfType(LogType_Error);
        step.run(*this);
        EXPECT_EQ(State(), step.state);
        EXPECT_EQ(CountLogOfType(LogType_Error) - before, step.errors);
        if (step.invariant)
            ExpectInvariant();
    }
}

TEST_F(ParentLinksTest, MessagesGoUpTheOwnerChainNearestFirst)
{
    // Builds the chain A, B, C with A as the root, which the message and ancestry checks below
    // share.
    ParentLinks::Attach(N("B"), N("A"));
    ParentLinks::Attach(N("C"), N("B"));
    // SendUp begins with the node itself, SendToAncestors with its parent. At the root A, message
    // 1 therefore arrives once and message 2 nowhere, while from C message 3 reaches three nodes
    // and message 4 two.
    ParentLinks::SendUp(N("A"), nullptr, 1, nullptr);
    ParentLinks::SendToAncestors(N("A"), nullptr, 2, nullptr);
    ParentLinks::SendUp(N("C"), nullptr, 3, nullptr);
    ParentLinks::SendToAncestors(N("C"), nullptr, 4, nullptr);
    EXPECT_EQ(harness.TakeEvents(),
        (std::vector<std::string>{"A.Receive 1", "C.Receive 3", "B.Receive 3", "A.Receive 3", "B.Receive 4", "A.Receive 4"}));

    EXPECT_TRUE(ParentLinks::IsDescendantOf(N("C"), N("A")));
    EXPECT_TRUE(ParentLinks::IsDescendantOf(N("C"), N("B")));
    EXPECT_FALSE(ParentLinks::IsDescendantOf(N("A"), N("C")));
    EXPECT_FALSE(ParentLinks::IsDescendantOf(N("C"), N("C")));
    // A null ancestor is a plain "no" without an error; a null node, two checks further on, is
    // reported.
    EXPECT_FALSE(ParentLinks::IsDescendantOf(N("C"), nullptr));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
    EXPECT_FALSE(ParentLinks::IsDescendantOf(nullptr, N("A")));
    EXPECT_EQ(CountLogOfType(LogType_Error), 1);
    EXPECT_EQ(ParentLinks::GetParentOfType(N("C")).ObjectStart(), nullptr); // B is no interaction target

    // A cycle made through SetParent: every walk still ends, with an error.
    ParentLinks::SetParent(N("A"), N("C"));
    harness.TakeEvents();
    // Z is not on the cycle, so no match can end this walk early; it has to stop by itself.
    EXPECT_FALSE(ParentLinks::IsDescendantOf(N("C"), N("Z")));
    ParentLinks::SendToAncestors(N("C"), nullptr, 5, nullptr);
    // Six deliveries are two rounds of the three-node cycle, the most this test accepts before the
    // walk must have given up.
    EXPECT_LE(harness.TakeEvents().size(), 6u);
    // One error from the null node above and one from each of the two walks over the cycle.
    EXPECT_EQ(CountLogOfType(LogType_Error), 3);
    ParentLinks::SetParent(N("A"), nullptr);
}

TEST_F(ParentLinksTest, AnItemCarriesAnObjectAboveOneOfItsCandidates)
{
    ::GameObject& holder = harness.NewGameObject("flow");
    harness.AddScript<Brelloq::AppFlowManager>(holder);
    mr::Ref<Brelloq::AppFlowManager> manager = Brelloq::AppFlowManager::LockedSingletonInstance();
    ::GameObject& walkerObject = harness.NewGameObject("walker");
    auto walker = mr::Ref<GameFixture::CandidateWalker>::FromObject(
        static_cast<mr::Object*>(harness.AddScript<GameFixture::CandidateWalker>(walkerObject)->GetInstance()));
    // The mode has to equal the second argument of AnyItemCarrying for this walker to count;
    // asking with 0 below finds nothing.
    walker->set_Mode(2);
    ParentLinks::Attach(N("item"), N("carrier"));
    // A null candidate ahead of the real one: the search must pass over it and go on to the next.
    walker->candidates->Add(nullptr);
    walker->candidates->Add(N("item"));
    // Slot 0 stays null and the walker sits in slot 1, so an empty slot must not end the search or
    // log an error.
    manager->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(2);
    manager->items[1] = walker;

    // The walker's candidate is the item, and the item's parent is the carrier, so the carrier is
    // found above it.
    EXPECT_TRUE(ParentLinks::AnyItemCarrying(N("carrier"), 2));
    EXPECT_FALSE(ParentLinks::AnyItemCarrying(N("carrier"), 0));
    EXPECT_FALSE(ParentLinks::AnyItemCarrying(N("item"), 2)); // a node is not below itself
    EXPECT_FALSE(ParentLinks::AnyItemCarrying(N("elsewhere"), 2));
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

// Boxes the id as the record's item, so a record can still be recognised after a sort has moved
// it.
Candidate Make(int32_t kind, float score, int32_t id = 0)
{
    return Candidate{kind, mr::Box(id), score};
}

std::vector<std::pair<int32_t, float>> KindsAndScores(mr::Array<Candidate> array)
{
    std::vector<std::pair<int32_t, float>> out;
    for (int64_t i = 0; i < array.get_Length(); ++i)
        out.emplace_back(array[i].kind, array[i].score);
    return out;
}

// Copies the records into a new array on each call, so sorting the result leaves the source vector
// as it was.
mr::Array<Candidate> ArrayOf(const std::vector<Candidate>& candidates)
{
    mr::Array<Candidate> array = mr::Array<Candidate>::New(static_cast<int64_t>(candidates.size()));
    for (size_t i = 0; i < candidates.size(); ++i)
        array[static_cast<int64_t>(i)] = candidates[i];
    return array;
}

TEST_F(ParentLinksTest, CandidatesSortLoneKindOneFirstThenByFallingScore)
{
    // With eight-byte references the kind takes 4 bytes, padding 4 and the item 8, which puts the
    // score at 16.
    static_assert(offsetof(Candidate, score) == 16, "the score's place in the record");
    auto order = mr::New<System::Comparison<Candidate>>(mr::FromLambda([](Candidate a, Candidate b) { return ParentLinks::CompareCandidates(a, b); }));
    // Kind 1 comes first although its score of 1 is the lowest; the other two follow by falling
    // score, 9 before 5.
    mr::Array<Candidate> three = ArrayOf({Make(0, 5), Make(1, 1), Make(0, 9)});
    System::Array::Sort(three, order);
    EXPECT_EQ(KindsAndScores(three), (std::vector<std::pair<int32_t, float>>{{1, 1.0f}, {0, 9.0f}, {0, 5.0f}}));

    // Every ordered comparison with NaN is false, so comparing scores directly would make NaN tie
    // with both 7 and 2 although those two differ. The order has to place it explicitly: last
    // within its kind, while kind 1 still goes ahead of kind 0.
    const float nan = std::nanf("");
    mr::Array<Candidate> withNaN = ArrayOf({Make(0, nan), Make(0, 2), Make(1, nan), Make(0, 7), Make(1, 3)});
    System::Array::Sort(withNaN, order);
    const auto sorted = KindsAndScores(withNaN);
    EXPECT_EQ(sorted[0], (std::pair<int32_t, float>{1, 3.0f}));
    // NaN is unequal to itself, so this pair cannot be compared as a whole like its neighbours.
    EXPECT_TRUE(sorted[1].first == 1 && std::isnan(sorted[1].second));
    EXPECT_EQ(sorted[2], (std::pair<int32_t, float>{0, 7.0f}));
    EXPECT_EQ(sorted[3], (std::pair<int32_t, float>{0, 2.0f}));
    EXPECT_TRUE(std::isnan(sorted[4].second));
    EXPECT_EQ(ParentLinks::CompareCandidates(Make(0, nan), Make(0, nan)), 0);
    EXPECT_EQ(ParentLinks::CompareCandidates(Make(0, nan), Make(0, 1)), 1);
    EXPECT_EQ(ParentLinks::CompareCandidates(Make(0, 1), Make(0, nan)), -1);
    // Only kind 1 is preferred: kinds 2 and 0 with equal scores tie.
    EXPECT_EQ(ParentLinks::CompareCandidates(Make(2, 1), Make(0, 1)), 0);
}

TEST_F(ParentLinksTest, SortingWithAnyComparerStaysInBoundsAndEnds)
{
    // The fixed seed makes the generator give the same numbers on every run.
    std::mt19937 random(1234);
    std::vector<Candidate> records;
    // The id is the record's place in the input. Every 17th record, from id 0 on, has a NaN score;
    // the others fall between 0 and 49, so ties are plentiful.
    for (int32_t id = 0; id < 1000; ++id)
        records.push_back(Make(static_cast<int32_t>(random() % 3), id % 17 == 0 ? std::nanf("") : static_cast<float>(random() % 50), id));
    mr::Array<Candidate> array = ArrayOf(records);
    // Answers -1, 0 or 1 without looking at its arguments, so the same pair may get contradictory
    // answers. The sort must still finish and stay within the array; no particular order is
    // expected of it.
    auto chaos = mr::New<System::Comparison<Candidate>>(mr::FromLambda([&random](Candidate, Candidate) { return static_cast<int32_t>(random() % 3) - 1; }));
    System::Array::Sort(array, chaos);
    // Sorted, the ids must read 0 to 999 again; a record lost or written twice would break the run
    // at some index.
    std::vector<int32_t> ids;
    for (int64_t i = 0; i < array.get_Length(); ++i)
        ids.push_back(mr::Unbox<int32_t>(array[i].item));
    std::sort(ids.begin(), ids.end());
    for (int32_t id = 0; id < 1000; ++id)
        ASSERT_EQ(ids[static_cast<size_t>(id)], id); // a permutation of the input

    // The candidate order itself, NaN scores included, leaves every neighbour pair in order.
    array = ArrayOf(records);
    // Works on a fresh copy of the records, since the random comparer left the previous array
    // shuffled.
    System::Array::Sort(array, mr::New<System::Comparison<Candidate>>(mr::FromLambda([](Candidate a, Candidate b) {
        return ParentLinks::CompareCandidates(a, b);
    })));
    // Starts at 1 because each element is checked against the one before it. Ties give 0 and are
    // allowed.
    for (int64_t i = 1; i < array.get_Length(); ++i)
        ASSERT_LE(ParentLinks::CompareCandidates(array[i - 1], array[i]), 0) << i;
}
} // namespace
