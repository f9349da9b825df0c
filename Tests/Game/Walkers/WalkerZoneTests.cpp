// Walker zones: the order in which a zone finds its walker, the entry step (a walker already
// inside, a walker led in across two pieces, a step stopped from outside, a walker that cannot be
// led, a zone without a root), the toggle and the facing step.
#include "Game/Walkers/WalkerZone.h"
#include "Game/Util/CallRecord.h"
#include "Game/World/LayerTable.h"
#include "Tests/Game/Walkers/WalkerTestSupport.h"

namespace
{
using namespace WalkerTestSupport;
using Brelloq::WalkerZone;
using Brelloq::WalkerZoneEntry;
using OndrelEngine::Quaternion;

class WalkerZoneTest : public WalkerTest
{
protected:
    template <class T>
    mr::Ref<T> On(TransformRef at)
    {
        return Add<T>(*static_cast<GameObject*>(GameTestSupport::NativeOf(at->get_gameObject())));
    }
    std::vector<std::string> Records()
    {
        std::vector<std::string> records;
        for (const std::string& frame : TakeFrames())
            records.push_back(frame);
        return records;
    }
    // An entry zone over root, woken with its root set (as scene data sets it); root's object
    // gets a piece-layer collider so that the zone finds its pieces.
    mr::Ref<WalkerZoneEntry> Entry(TransformRef root)
    {
        if (root)
            ScriptedColliders::Give(rays, root, static_cast<uint32_t>(Brelloq::LayerTable::get_pieceLayer()));
        GameObject& made = harness.NewGameObject("Entry", false);
        mr::Ref<WalkerZoneEntry> zone = Add<WalkerZoneEntry>(made);
        zone->root = root;
        made.Activate();
        zone->add_Finished(GameTestSupport::Recording("Zone.Finished"));
        return zone;
    }
    ScriptedColliders colliders;
};

TEST_F(WalkerZoneTest, FindWalkerOrder)
{
    MakeLine();
    mr::Ref<WalkerZone> zone = On<WalkerZone>(Object("Zone", nullptr, Vector3(5, 0, 0)));
    mr::Ref<RecordingWalker> fixed = On<RecordingWalker>(Object("Fixed"));
    mr::Ref<RecordingWalker> hint = On<RecordingWalker>(Object("Hint"));
    mr::Ref<RecordingWalker> under = On<RecordingWalker>(Object("Under", zone->get_transform()));
    mr::Ref<RecordingWalker> near = On<RecordingWalker>(Object("Near", nullptr, Vector3(4, 0, 0)));
    mr::Ref<RecordingWalker> far = On<RecordingWalker>(Object("Far", nullptr, Vector3(-4, 0, 0)));
    mr::Ref<RecordingWalker> gone = On<RecordingWalker>(Object("Gone", nullptr, Vector3(5, 0, 0)));
    zone->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(3);
    zone->items[0] = mr::Ref<Brelloq::WaypointWalker>(far);
    zone->items[1] = mr::Ref<Brelloq::WaypointWalker>(gone);
    zone->items[2] = mr::Ref<Brelloq::WaypointWalker>(near);
    OndrelEngine::Object::DestroyImmediate(gone);
    zone->walker = fixed;
    EXPECT_EQ(zone->FindWalker(mr::Ref<mr::Object>(hint)), fixed) << "a fixed walker ignores the hint";
    zone->walker = nullptr;
    EXPECT_EQ(zone->FindWalker(mr::Ref<mr::Object>(hint)), hint);
    EXPECT_EQ(zone->FindWalker(nullptr), under);
    under->set_enabled(false);
    EXPECT_EQ(zone->FindWalker(nullptr), near) << "the nearest live item; the disabled walker under the zone is passed over";
    zone->items = mr::Array<mr::Ref<Brelloq::WaypointWalker>>::New(0);
    EXPECT_EQ(zone->FindWalker(nullptr), nullptr);
    harness.Log().Clear();
    zone->WithWalker(nullptr, nullptr);
    EXPECT_EQ(CountLogOfType(LogType_Log) + CountLogOfType(LogType_Error), 1) << "the zone is described";
}

TEST_F(WalkerZoneTest, AWalkerAlreadyInsideIsDoneInTheFirstAdvance)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<WalkerZoneEntry> zone = Entry(a.collider);
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    Steps(3);
    const std::vector<std::string> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::string frame = records[0].substr(0, records[0].find(' '));
    EXPECT_EQ(records[0], frame + " Walker.WalkToAny 1");
    EXPECT_EQ(records[1], frame + " Zone.Finished");
    EXPECT_FALSE(walker->HasZones());
    EXPECT_EQ(CountLogOfType(LogType_Error), 0) << "registered and unregistered once each";
}

TEST_F(WalkerZoneTest, TheStepEndsWhenTheWalkerStandsInTheZone)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<WalkerZoneEntry> zone = Entry(c.collider);
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    Steps(2);
    EXPECT_TRUE(walker->IsZoneRegistered(zone));
    EXPECT_FALSE(walker->MoveTo(b.piece, true, nullptr)) << "only the zone's moves";
    walker->route->Add(c.piece);
    ASSERT_TRUE(walker->MoveTo(b.piece, true, zone));
    // The second hop (issued on arrival at B without a zone) is refused while the zone leads:
    // the zone's own move goes on.
    Steps(10);
    EXPECT_EQ(walker->GetStandingPiece(), b.piece);
    ASSERT_TRUE(walker->MoveTo(c.piece, true, zone));
    int switchFrame = -1, finishFrame = -1;
    for (int i = 0; i < 20; ++i)
    {
        harness.Step(kFrame);
        for (const std::string& record : Records())
        {
            if (record.find("Walker.Notify C 1") != std::string::npos)
                switchFrame = harness.Clock().frameCount;
            if (record.find("Zone.Finished") != std::string::npos)
                finishFrame = harness.Clock().frameCount;
        }
    }
    ASSERT_GT(switchFrame, 0);
    EXPECT_EQ(finishFrame, switchFrame) << "the frame the walker first stands under the root";
    EXPECT_FALSE(walker->HasZones());
}

TEST_F(WalkerZoneTest, AStepStoppedFromOutsideLetsTheWalkerGo)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<WalkerZoneEntry> zone = Entry(c.collider);
    zone->Activate(mr::Ref<mr::Object>(walker), 0.0f);
    Steps(2);
    ASSERT_TRUE(walker->IsZoneRegistered(zone));
    EXPECT_TRUE(zone->Skip());
    Steps(2);
    EXPECT_FALSE(walker->HasZones());
    EXPECT_TRUE(walker->MoveTo(b.piece, true, nullptr)) << "other moves are accepted again";
}

TEST_F(WalkerZoneTest, BadZonesAreReported)
{
    MakeLine();
    // A walker that cannot be led (not a tap-walking one): an error, the step ends.
    GameObject& plain = harness.NewGameObject("Plain");
    mr::Ref<Brelloq::WaypointWalker> plainWalker = Add<Brelloq::WaypointWalker>(plain);
    mr::Ref<WalkerZoneEntry> zone = Entry(c.collider);
    zone->Activate(mr::Ref<mr::Object>(plainWalker), 0.0f);
    Steps(3);
    EXPECT_EQ(CountLog("WalkerZoneEntry: no tap-walking walker to lead into the zone"), 1);
    EXPECT_FALSE(zone->get_IsRunning());
    // A zone without a root is reported when it is initialised.
    On<WalkerZoneEntry>(Object("Rootless"));
    EXPECT_EQ(CountLog("WalkerZoneEntry: the zone has no root: /0:Rootless/"), 1);
}

TEST_F(WalkerZoneTest, ToggleAndFacing)
{
    MakeLine();
    walker = MakeWalker(a.piece);
    mr::Ref<Brelloq::WalkerZoneToggle> toggle = On<Brelloq::WalkerZoneToggle>(Object("Toggle"));
    toggle->walker = walker;
    toggle->Activate();
    Steps(2);
    EXPECT_TRUE(walker->IsZoneRegistered(toggle));
    toggle->Activate();
    Steps(2);
    EXPECT_FALSE(walker->HasZones()) << "two activations leave the list as it was";
    mr::Ref<Brelloq::WalkerZoneToggle> lonely = On<Brelloq::WalkerZoneToggle>(Object("Lonely"));
    lonely->Activate();
    Steps(2);
    EXPECT_EQ(CountLog("WalkerZoneToggle: no walker to register the zone with"), 1);

    // Facing: once the walker stands still it turns along the zone's forward.
    mr::Ref<Brelloq::WalkerZoneFacing> facing = On<Brelloq::WalkerZoneFacing>(Object("Facing"));
    facing->get_transform()->set_rotation(Quaternion::Euler(0, 180, 0));
    facing->walker = walker;
    ASSERT_TRUE(walker->MoveTo(b.piece, true, nullptr));
    facing->Activate();
    Steps(60);
    EXPECT_LT(Quaternion::Angle(walker->get_transform()->get_rotation(), Quaternion::Euler(0, 180, 0)), 0.05f);
}
} // namespace
