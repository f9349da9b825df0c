/*
 * Turns a message and an array of options into one screen with a button per option. Start gathers
 * the scene's buttons once, and Present binds that same set anew for each request: it clears and
 * hides them all, then activates as many as there are options. A request that finds the screen on
 * top goes into pendingRequests; each closing takes one out and sends it through Post again by way
 * of a delayed task. Start must have run before a request can be shown, since IsReady refuses
 * while the button array is null.
 */
#include "Game/Screens/MessageDialog.h"

#include "Game/Audio/AudioCueManager.h"
#include "Game/Localization/LocalizationManager.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"

namespace Brelloq
{
namespace
{
// The development aids' texts.
constexpr std::u16string_view kTestLabels[3] = {u"Yes", u"No", u"Later"};
constexpr std::u16string_view kTestDialogsText = u"Test dialog ";
constexpr std::u16string_view kSampleText = u"This is a sample message.";

void LogTestLabel(mr::String label)
{
    OndrelEngine::Debug::Log(mr::String::Concat(u"MessageDialog: test option chosen: "_ms, label));
}
} // namespace

// A one-option request still becomes closable by back, because Present derives that from the
// option count. If another dialog has taken the screen during the delay, Present queues this
// request again, at the end.
void MessageDialog::Request::Repost()
{
    MessageDialog::Post(message, false, options);
}

void MessageDialog::ctor()
{
    // Created here rather than in Start, because Present and OnScreenOpenChanged use the queue
    // without a null check.
    pendingRequests = mr::New<RequestQueue>();
    Base::ctor();
}

void MessageDialog::ShowMessage(mr::String message)
{
    Options options = Options::New(1);
    options[0] = mr::New<DialogOption>(LocalizationManager::GetText(TextOf(kOkKey), -1), mr::Ref<System::Action<>>());
    Post(message, false, options);
}

void MessageDialog::Post(mr::String message, bool closable, Options options)
{
    // Tested first so that callers may post from scenes that have no dialog: the request is then
    // dropped, and none of its callbacks run.
    if (!SingletonExists())
    {
        OndrelEngine::Debug::Log(u"MessageDialog: no dialog in the scene; the message is not shown"_ms);
        return;
    }
    LockedSingletonInstance()->Present(message, closable, options);
}

void MessageDialog::ShowTestDialog(mr::String message)
{
    Options options = Options::New(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        mr::String label = TextOf(kTestLabels[i]);
        // The lambda captures label by value, so each option logs its own text after the loop has
        // moved on.
        options[i] = mr::New<DialogOption>(label, mr::New<System::Action<>>(mr::FromLambda([label]() { LogTestLabel(label); })));
    }
    Show(message, options);
}

void MessageDialog::ShowTestDialogs()
{
    for (int32_t i = 0; i < 5; ++i)
        ShowTestDialog(mr::String::Concat(TextOf(kTestDialogsText), mr::String::Format(u"{0}"_ms, i)));
}

void MessageDialog::ShowSampleDialog()
{
    ShowTestDialog(TextOf(kSampleText));
}

void MessageDialog::Start()
{
    if (!IsLive(buttonContainer))
    {
        OndrelEngine::Debug::LogError(u"MessageDialog: no button container; the dialog cannot show options"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // The search runs once. HideButtons deactivates these objects later, so Present works from the
    // stored array and does not search again.
    mr::Ref<GameUtil::ComponentList<OndrelEngine::UI::PushButton>> found =
        GameUtil::GetComponentsInActiveChildren<OndrelEngine::UI::PushButton>(mr::Ref<OndrelEngine::Component>(buttonContainer->get_transform()));
    buttons = found->ToArray();
    buttonLabels = mr::Array<mr::Ref<OndrelEngine::UI::TextGraphic>>::New(buttons.get_Length());
    // Index i in buttonLabels belongs to buttons[i]; Present relies on this pairing. A button
    // without a text graphic keeps its slot with a null entry.
    for (int32_t i = 0; i < buttons.get_Length(); ++i)
        buttonLabels[i] = mr::As<OndrelEngine::UI::TextGraphic>(
            mr::Ref<mr::Object>(buttons[i]->GetComponentInChildren(mr::TypeOf<OndrelEngine::UI::TextGraphic>(), false)));
}

// An empty button array passes this test, unlike a null one. A request with one option is then
// refused by the count check in Present, as 1 > 0.
bool MessageDialog::IsReady()
{
    if (!IsLive(Panel))
    {
        OndrelEngine::Debug::LogError(u"MessageDialog: the dialog has no screen; the message is not shown"_ms, mr::Ref<OndrelEngine::Object>(this));
        return false;
    }
    if (!buttons)
    {
        // Start found no container (and said so): the dialog stays inert.
        OndrelEngine::Debug::Log(u"MessageDialog: the dialog has no buttons; the message is not shown"_ms, mr::Ref<OndrelEngine::Object>(this));
        return false;
    }
    return true;
}

void MessageDialog::Present(mr::String message, bool closable, Options options)
{
    if (!IsReady())
        return;
    // This comes before the option count is checked, so a queued request with too many options is
    // refused only when it is posted again.
    if (UiScreenManager::IsTop(Panel))
    {
        ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"MessageDialog: request queued"_ms);
        pendingRequests->Enqueue(mr::New<Request>(message, options));
        return;
    }
    // A null array counts as zero options: the message is shown with no button active.
    const int32_t count = options ? options.get_Length() : 0;
    // The refusal comes before any button is touched. Four options on three buttons, for example,
    // leave the previous bindings as they were.
    if (count > buttons.get_Length())
    {
        OndrelEngine::Debug::LogError(mr::String::Format(u"MessageDialog: {0} options do not fit on {1} buttons; the request is dropped"_ms, count,
                                          buttons.get_Length()),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // One option means closable whatever the caller passed; with two, such as confirm and cancel,
    // the argument alone decides. Leaving by back goes through OnScreenBack, which closes the
    // screen without running an option's callback.
    Panel->closableByBack = closable || count == 1;
    if (!message)
    {
        OndrelEngine::Debug::LogWarning(u"MessageDialog: a request without a message shows an empty text"_ms, mr::Ref<OndrelEngine::Object>(this));
        message = mr::String::Empty();
    }
    if (IsLive(messageText))
        messageText->set_Text(message);
    // The buttons still carry the listeners of the previous request. Without this step a click
    // would run the old callback as well as the new one.
    HideButtons();
    Statics& statics = S();
    // Both listeners are static methods without a target, so a single pair serves all buttons and
    // all requests.
    if (!statics.clickCue)
        statics.clickCue = mr::New<OndrelEngine::Events::ActionDelegate>(mr::Bind<&MessageDialog::PlayClickCue>());
    if (!statics.closeListener)
        statics.closeListener = mr::New<OndrelEngine::Events::ActionDelegate>(mr::Bind<&MessageDialog::CloseDialog>());
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<OndrelEngine::UI::PushButton> button = buttons[i];
        if (!IsLive(button))
            continue;
        mr::Ref<DialogOption> option = options[i];
        button->get_gameObject()->SetActive(true);
        mr::Ref<OndrelEngine::UI::ClickEvent> click = button->get_onClick();
        // Listeners run in the order they are added, so these two must stay ahead of the option's
        // callback.
        click->AddListener(statics.clickCue);
        click->AddListener(statics.closeListener);
        if (option && option->callback)
        {
            // The lambda holds the callback itself and not the option, so assigning another
            // callback to the option later does not change what this button runs.
            mr::Ref<System::Action<>> callback = option->callback;
            click->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::FromLambda([callback]() { callback->Invoke(); })));
        }
        // A null option is treated like one without a label or callback: its button appears with
        // an empty text and still closes the dialog.
        mr::String label = option ? option->label : mr::String();
        if (!label)
        {
            OndrelEngine::Debug::LogWarning(u"MessageDialog: an option without a label shows an empty text"_ms, mr::Ref<OndrelEngine::Object>(button));
            label = mr::String::Empty();
        }
        // The listeners are already bound here, so a button without a label text can still be
        // clicked.
        mr::Ref<OndrelEngine::UI::TextGraphic> text = buttonLabels[i];
        if (IsLive(text))
            text->set_Text(label);
        else
            OndrelEngine::Debug::LogError(mr::String::Concat(u"MessageDialog: the button has no label text: "_ms, ObjectUtil::GetObjectPath(button->get_transform())),
                mr::Ref<OndrelEngine::Object>(button));
    }
    // Opening comes last, so the text and the buttons are set before the screen is shown.
    UiScreenManager::Show(Panel);
}

// Goes through the whole array, not just the buttons the next request needs. With three buttons
// and two options, the third stays hidden after Present has activated the first two.
void MessageDialog::HideButtons()
{
    for (int32_t i = 0; i < buttons.get_Length(); ++i)
    {
        mr::Ref<OndrelEngine::UI::PushButton> button = buttons[i];
        if (!IsLive(button))
            continue;
        button->get_onClick()->RemoveAllListeners();
        button->get_gameObject()->SetActive(false);
    }
}

// Each closing releases one request, and the closing of that one releases the next. With A on
// screen and B and C waiting, closing A posts B, and closing B posts C.
void MessageDialog::OnScreenOpenChanged(bool visible)
{
    Base::OnScreenOpenChanged(visible);
    if (visible || pendingRequests->get_Count() == 0)
        return;
    ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(this), u"MessageDialog: showing the next request"_ms);
    mr::Ref<Request> next = pendingRequests->Dequeue();
    // The delegate is bound to the dequeued request, not to this dialog. Repost looks the dialog
    // up again after the delay, so a dialog that has gone by then costs only a log line.
    Task::Create(mr::New<System::Action<>>(mr::Bind<&Request::Repost>(next)), false, kQueuedDelay);
}

void MessageDialog::PlayClickCue()
{
    AudioCueManager::PlayCue7();
}

// Static because the shared listener has no target: the dialog is looked up at the moment of the
// click.
void MessageDialog::CloseDialog()
{
    if (SingletonExists())
        UiScreenManager::Close(LockedSingletonInstance()->Panel);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DialogOption, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DialogOption");
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, callback, mr::Public);
    using D = Brelloq::DialogOption;
    // ctor is overloaded, so its address alone is ambiguous; each cast selects the overload to
    // register.
    c.Method<static_cast<void (D::*)()>(&D::ctor)>(".ctor", mr::Public);
    c.Method<static_cast<void (D::*)(mr::String, mr::Ref<System::Action<>>)>(&D::ctor)>(".ctor", mr::Public);
}

MR_DESCRIBE(Brelloq::MessageDialog::Request, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "Request").Sealed();
    MR_FIELD(c, message, mr::Public);
    MR_FIELD(c, options, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Repost, mr::Public);
}

MR_DESCRIBE(Brelloq::MessageDialog, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MessageDialog").Nested<Brelloq::MessageDialog::Request>();
    MR_FIELD(c, messageText, mr::Public);
    MR_FIELD(c, buttonContainer, mr::Public);
    // The arrays and the queue are filled at run time by Start and ctor, so they are kept out of
    // the serialized scene data, unlike the two fields above.
    MR_FIELD(c, buttons, mr::Private).NonSerialized();
    MR_FIELD(c, buttonLabels, mr::Private).NonSerialized();
    MR_FIELD(c, pendingRequests, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, clickCue, mr::Private);
    MR_STATIC_FIELD(c, closeListener, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, ShowMessage, mr::Public);
    MR_STATIC_METHOD(c, Show, mr::Public);
    MR_STATIC_METHOD(c, ShowClosable, mr::Public);
    MR_STATIC_METHOD(c, Post, mr::Public);
    MR_STATIC_METHOD(c, ShowTestDialog, mr::Public);
    MR_STATIC_METHOD(c, ShowTestDialogs, mr::Public);
    MR_STATIC_METHOD(c, ShowSampleDialog, mr::Public);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Present, mr::Public);
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_STATIC_METHOD(c, PlayClickCue, mr::Private);
    MR_STATIC_METHOD(c, CloseDialog, mr::Private);
}
