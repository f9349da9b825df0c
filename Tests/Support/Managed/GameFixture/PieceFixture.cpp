/*
 * Supplies scripted links and call notes for the piece-graph tests. The counting linker fills a
 * table of partners per point before the run, and its two link calls look the point up there and
 * create one link per stored partner. The recording linker writes to the call record instead,
 * passing on just the group registration to its base.
 */
#include "Tests/Support/Managed/GameFixture/PieceFixture.h"

#include "Game/Pieces/ConnectionLink.h"
#include "Game/Pieces/ConnectionPoint.h"
#include "Game/Util/CallRecord.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
void CountingLinker::Add(mr::Ref<PartnerTable> table, mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<Brelloq::ConnectionPoint> partner)
{
    // Both tables hold one list per point, created on the first partner. A partner added twice is
    // kept twice and so yields two links per call.
    mr::Ref<PointList> partners;
    if (!table->TryGetValue(point, partners))
    {
        partners = mr::New<PointList>();
        table->Add(point, partners);
    }
    partners->Add(partner);
}

void CountingLinker::LinkNear(mr::Ref<Brelloq::ConnectionPoint> point, mr::Ref<PieceList> pieceFilter, bool permanent)
{
    // Noted before the lookup, so a call for a point without partners still shows up in the order.
    calls.push_back("near " + point->get_gameObject()->get_name().ToUtf8());
    mr::Ref<PointList> partners;
    // The links depend on the table alone: pieceFilter and permanent are ignored, and nearAngle is
    // passed with every near link.
    if (nearPartners->TryGetValue(point, partners))
        for (int32_t i = 0; i < partners->get_Count(); ++i)
            Brelloq::ConnectionLink::Create(point, partners->get_Item(i), false, false, nearAngle);
}

void CountingLinker::LinkOnScreen(mr::Ref<Brelloq::ConnectionPoint> point)
{
    calls.push_back("screen " + point->get_gameObject()->get_name().ToUtf8());
    mr::Ref<PointList> partners;
    // Same walk as for near links, but with the second flag true and a fixed angle of 0.
    if (screenPartners->TryGetValue(point, partners))
        for (int32_t i = 0; i < partners->get_Count(); ++i)
            Brelloq::ConnectionLink::Create(point, partners->get_Item(i), false, true, 0.0f);
}

void RecordingLinker::SetGroups(mr::Array<mr::Ref<Brelloq::ConnectablePiece>> groups)
{
    // A null array is noted as 0, the same text as an empty one. The note comes first, so it
    // precedes anything the base records.
    Brelloq::CallRecord::Add(mr::String::Format(u"PointerSelection.SetGroups {0}"_ms, groups ? groups.get_Length() : 0));
    Base::SetGroups(groups);
}

void RecordingLinker::LinkAll()
{
    Brelloq::CallRecord::Add(u"PointerSelection.LinkAll");
}

void RecordingLinker::LinkGroups(mr::Ref<PieceList> groups)
{
    // The base is not called, which is what keeps the scene set-up from making links.
    Brelloq::CallRecord::Add(mr::String::Format(u"PointerSelection.LinkGroups {0}"_ms, groups ? groups->get_Count() : 0));
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::CountingLinker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "CountingLinker");
    MR_FIELD(c, nearPartners, mr::Public);
    MR_FIELD(c, screenPartners, mr::Public);
    MR_FIELD(c, nearAngle, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, LinkNear, mr::Public).Virtual();
    MR_METHOD(c, LinkOnScreen, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::RecordingLinker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingLinker");
    MR_CTOR(c, ctor);
    MR_METHOD(c, SetGroups, mr::Public).Virtual();
    MR_METHOD(c, LinkAll, mr::Public).Virtual();
    MR_METHOD(c, LinkGroups, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::StateRecorder, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StateRecorder");
    MR_FIELD(c, shown, mr::Public);
    MR_FIELD(c, last, mr::Public);
    MR_CTOR(c, ctor);
    // Writes of true, true, false leave shown at 2 and last at false; a repeated value counts
    // again.
    MR_METHOD(c, set_State, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::SteppingPiece, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "SteppingPiece");
    MR_FIELD(c, steps, mr::Public);
    MR_CTOR(c, ctor);
    // Answers true without moving the piece, whatever target it is given.
    MR_METHOD(c, StepTo, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::MoveRecorder, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "MoveRecorder").Implements<Brelloq::IMoveTarget>();
    // Moves of (1, 0, 0) and (0, 2, 0) give a total of (1, 2, 0) and a count of 2; the transform
    // itself stays put.
    MR_FIELD(c, total, mr::Public);
    MR_FIELD(c, moves, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Move, mr::Public).Virtual();
    MR_METHOD(c, get_Transform, mr::Public).Virtual();
}
