/*
 * Turns walker, step and group hooks into lines of the ScriptFixture record, so that a test can
 * read back which ran and in what order. NotifyPiece and WalkToAny record first and then run the
 * base's code; the other recording hooks do not call theirs. Arrivals drive the walk: the test
 * fills the route, and each arrival takes the front piece and starts the next move. The linker
 * records nothing; it counts its picks and answers from a scripted list.
 */
#include "Tests/Support/Managed/GameFixture/WalkerFixture.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
// The record is written before the base call, so it precedes whatever the base records. A null
// piece is still passed on: with kind 2 it gives "Walker.Notify (none) 2".
void RecordingWalker::NotifyPiece(mr::Ref<Brelloq::ConnectablePiece> piece, int32_t kind, mr::Ref<mr::Object> source)
{
    const std::string name = piece ? piece->get_gameObject()->get_name().ToUtf8() : "(none)";
    ScriptFixture::Record(("Walker.Notify " + name + " " + std::to_string(kind)).c_str());
    Base::NotifyPiece(piece, kind, source);
}

void RecordingWalker::OnArrived()
{
    ScriptFixture::Record("Walker.Arrived");
    if (route->get_Count() == 0)
        return;
    mr::Ref<Brelloq::ConnectablePiece> next = route->get_Item(0);
    // The piece leaves the route before the move starts, so an arrival raised inside MoveTo would
    // find the shortened list and not walk to the same piece again. With a route of A and B, the
    // first arrival moves to A, the second to B, and the third only records.
    route->RemoveAt(0);
    MoveTo(next, true, nullptr);
}

// Builds a new list on every call, so a caller that changes the result leaves the script as it
// was. Order and duplicates are kept, and x and y play no part. Nulls skip the filter: picks of A,
// null and B with a filter that accepts only B give null and B.
mr::Ref<PickingLinker::PieceList> PickingLinker::Pick(mr::Ref<Brelloq::PieceTest> filter, float x, float y)
{
    ++pickCalls;
    mr::Ref<PieceList> picked = mr::New<PieceList>();
    for (int32_t i = 0; i < picks->get_Count(); ++i)
        if (!picks->get_Item(i) || !filter || filter->Invoke(picks->get_Item(i)))
            picked->Add(picks->get_Item(i));
    return picked;
}

void RecordingWalker::OnInterrupted()
{
    ScriptFixture::Record("Walker.Interrupted");
}

void RecordingWalker::OnContact()
{
    ScriptFixture::Record("Walker.Contact");
}

void RecordingWalker::WalkToAny(mr::Ref<PieceList> pieces)
{
    // A count of -1 marks a null list and keeps it apart from an empty one, which records 0.
    ScriptFixture::Record(("Walker.WalkToAny " + std::to_string(pieces ? pieces->get_Count() : -1)).c_str());
    Base::WalkToAny(pieces);
}

// The argument is tested only for null; the answer is the field's value whatever is passed.
bool DoneProbe::IsStepDone(mr::Ref<mr::Object> argument)
{
    ScriptFixture::Record(argument ? "Probe.IsStepDone object" : "Probe.IsStepDone null");
    return answer;
}

// The member must sit on a game object, whose name tells several members apart in the record.
void RecordingMember::OnGroupAttached()
{
    ScriptFixture::Record(("Member.Attached " + get_gameObject()->get_name().ToUtf8()).c_str());
}

void RecordingMember::OnGroupDetached()
{
    ScriptFixture::Record(("Member.Detached " + get_gameObject()->get_name().ToUtf8()).c_str());
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::RecordingWalker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingWalker");
    MR_FIELD(c, route, mr::Public);
    MR_FIELD(c, owned, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetTurnRange, mr::Public).Virtual();
    MR_METHOD(c, NotifyPiece, mr::Public).Virtual();
    MR_METHOD(c, OnArrived, mr::Public).Virtual();
    MR_METHOD(c, OnInterrupted, mr::Public).Virtual();
    MR_METHOD(c, OnContact, mr::Public).Virtual();
    MR_METHOD(c, GetOwnedPieces, mr::Public).Virtual();
    MR_METHOD(c, WalkToAny, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::PickingLinker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "PickingLinker");
    MR_FIELD(c, picks, mr::Public);
    MR_FIELD(c, pickCalls, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Pick, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::FixedAnchor, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "FixedAnchor").Implements<Brelloq::IWalkerAnchor>();
    MR_FIELD(c, basePoint, mr::Public);
    MR_FIELD(c, normal, mr::Public);
    MR_FIELD(c, axis, mr::Public);
    MR_FIELD(c, axisMode, mr::Public);
    MR_FIELD(c, frame, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetBasePoint, mr::Public).Virtual();
    MR_METHOD(c, GetSurfaceNormal, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxis, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxisMode, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorFrame, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::CountingWatcher, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "CountingWatcher");
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, evaluations, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Evaluate, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::DoneProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "DoneProbe");
    MR_FIELD(c, answer, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsStepDone, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::RecordingMember, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingMember")
        .Implements<Brelloq::IParentLink>()
        .Implements<Brelloq::IGroupMember>()
        .Implements<Brelloq::IExcludedOwners>();
    MR_FIELD(c, parent, mr::Public);
    MR_FIELD(c, excluded, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
    MR_METHOD(c, OnGroupAttached, mr::Public).Virtual();
    MR_METHOD(c, OnGroupDetached, mr::Public).Virtual();
    // The getter's own method info serves the property, and the null in the setter's place leaves
    // it read-only.
    c.Property("ExcludedOwners", MR_METHOD(c, get_ExcludedOwners, mr::Public).Virtual().Info(), nullptr);
}
