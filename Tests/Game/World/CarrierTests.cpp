// Carriers: the claim table over a hierarchy with a plain branch, a nested carrier, a node that
// excludes the carrier and a piece taken from another carrier; the depth-first piece sequence; a
// second initialisation; attach and release with their notifications and link versions.
#include "Game/World/Carrier.h"
#include "Game/World/ParentLinks.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::Carrier;
using GameFixture::RecordingMember;

class CarrierTest : public WalkerTest
{
protected:
    // Puts a new object called name under parent and returns the T added to it; a null parent
    // makes a root. Add wants the native object, hence the step through NativeOf.
    template <class T>
    mr::Ref<T> Node(const char* name, TransformRef parent)
    {
        TransformRef made = Object(name, parent);
        return Add<T>(*static_cast<GameObject*>(GameTestSupport::NativeOf(made->get_gameObject())));
    }
    // Joins the members' object names with single spaces, in list order. A null member list reads
    // as the empty string, the same as an empty one. Each member is held as an interface, so it is
    // cast to Component to reach its object's name.
    static std::string MemberNames(mr::Ref<Carrier> carrier)
    {
        std::string names;
        for (int32_t i = 0; carrier->members && i < carrier->members->get_Count(); ++i)
        {
            mr::Ref<OndrelEngine::Component> member = mr::As<OndrelEngine::Component>(mr::Ref<mr::Object>::FromObject(carrier->members->get_Item(i).ObjectStart()));
            names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(member->get_gameObject()->get_name());
        }
        return names;
    }
    // Runs the whole sequence through a foreach, so the text shows the order of enumeration as
    // well as the contents.
    static std::string PieceNames(mr::Ref<Carrier::PieceSequence> pieces)
    {
        std::string names;
        for (PieceRef piece : mr::Foreach(pieces))
            names += (names.empty() ? "" : " ") + GameTestSupport::Utf8(piece->get_gameObject()->get_name());
        return names;
    }
};

TEST_F(CarrierTest, ClaimsTheTopmostNodesAndEnumeratesNestedPieces)
{
    // Outer / P1, Plain / P2 / P2Child, Inner (carrier) / P3, Excluding, Member, P4 (from Other)
    mr::Ref<Carrier> outer = Node<Carrier>("Outer", nullptr);
    mr::Ref<Carrier> other = Node<Carrier>("Other", nullptr);
    Node<ConnectablePiece>("P1", outer->get_transform());
    // Plain carries no component of its own, so the claim has to look through it to find P2.
    TransformRef plain = Object("Plain", outer->get_transform());
    PieceRef p2 = Node<ConnectablePiece>("P2", plain);
    Node<ConnectablePiece>("P2Child", p2->get_transform());
    mr::Ref<Carrier> inner = Node<Carrier>("Inner", outer->get_transform());
    Node<ConnectablePiece>("P3", inner->get_transform());
    mr::Ref<RecordingMember> excluding = Node<RecordingMember>("Excluding", outer->get_transform());
    // Has to stand in the list before Outer initialises, because the exclusion is consulted while
    // the members are claimed.
    excluding->excluded->Add(mr::Ref<Brelloq::IParentLink>(outer));
    Node<RecordingMember>("Member", outer->get_transform());
    PieceRef p4 = Node<ConnectablePiece>("P4", other->get_transform());
    // Other claims P4 while it still lies below it; that gives P4 an owner for Outer to take it
    // from.
    other->Initialize();
    EXPECT_EQ(MemberNames(other), "P4");
    p4->get_transform()->SetParent(outer->get_transform(), true);

    // Inner fills its own list with P3. Outer then holds Inner as one member, and P3 shows up in
    // Outer's AllPieces only by way of Inner.
    inner->Initialize();
    outer->Initialize();
    EXPECT_EQ(MemberNames(outer), "P1 P2 Inner Member P4") << "P2Child stays below P2; Excluding is left alone";
    EXPECT_EQ(MemberNames(other), "") << "P4 left its old carrier";
    EXPECT_EQ(p4->get_Parent().ObjectStart(), outer.ObjectStart());
    EXPECT_EQ(excluding->get_Parent(), nullptr);
    EXPECT_EQ(PieceNames(outer->AllPieces()), "P1 P2 P3 P4") << "the nested carrier's pieces in its place";
    EXPECT_EQ(PieceNames(outer->AllPieces()), "P1 P2 P3 P4") << "a second enumeration starts afresh";
    // Direct members only, and only those that are pieces: P3 belongs to Inner, while Inner and
    // Member are no pieces.
    EXPECT_EQ(Names(outer->GetMemberPieces()), "P1 P2 P4");
    harness.Log().Clear();
    outer->Initialize();
    EXPECT_EQ(CountLog("Carrier: initialised twice"), 1);
    EXPECT_EQ(MemberNames(outer), "P1 P2 Inner Member P4");

    // A carrier without members.
    mr::Ref<Carrier> empty = Node<Carrier>("Empty", nullptr);
    empty->Initialize();
    EXPECT_EQ(PieceNames(empty->AllPieces()), "");
    // AllPieces has to give an empty sequence on a carrier that never ran Initialize, too.
    EXPECT_EQ(PieceNames(Node<Carrier>("Uninitialised", nullptr)->AllPieces()), "");
}

TEST_F(CarrierTest, AttachAndReleaseNotifyAndMoveTheLinkVersion)
{
    mr::Ref<Carrier> carrier = Node<Carrier>("Carrier", nullptr);
    harness.Log().Clear();
    // Every later version check counts from here: one attach before initialisation, two after it
    // and one release make start + 4.
    const int32_t start = flow->linkVersion;
    carrier->AttachGroup();
    EXPECT_EQ(CountLog("Carrier: attached before it was initialised: Carrier"), 1);
    EXPECT_EQ(flow->linkVersion, start + 1) << "the attach still moves the version on";

    BuiltPiece piece = MakePiece("Piece", Vector3(), {Vector3(0.5f, 0, 0)}, true);
    BuiltPiece outside = MakePiece("Outside", Vector3(1, 0, 0), {Vector3(-0.5f, 0, 0)}, true);
    // Has to come before Initialize, which finds the members by walking the hierarchy below the
    // carrier.
    piece.collider->SetParent(carrier->get_transform(), true);
    Node<RecordingMember>("Member", carrier->get_transform());
    carrier->Initialize();
    // Joins a point of the carrier's piece to a point of a piece outside it; this is the link the
    // next attach must clear.
    Brelloq::ConnectionLink::Create(piece.points[0], outside.points[0], false, false, 0.0f);
    ASSERT_EQ(piece.points[0]->links->get_Count(), 1);
    // Drops what the set-up recorded, so the records below begin with the first attach after
    // initialisation.
    TakeFrames();
    carrier->AttachGroup();
    EXPECT_EQ(piece.points[0]->links->get_Count(), 0) << "transient links cleared";
    carrier->AttachGroup();
    EXPECT_EQ(flow->linkVersion, start + 3) << "once per attach";
    carrier->ReleaseGroup();
    EXPECT_EQ(flow->linkVersion, start + 4);
    std::vector<std::string> records;
    for (const std::string& frame : TakeFrames())
        records.push_back(frame.substr(frame.find(' ') + 1));
    // A repeated attach is not filtered out: the member hears of both, then of the one release.
    EXPECT_EQ(records, (std::vector<std::string>{"Member.Attached Member", "Member.Attached Member", "Member.Detached Member"}));
}
} // namespace
