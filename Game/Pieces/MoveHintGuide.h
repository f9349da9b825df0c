// MoveHintGuide: records the committed rolls of the hinge roller on its object into a new
// recording of the shared registry, or, in guide mode, shows the next roll of the registry's
// last recording with a hint placed over the piece and turned along the roll. The shown roll
// advances the guide; any other roll steps it one move back. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Pieces/HingeRollMover.h"
#include "Game/Pieces/MoveRecording.h"

namespace Brelloq
{
class MoveHintGuide : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(MoveHintGuide, OndrelEngine::MonoBehaviour)
public:
    using RollList = MoveRecording::RollList;

    // ---- settings
    // Record rolls (true) or guide (false).
    bool recording;
    mr::Ref<OndrelEngine::Transform> hintTransform;
    // Shown (its state set true) when the hint is placed, hidden (false) while the guide waits.
    mr::Ref<GameBehaviourBase> hintView;
    // Seconds before a hint shows.
    float startDelay;
    // Distance of the hint from its target towards the camera.
    float hintDistance;
    // Place the hint over the mean of the faces that match the roll, else over this object.
    bool averageNodes;
    // ---- state
    // Index of the next expected roll.
    int32_t step;
    mr::Ref<RollList> moves;
    mr::Ref<Task> guideTask;
    mr::Ref<HingeRollMover> mover;

    void ctor();
    // Takes the registry: a new recording to record into, or the last one to guide by (an empty
    // registry raises InvalidOperationException); then listens to the roller's rolls.
    void Initialise();
    void Start() { Initialise(); }
    void RegisterAppListener();
    void StartGuide();
    void OnMoved(mr::Ref<RollEvent> roll);

    static mr::Enumerator GuideRoutine(mr::Ref<MoveHintGuide> guide);

private:
    void ShowHint(bool show);
};
} // namespace Brelloq
