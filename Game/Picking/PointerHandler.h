// PointerHandler: picks the scene's pieces under the pointer when it is pressed (a touch that
// begins, or mouse button 0 going down), at most once per minInterval seconds of game time,
// through the flow manager's PointerSelection, and raises Picked with what it found (null when
// nothing qualified). Subclasses narrow the pick with groupFilter. Main thread.
#pragma once

#include "Game/Picking/PointerSelection.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class PointerHandler : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PointerHandler, OndrelEngine::MonoBehaviour)
public:
    using PieceList = PointerSelection::PieceList;

    // ---- settings
    float minInterval;
    // ---- state
    // What the last pick found (null when nothing qualified).
    mr::Ref<PieceList> picked;
    // Game time of the last pick; below every time before the first.
    float lastPick;
    mr::Event<System::Action<mr::Ref<PieceList>>> pickedEvent;
    // The predicate bound to groupFilter, made once.
    mr::Ref<PieceTest> filter;

    void ctor();
    void add_Picked(mr::Ref<System::Action<mr::Ref<PieceList>>> handler) { pickedEvent.Add(handler); }
    void remove_Picked(mr::Ref<System::Action<mr::Ref<PieceList>>> handler) { pickedEvent.Remove(handler); }

    // Which pieces the pick may answer with; every piece here.
    virtual bool groupFilter(mr::Ref<ConnectablePiece> piece) { return true; }
    void Update();
    // Picks at the screen position unless the last pick was less than minInterval ago; whether
    // it picked.
    bool PickAt(float x, float y);
};
} // namespace Brelloq
