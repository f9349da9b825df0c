/*
 * Keeps the shared list of enabled gestures and raises a gesture's events. Enabling puts a gesture
 * on the list the touch manager reports to and disabling takes it off, so pointer reports start
 * and stop with the component. Both statics are made on first use.
 */
#include "Platform/Gestures/Gesture.h"

namespace Gestures
{
mr::Ref<Gesture::GestureList> Gesture::Enabled()
{
    Statics& statics = S();
    if (!statics.enabled)
        statics.enabled = mr::New<GestureList>();
    return statics.enabled;
}

void Gesture::OnEnable()
{
    mr::Ref<GestureList> gestures = Enabled();
    // Keeps a gesture listed once. A second entry would get each pointer report twice, and the
    // single Remove in OnDisable would leave it behind.
    if (!gestures->Contains(mr::Ref<Gesture>(this)))
        gestures->Add(mr::Ref<Gesture>(this));
}

void Gesture::OnDisable()
{
    Enabled()->Remove(mr::Ref<Gesture>(this));
}

void Gesture::Raise(const mr::Event<GestureEventHandler>& event)
{
    Statics& statics = S();
    // One arguments object serves every raise of every gesture, so raising an event allocates
    // nothing after the first time.
    if (!statics.emptyArguments)
        statics.emptyArguments = mr::New<System::EventArgs>();
    event.Invoke(mr::Ref<mr::Object>(this), statics.emptyArguments);
}
} // namespace Gestures

MR_DESCRIBE_DELEGATE(Gestures::GestureEventHandler, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "GestureEventHandler");
}

MR_DESCRIBE(Gestures::Gesture, c)
{
    c.Name(Gestures::kGesturesAssembly, Gestures::kGesturesNamespace, "Gesture");
    MR_FIELD(c, cancelled, mr::Private);
    MR_FIELD(c, stateChanged, mr::Private);
    MR_STATIC_FIELD(c, enabled, mr::Private);
    MR_STATIC_FIELD(c, emptyArguments, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Cancelled, mr::Public);
    MR_METHOD(c, remove_Cancelled, mr::Public);
    MR_METHOD(c, add_StateChanged, mr::Public);
    MR_METHOD(c, remove_StateChanged, mr::Public);
    MR_METHOD(c, OnEnable, mr::Protected).Virtual();
    MR_METHOD(c, OnDisable, mr::Protected).Virtual();
    MR_METHOD(c, PointerBegan, mr::Public).Virtual();
    MR_METHOD(c, PointerMoved, mr::Public).Virtual();
    MR_METHOD(c, PointerEnded, mr::Public).Virtual();
    MR_METHOD(c, PointerCancelled, mr::Public).Virtual();
}
