// The game scene's player: a one-finger swipe on the screen rolls the board's hinge roller towards
// the swipe (across the camera's view), and every roll that ends on a new square adds one to the
// saved "demo.moves" counter, which is stored at once. It also reports what the scene's pointer
// handler picks under each touch and, after `reportAfter` updates, the rolls made and where the
// pinch-zoomed camera came back to, and the die's hint guide's step and hint. Main thread.
#pragma once

#include "Game/Picking/PointerHandler.h"
#include "Game/Pieces/HingeRollMover.h"
#include "Game/Pieces/MoveHintGuide.h"
#include "Game/Walkers/TapWalkController.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class SwipeRoller : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SwipeRoller, OndrelEngine::MonoBehaviour)
public:
    // ---- settings
    mr::Ref<Brelloq::HingeRollMover> mover;
    mr::Ref<Brelloq::PointerHandler> handler;
    // The die's move hint guide, reported with the rolls.
    mr::Ref<Brelloq::MoveHintGuide> guide;
    // The tap walker: placed on the piece it stands on at the start, and followed piece by piece.
    mr::Ref<Brelloq::TapWalkController> walker;
    // The shortest swipe that rolls, in screen pixels.
    float minSwipe;
    int32_t reportAfter;
    // ---- state
    mr::Ref<Brelloq::SavedInt> m_Moves;
    int32_t m_Updates;
    int32_t m_Rolls;
    int32_t m_Refusals;
    // A one-finger touch is being followed from m_Start; a second finger ends it.
    bool m_Tracking;
    OndrelEngine::Vector2 m_Start;
    // A roll started from m_From and has not ended yet.
    bool m_Rolling;
    mr::Ref<Brelloq::ConnectablePiece> m_From;
    mr::Ref<Brelloq::ConnectablePiece> m_WalkerOn;

    void ctor()
    {
        minSwipe = 40.0f;
        reportAfter = 500;
        Base::ctor();
    }
    void Start();
    void Update();
    void OnRolled(mr::Ref<Brelloq::RollEvent> roll);
    void OnPicked(mr::Ref<Brelloq::PointerHandler::PieceList> pieces);

private:
    void FollowTouches();
    void Swipe(OndrelEngine::Vector2 delta);
    mr::Ref<Brelloq::ConnectablePiece> Support();
};
} // namespace Brelloq::Demo
