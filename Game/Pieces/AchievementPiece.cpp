/*
 * Unlocks a fixed achievement when an attach event comes from the chosen trigger, then lets the
 * base class handle the event as usual.
 */
#include "Game/Pieces/AchievementPiece.h"

#include "Game/Services/CloudSyncController.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"

namespace Brelloq
{
void AchievementPiece::OnAttachEvent(mr::Ref<mr::Object> attached, int32_t kind, mr::Ref<mr::Object> source)
{
    // The live check comes first so that an unset trigger cannot match an event whose source is
    // null.
    if (IsLive(trigger) && source == trigger)
        CloudSyncController::UnlockAchievement(TextOf(kAchievementId));
    Base::OnAttachEvent(attached, kind, source);
}

int32_t AchievementPiece::RandomIndex(int32_t n)
{
    return OndrelEngine::Random::Range(0, n);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AchievementPiece, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AchievementPiece");
    MR_FIELD(c, trigger, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnAttachEvent, mr::Public).Virtual();
    MR_STATIC_METHOD(c, RandomIndex, mr::Public);
}
