/*
 * Turns the calls that the flow makes on its companions into text lines in the game's CallRecord,
 * through NoteCall for the probes and NoteWakeUp for the walkers. Overrides that also run base
 * behaviour record first and call the base second, so a line stands ahead of whatever the base's
 * work adds. The MR_DESCRIBE blocks register the classes and their overrides with the managed
 * runtime.
 */
#include "Tests/Support/Managed/GameFixture/FlowFixture.h"

#include "Game/Util/CallRecord.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
// An object named "Door" with the text "State true" gives "Door.State true"; a null object gives
// "State true" alone. Tests compare such lines, so the format is part of their expectations.
void NoteCall(mr::Ref<OndrelEngine::Object> object, const std::string& what)
{
    const std::string text = object ? object->get_name().ToUtf8() + "." + what : what;
    Brelloq::CallRecord::Add(mr::String::FromUtf8(text.c_str()));
}

namespace
{
const char* Flag(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void ScreenListenerProbe::OnScreenInit()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "OnScreenInit");
}

void ScreenListenerProbe::OnScreenOpenChanged(bool visible)
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), std::string("OnScreenOpenChanged ") + Flag(visible));
}

void ScreenListenerProbe::OnScreenCoverChanged(bool visible)
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), std::string("OnScreenCoverChanged ") + Flag(visible));
}

// The call is noted before the screen closes, so the record shows the back request ahead of
// anything that closing it notes.
void ScreenListenerProbe::OnScreenBack()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "OnScreenBack");
    // The manager is looked up from this component, so a probe with closeOnBack set belongs on an
    // object that has a UiScreenManager.
    if (closeOnBack)
        Brelloq::UiScreenManager::Close(GetComponent<Brelloq::UiScreenManager>());
}

// Every write is noted, even one that repeats the current value, because the line is added before
// the base sees it.
void StateProbe::set_State(bool value)
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), std::string("State ") + Flag(value));
    Base::set_State(value);
}

void StateProbe::ApplyCompletion(mr::Ref<mr::Object> argument)
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "Complete");
    Base::ApplyCompletion(argument);
}

// Accepts every activation without asking the base. The line reads "Activate", not the method's
// name.
bool StartStepProbe::CanActivate()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "Activate");
    return true;
}

// The base's Prepare is not called, so the record shows that the pass reached this object while
// its scale is left alone.
void PreparedScale::Prepare()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "Prepare");
}

// Stands in for the base's preparation in the same way: the label is noted but not fitted here.
void PreparedLabel::Prepare()
{
    NoteCall(mr::Ref<OndrelEngine::Object>(this), "Prepare");
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::ScreenListenerProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScreenListenerProbe").Implements<Brelloq::IScreenListener>();
    MR_FIELD(c, closeOnBack, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnScreenInit, mr::Public).Virtual();
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenCoverChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenBack, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::StateProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StateProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, set_State, mr::Public).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::StartStepProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StartStepProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CanActivate, mr::Protected).Virtual();
}

namespace GameFixture
{
namespace
{
// Takes the common base, so both walker kinds share one format. The name comes last here, unlike
// in NoteCall: a walker named "Guard" gives "WaypointWalker.WakeUp Guard", whichever derived class
// it is.
void NoteWakeUp(Brelloq::WaypointWalker& walker)
{
    Brelloq::CallRecord::Add(mr::String::Concat(u"WaypointWalker.WakeUp "_ms, walker.get_gameObject()->get_name()));
}
} // namespace

void LinkedWalker::WakeUp()
{
    NoteWakeUp(*this);
    Base::WakeUp();
}

void NotingWalker::WakeUp()
{
    NoteWakeUp(*this);
    Base::WakeUp();
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::NotingWalker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "NotingWalker");
    MR_CTOR(c, ctor);
    MR_METHOD(c, WakeUp, mr::Public).Virtual();
}

// The ownership link is plain storage: parent and children are kept as given, with neither side
// updated to match the other. Receive drops its message and QueryItems answers false, so nothing
// travels further along the links from here.
MR_DESCRIBE(GameFixture::LinkedWalker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "LinkedWalker").Implements<Brelloq::IParentLink>();
    MR_FIELD(c, parent, mr::Public);
    MR_FIELD(c, children, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
    MR_METHOD(c, WakeUp, mr::Public).Virtual();
}

// Start is described along with Prepare because its empty override replaces the base's, which
// leaves Prepare as the call that a test observes.
MR_DESCRIBE(GameFixture::PreparedScale, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "PreparedScale");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::PreparedLabel, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "PreparedLabel");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::NoReviewServices, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "NoReviewServices");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, IsReviewAvailable, mr::Public).Virtual();
}
