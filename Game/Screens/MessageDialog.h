// MessageDialog: the game's one modal message box, a screen with one message text and up to as many
// option buttons as the scene gives it. Any code asks for a dialog through the class-wide calls;
// while the dialog is on top a new request waits in a queue and is shown half a second after the
// dialog closes. Choosing an option plays the click cue, closes the dialog and then runs the
// option's callback, in this order, so a callback that fails still leaves the dialog closed. Main
// thread.
#pragma once

#include <string_view>

#include "Game/Screens/ForwardScreenPanel.h"
#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Queue.h"

namespace Brelloq
{
// One option of a dialog: its label and what choosing it runs (may be absent).
class DialogOption : public mr::Object
{
    MR_CLASS(DialogOption, mr::Object)
public:
    mr::String label;
    mr::Ref<System::Action<>> callback;

    void ctor() { Base::ctor(); }
    void ctor(mr::String optionLabel, mr::Ref<System::Action<>> optionCallback)
    {
        Base::ctor();
        label = optionLabel;
        callback = optionCallback;
    }
};

class MessageDialog : public ForwardScreenPanel<MessageDialog>
{
    MR_CLASS(MessageDialog, ForwardScreenPanel<MessageDialog>)
public:
    using Options = mr::Array<mr::Ref<DialogOption>>;

    // A request that came while the dialog was on top.
    class Request : public mr::Object
    {
        MR_CLASS(Request, mr::Object)
    public:
        mr::String message;
        Options options;
        void ctor(mr::String text, Options requestOptions)
        {
            Base::ctor();
            message = text;
            options = requestOptions;
        }
        // Posts the request again, not closable.
        void Repost();
    };
    using RequestQueue = System::Collections::Generic::Queue<mr::Ref<Request>>;

    static constexpr std::u16string_view kOkKey = u"dialog.ok";
    static constexpr float kQueuedDelay = 0.5f;

    // ---- settings (scene data)
    mr::Ref<OndrelEngine::UI::TextGraphic> messageText;
    // The object under which the option buttons lie.
    mr::Ref<OndrelEngine::GameObject> buttonContainer;
    // ---- found at start
    mr::Array<mr::Ref<OndrelEngine::UI::PushButton>> buttons;
    // Each button's first text graphic (same order as buttons); empty for a button without one.
    mr::Array<mr::Ref<OndrelEngine::UI::TextGraphic>> buttonLabels;
    mr::Ref<RequestQueue> pendingRequests;

    struct Statics
    {
        // Created on first use: the click cue every option button plays first, and the listener
        // after it that closes the dialog's screen.
        mr::Ref<OndrelEngine::Events::ActionDelegate> clickCue;
        mr::Ref<OndrelEngine::Events::ActionDelegate> closeListener;
    };
    MR_STATICS(Statics)
public:
    void ctor();

    // One option labelled with the localized "OK" text and no callback (closable by back, as every
    // one-option dialog is).
    static void ShowMessage(mr::String message);
    static void Show(mr::String message, Options options) { Post(message, false, options); }
    static void ShowClosable(mr::String message, Options options) { Post(message, true, options); }
    // The scene's dialog presents the request; without a dialog in the scene one debug line.
    static void Post(mr::String message, bool closable, Options options);
    // Development aids: a dialog of three options that log their labels; five of them at once
    // (all but the first queued); one with a fixed text.
    static void ShowTestDialog(mr::String message);
    static void ShowTestDialogs();
    static void ShowSampleDialog();

    void Start();
    // Queued while on top; refused (with an error) for more options than buttons; otherwise binds
    // the options to the buttons and opens the screen.
    void Present(mr::String message, bool closable, Options options);
    // Closed: the oldest queued request is posted again 0.5 s later.
    void OnScreenOpenChanged(bool visible) override;

    // The two shared listeners every option button gets first.
    static void PlayClickCue();
    static void CloseDialog();

private:
    void HideButtons();
    bool IsReady();
};
} // namespace Brelloq
