// TargetMarker: the scene's shared marker of where a tap landed. Mark records the tapped piece's
// frame (the grandparent of the piece) and activates the marker's indicator behaviour; Show records
// it and chooses between two looks: the second look only when neither this tap nor any tap before
// it found a way, the first otherwise. Each late update places the marker on the recorded frame
// and shows the chosen look. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Singletons/Singleton.h"

namespace Brelloq
{
class TargetMarker : public Singleton<TargetMarker>
{
    MR_CLASS(TargetMarker, Singleton<TargetMarker>)
public:
    // ---- settings (scene data)
    mr::Ref<GameBehaviourBase> indicator;
    mr::Ref<OndrelEngine::GameObject> firstLook;
    mr::Ref<OndrelEngine::GameObject> secondLook;
    // ---- state
    // The frame the marker stands on.
    mr::Ref<OndrelEngine::Transform> target;
    // Whether a tap has found a way; once set it stays set.
    bool found;
    bool useSecondLook;
    // The looks are switched at the next late update.
    bool refresh;

    void ctor() { Base::ctor(); }
    // Records the piece's frame and activates the indicator; nothing for a missing piece.
    void Mark(mr::Ref<ConnectablePiece> piece);
    // Nothing for a missing piece or one that hides its points in sight.
    void Show(mr::Ref<ConnectablePiece> piece, bool pathFound);
    void LateUpdate();
};
} // namespace Brelloq
