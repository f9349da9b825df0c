// FeedbackConsole: the in-game form, drawn with the immediate-mode GUI, through which a player
// sends a subject and a message to the analytics service as a Message event. A corner button
// opens a chooser, which leads to the feedback form or the report form; the report form can also
// be opened from code, and both forms can take a screenshot (shown as a thumbnail only). The
// analytics manager on the same object sets its two switches. Main thread (GUI passes and the
// capture coroutine).
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
class FeedbackConsole : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(FeedbackConsole, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kClosed = 0;
    static constexpr int32_t kChooser = 1;
    static constexpr int32_t kFeedbackForm = 2;
    static constexpr int32_t kReportForm = 3;
    static constexpr int32_t kSubjectLimit = 50;
    static constexpr int32_t kMessageLimit = 400;
    static constexpr std::u16string_view kSubjectControl = u"FeedbackSubject";
    static constexpr std::u16string_view kFeedbackPrefix = u"Feedback: ";
    static constexpr std::u16string_view kReportPrefix = u"Report: ";
    static constexpr std::u16string_view kReportVariantPrefix = u"Report (asked by the game): ";
    static constexpr std::u16string_view kSeparator = u" | ";

    bool showButton;       // the corner button on page 0
    bool screenshotOption; // the forms offer a screenshot
    int32_t page;          // 0 closed, 1 chooser, 2 feedback form, 3 report form
    bool reportVariant;    // the report form was opened from code
    bool captureRequested; // a screenshot is taken at the end of the frame
    mr::Ref<OndrelEngine::Texture2D> screenshot;
    OndrelEngine::Rect chooserWindow;
    OndrelEngine::Rect feedbackWindow;
    OndrelEngine::Rect reportWindow;
    mr::String subject;
    mr::String message;
    bool captureRunning; // the capture routine of the pending request has started
    bool focusSubject;   // the subject field takes keyboard focus once it is drawn

    void ctor();
    void Start();
    void OnGUI();
    void OnDestroy();
    // The report form, with the other heading and prefix, capturing at once with the option.
    void OpenReportForm();
    // The capture routine: at the end of the frame the screen becomes the screenshot.
    mr::Enumerator CaptureScreen();
    // The window rectangles for a screen of width × height (halves by integer division).
    void ComputeWindows(int32_t width, int32_t height);
    // Sends the open form's subject and message when both are set; then the form is reset.
    void Send();
    void ResetForm();
    // The text cut to limit units, one earlier where the cut would split a surrogate pair.
    static mr::String KeepWithin(mr::String text, int32_t limit);

    void DrawChooser(int32_t id);
    void DrawFeedbackForm(int32_t id);
    void DrawReportForm(int32_t id);

private:
    void DrawPage();
    void DrawForm(bool report);
    void StartCapture();
    void ReplaceScreenshot(mr::Ref<OndrelEngine::Texture2D> taken);
};
} // namespace Brelloq
