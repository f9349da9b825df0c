/*
 * Answers yes-or-no questions about carriers and steps, and passes a carrier's change event on to
 * other listeners. IsInUse and IsMet work out their answer afresh on each call and give false when
 * their target is gone. CarrierEventRelay instead subscribes in WakeUp and from then on reacts to
 * events.
 */
#include "Game/Behaviours/CarrierUseQuery.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
// Compares the carrier's pieces with those owned by each live item; the first shared piece settles
// the answer.
bool CarrierUseQuery::IsInUse()
{
    if (!IsLive(carrier))
        return false;
    mr::Ref<Carrier::PieceList> pieces = mr::New<Carrier::PieceList>(carrier->AllPieces());
    mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance();
    // Without a live manager the array stays null, the loop is skipped and the answer is false.
    mr::Array<mr::Ref<WaypointWalker>> items = IsLive(manager) ? manager->get_Items() : nullptr;
    // Start index into each walker's owned pieces. If a walker owns A then B and the carrier holds
    // only A, the carrier is not in use with skipFirst set, but is in use without it. A walker
    // owning a single piece never counts while skipFirst is set.
    const int32_t skipped = skipFirst ? 1 : 0;
    for (int32_t i = 0; items && i < items.get_Length(); ++i)
    {
        mr::Ref<WaypointWalker> item = items[i].Get();
        if (!IsLive(item))
            continue;
        mr::Ref<WaypointWalker::PieceList> owned = item->GetOwnedPieces();
        for (int32_t p = skipped; owned && p < owned->get_Count(); ++p)
            if (pieces->Contains(owned->get_Item(p)))
                return true;
    }
    return false;
}

bool StepDoneCondition::IsMet()
{
    if (!IsLive(target))
        return false;
    // The constructor makes an array of one empty slot, so until it is filled the target is asked
    // once with a null argument. An empty array gives false.
    for (int32_t i = 0; arguments && i < arguments.get_Length(); ++i)
        if (target->IsStepDone(arguments[i].Get()))
            return true;
    return false;
}

void CarrierEventRelay::cctor()
{
    StaticsStorage().textEncoding = System::Text::Encoding::get_UTF8();
}

void CarrierEventRelay::WakeUp()
{
    carrier = GetComponent<Carrier>();
    // Returning here also skips the scene-ready subscription below, so a relay without a carrier
    // hears neither event.
    if (!IsLive(carrier))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"CarrierEventRelay: no carrier on "_ms,
                                          ObjectUtil::GetObjectPath(get_transform()))),
            OndrelEngine::LogContextRef(this));
        return;
    }
    // Each call adds its handlers again, so WakeUp should run once per object; a second run would
    // raise relayed twice for each change.
    carrier->add_Changed(mr::New<System::Action<>>(mr::Bind<&CarrierEventRelay::RaiseRelayed>(mr::Ref<CarrierEventRelay>(this))));
    if (mr::Ref<AppFlowManager> manager = AppFlowManager::LockedSingletonInstance())
        manager->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&CarrierEventRelay::OnSceneReady>(mr::Ref<CarrierEventRelay>(this))));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CarrierUseQuery, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CarrierUseQuery");
    MR_FIELD(c, carrier, mr::Public);
    MR_FIELD(c, skipFirst, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsInUse, mr::Public);
}

MR_DESCRIBE(Brelloq::StepDoneCondition, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "StepDoneCondition");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, arguments, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsMet, mr::Public);
}

MR_DESCRIBE(Brelloq::CarrierEventRelay, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CarrierEventRelay");
    MR_FIELD(c, relayed, mr::Private);
    MR_FIELD(c, carrier, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, textEncoding, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, WakeUp, mr::Public);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, RaiseRelayed, mr::Public);
    MR_METHOD(c, add_Relayed, mr::Public);
    MR_METHOD(c, remove_Relayed, mr::Public);
    MR_METHOD(c, OnSceneReady, mr::Public).Virtual();
}
