// Fixture classes of "GameFixture.dll" for the application-flow tests. They note what they are
// asked into the game's CallRecord, so that one record shows the order of the flow's own steps and
// of the least forms it calls: a screen companion, a screen behaviour and a linked behaviour whose
// state changes are noted, a walker that is an ownership node, the two preparation passes' kinds,
// a start step and platform services without the store review.
#pragma once

#include <string>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Services/PlatformServices.h"
#include "Game/UI/FittedLabel.h"
#include "Game/UI/UiScreenManager.h"
#include "Game/View/AspectScale.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Game/World/IParentLink.h"

namespace GameFixture
{
// Adds "<object name>.<what>" (or only what, without an object) to the game's CallRecord.
void NoteCall(mr::Ref<OndrelEngine::Object> object, const std::string& what);

class ScreenListenerProbe : public OndrelEngine::MonoBehaviour, public Brelloq::IScreenListener
{
    MR_CLASS(ScreenListenerProbe, OndrelEngine::MonoBehaviour)
public:
    // OnScreenBack closes the screen when set (as a panel would), else it only notes the call.
    bool closeOnBack;
    void ctor() { Base::ctor(); }
    void OnScreenInit() override;
    void OnScreenOpenChanged(bool visible) override;
    void OnScreenCoverChanged(bool visible) override;
    void OnScreenBack() override;
};

// Notes each State written to it and each completion.
class StateProbe : public Brelloq::GameBehaviourBase
{
    MR_CLASS(StateProbe, Brelloq::GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    void set_State(bool value) override;
    void ApplyCompletion(mr::Ref<mr::Object> argument) override;
};

// A start step: notes its activation.
class StartStepProbe : public Brelloq::GameBehaviourBase
{
    MR_CLASS(StartStepProbe, Brelloq::GameBehaviourBase)
public:
    void ctor() { Base::ctor(); }
    bool CanActivate() override;
};

// A walker that is an ownership node.
class LinkedWalker : public Brelloq::WaypointWalker, public Brelloq::IParentLink
{
    MR_CLASS(LinkedWalker, Brelloq::WaypointWalker)
public:
    mr::Ref<Brelloq::IParentLink> parent;
    mr::Ref<ChildList> children;
    void ctor() { Base::ctor(); }
    mr::Ref<Brelloq::IParentLink> get_Parent() override { return parent; }
    void set_Parent(mr::Ref<Brelloq::IParentLink> value) override { parent = value; }
    mr::Ref<ChildList> get_Children() override { return children; }
    void set_Children(mr::Ref<ChildList> value) override { children = value; }
    void Receive(mr::Ref<mr::Object> message, int32_t kind, mr::Ref<mr::Object> source) override {}
    bool QueryItems(int32_t mode, int32_t option) override { return false; }
    // Notes "WaypointWalker.WakeUp <name>" in the call record, then wakes.
    void WakeUp() override;
};

// A walker that notes its wake-up like LinkedWalker.
class NotingWalker : public Brelloq::WaypointWalker
{
    MR_CLASS(NotingWalker, Brelloq::WaypointWalker)
public:
    void ctor() { Base::ctor(); }
    void WakeUp() override;
};

class PreparedScale : public Brelloq::AspectScale
{
    MR_CLASS(PreparedScale, Brelloq::AspectScale)
public:
    void ctor() { Base::ctor(); }
    void Start() override {}
    void Prepare() override;
};

class PreparedLabel : public Brelloq::FittedLabel
{
    MR_CLASS(PreparedLabel, Brelloq::FittedLabel)
public:
    void ctor() { Base::ctor(); }
    void Prepare() override;
};

// Platform services whose store review is unavailable.
class NoReviewServices : public Brelloq::DefaultPlatformServices
{
    MR_CLASS(NoReviewServices, Brelloq::DefaultPlatformServices)
public:
    void ctor() { Base::ctor(); }
    void Initialize() override {}
    bool IsReviewAvailable() override { return false; }
};
} // namespace GameFixture
