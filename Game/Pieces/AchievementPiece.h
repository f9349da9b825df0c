// AchievementPiece: a connectable piece that unlocks an achievement when an attach notification
// names the chosen trigger object as its source. Main thread.
#pragma once

#include <string_view>

#include "Game/Pieces/ConnectablePiece.h"

namespace Brelloq
{
// A piece that unlocks an achievement when a notification names the trigger as its source.
class AchievementPiece : public ConnectablePiece
{
    MR_CLASS(AchievementPiece, ConnectablePiece)
public:
    static constexpr std::u16string_view kAchievementId = u"achievement.piece.reached";

    mr::Ref<OndrelEngine::Object> trigger;

    void ctor() { Base::ctor(); }
    void OnAttachEvent(mr::Ref<mr::Object> attached, int32_t kind, mr::Ref<mr::Object> source) override;
    static int32_t RandomIndex(int32_t n);
};
} // namespace Brelloq
