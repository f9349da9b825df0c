/*
 * Draws one page of the form per GUI pass and lets the buttons on that page choose what the next
 * pass draws. Clicks change only state: the page number, a pending capture or the focus request,
 * which later passes act on. While a capture is pending the form's window is not drawn, and a
 * coroutine reads the screen at the end of the frame, then clears the request so that the form
 * returns. Sending and cancelling both end in the same reset, which closes the page and releases
 * the screenshot texture that this object owns.
 */
#include "Game/Analytics/FeedbackConsole.h"

#include "Game/Services/AppServiceRoot.h"
#include "Managed/OndrelEngine/CoreModule/Coroutines.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::GUI;
using OndrelEngine::Rect;

mr::String ConsoleText(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// Draws focused windows with the unfocused background for one GUI pass, and puts the focused
// one back however the pass ends.
class FocusedBackgroundSwap
{
public:
    // The focused texture is saved before it is overwritten, since the destructor has no other
    // source for it. Without a skin or window style m_Style stays null, and neither end of the
    // swap does anything.
    FocusedBackgroundSwap()
    {
        mr::Ref<OndrelEngine::GUISkin> skin = GUI::GetCurrentSkin();
        m_Style = skin ? skin->get_window() : nullptr;
        if (!m_Style)
            return;
        m_Saved = m_Style->get_onNormalState()->get_backgroundTexture();
        m_Style->get_onNormalState()->set_backgroundTexture(m_Style->get_normalState()->get_backgroundTexture());
    }
    ~FocusedBackgroundSwap()
    {
        if (m_Style)
            m_Style->get_onNormalState()->set_backgroundTexture(m_Saved);
    }
    // A copy would put the saved background back a second time, when its own destructor runs.
    FocusedBackgroundSwap(const FocusedBackgroundSwap&) = delete;
    FocusedBackgroundSwap& operator=(const FocusedBackgroundSwap&) = delete;

private:
    mr::Ref<OndrelEngine::GUIStyle> m_Style;
    mr::Ref<OndrelEngine::Texture2D> m_Saved;
};
} // namespace

void FeedbackConsole::ctor()
{
    Base::ctor();
    subject = mr::String::Empty();
    message = mr::String::Empty();
}

// Gives the windows their first place; from then on DrawPage stores the rectangle that each
// ShowWindow call returns.
void FeedbackConsole::Start()
{
    ComputeWindows(OndrelEngine::Screen::get_width(), OndrelEngine::Screen::get_height());
}

// Centres the windows. For 1280 × 720, x is 640 - 200 = 440 and halfHeight 360, so the chooser's
// top is at 285 and the form's at 210, or at 190 with the screenshot row. The option is read here,
// so it must be set before this runs for the taller form to be chosen.
void FeedbackConsole::ComputeWindows(int32_t width, int32_t height)
{
    const float x = static_cast<float>(width / 2 - 200);
    const float halfHeight = static_cast<float>(height / 2);
    chooserWindow = Rect(x, halfHeight - 75.0f, 400.0f, 150.0f);
    const Rect form = screenshotOption ? Rect(x, halfHeight - 170.0f, 400.0f, 340.0f) : Rect(x, halfHeight - 150.0f, 400.0f, 300.0f);
    feedbackWindow = form;
    reportWindow = form;
}

void FeedbackConsole::OnGUI()
{
    // With nothing to draw, the skin is left untouched. An open page is drawn even when showButton
    // is off, which lets OpenReportForm work without the corner button.
    if (!showButton && page == kClosed)
        return;
    FocusedBackgroundSwap swap;
    DrawPage();
}

void FeedbackConsole::DrawPage()
{
    mr::Ref<FeedbackConsole> self(this);
    switch (page)
    {
    case kClosed:
    {
        const float width = static_cast<float>(OndrelEngine::Screen::get_width());
        const float height = static_cast<float>(OndrelEngine::Screen::get_height());
        mr::Ref<AnalyticsConfig> config = AppServiceRoot::get_Instance();
        mr::Ref<OndrelEngine::Texture> icon = config ? mr::Ref<OndrelEngine::Texture>(config->feedbackIcon) : nullptr;
        // Placed 55 in from the right and bottom edges at a size of 50, which leaves a margin of
        // 5.
        if (GUI::ShowButton(Rect(width - 55.0f, height - 55.0f, 50.0f, 50.0f), icon))
            page = kChooser;
        break;
    }
    case kChooser:
        // The three windows can share id 0 because the switch draws at most one of them in a pass.
        // The returned rectangle is kept for the next pass.
        chooserWindow = GUI::ShowWindow(0, chooserWindow, mr::New<GUI::WindowFunction>(mr::Bind<&FeedbackConsole::DrawChooser>(self)), mr::String::Empty());
        break;
    case kFeedbackForm:
        // A pending capture takes the place of the window, so the form does not cover the screen
        // that is about to be read. It is drawn again once CaptureScreen clears the flag.
        if (captureRequested)
            StartCapture();
        else
            feedbackWindow = GUI::ShowWindow(0, feedbackWindow, mr::New<GUI::WindowFunction>(mr::Bind<&FeedbackConsole::DrawFeedbackForm>(self)), mr::String::Empty());
        break;
    case kReportForm:
        if (captureRequested)
            StartCapture();
        else
            reportWindow = GUI::ShowWindow(0, reportWindow, mr::New<GUI::WindowFunction>(mr::Bind<&FeedbackConsole::DrawReportForm>(self)), mr::String::Empty());
        break;
    default:
        break;
    }
}

void FeedbackConsole::DrawChooser(int32_t)
{
    GUI::ShowLabel(Rect(10.0f, 15.0f, 380.0f, 50.0f), u"What would you like to send?"_ms);
    if (GUI::ShowButton(Rect(10.0f, 50.0f, 185.0f, 90.0f), u"Feedback"_ms))
    {
        page = kFeedbackForm;
        focusSubject = true;
    }
    if (GUI::ShowButton(Rect(205.0f, 50.0f, 185.0f, 90.0f), u"Report a problem"_ms))
    {
        page = kReportForm;
        focusSubject = true;
    }
}

void FeedbackConsole::DrawFeedbackForm(int32_t)
{
    DrawForm(false);
}

void FeedbackConsole::DrawReportForm(int32_t)
{
    DrawForm(true);
}

void FeedbackConsole::DrawForm(bool report)
{
    if (!report)
        GUI::ShowLabel(Rect(10.0f, 15.0f, 380.0f, 50.0f), u"Tell us what you think"_ms);
    else if (reportVariant)
        GUI::ShowLabel(Rect(10.0f, 10.0f, 385.0f, 50.0f), u"Something went wrong: please tell us what happened"_ms);
    else
        GUI::ShowLabel(Rect(10.0f, 15.0f, 380.0f, 50.0f), u"Report a problem"_ms);
    GUI::ShowLabel(Rect(10.0f, 50.0f, 380.0f, 20.0f), u"Subject"_ms);
    // Names the control drawn next, so this must stay directly before the subject field;
    // FocusControl below looks for the same name.
    GUI::SetNextControlName(ConsoleText(kSubjectControl));
    // The field's own limit counts UTF-16 units and may cut a surrogate pair in two; KeepWithin
    // removes the half that is left.
    subject = KeepWithin(GUI::EditTextField(Rect(10.0f, 70.0f, 380.0f, 20.0f), subject, kSubjectLimit), kSubjectLimit);
    // A control is focused by name once it has been drawn under that name.
    if (focusSubject)
    {
        GUI::FocusControl(ConsoleText(kSubjectControl));
        focusSubject = false;
    }
    GUI::ShowLabel(Rect(10.0f, 100.0f, 380.0f, 20.0f), u"Message"_ms);
    message = KeepWithin(GUI::EditTextArea(Rect(10.0f, 120.0f, 380.0f, 130.0f), message, kMessageLimit), kMessageLimit);
    if (screenshotOption)
    {
        // Only the request is set here. DrawPage sees it in a later pass, before it would draw the
        // form again.
        if (GUI::ShowButton(Rect(10.0f, 260.0f, 130.0f, 25.0f), u"Screenshot"_ms))
            captureRequested = true;
        if (screenshot && OndrelEngine::Object::op_Implicit(screenshot))
        {
            GUI::PaintTexture(Rect(150.0f, 256.0f, 32.0f, 32.0f), screenshot);
            GUI::ShowLabel(Rect(192.0f, 262.0f, 198.0f, 20.0f), u"Screenshot taken"_ms);
        }
        else
        {
            GUI::ShowLabel(Rect(150.0f, 262.0f, 240.0f, 20.0f), u"No screenshot"_ms);
        }
    }
    // The button row moves down by 40 to make room for the screenshot row. In both layouts it ends
    // 10 above the window's bottom: 300 + 30 in a height of 340, 260 + 30 in a height of 300.
    const float y = screenshotOption ? 300.0f : 260.0f;
    if (GUI::ShowButton(Rect(10.0f, y, 185.0f, 30.0f), u"Cancel"_ms))
        ResetForm();
    if (GUI::ShowButton(Rect(205.0f, y, 185.0f, 30.0f), u"Send"_ms))
        Send();
}

// With the subject or the message empty nothing is sent, and the form stays open with its text.
void FeedbackConsole::Send()
{
    if (mr::String::IsNullOrEmpty(subject) || mr::String::IsNullOrEmpty(message))
        return;
    // Chosen before ResetForm, which clears both page and reportVariant. From the chooser's report
    // form, subject "Crash" and message "Level 3" give "Report: Crash | Level 3".
    const std::u16string_view prefix = page != kReportForm ? kFeedbackPrefix : reportVariant ? kReportVariantPrefix : kReportPrefix;
    mr::String text = mr::String::Concat(ConsoleText(prefix), subject, ConsoleText(kSeparator), message);
    AppServiceRoot::get_Settings()->messages->Report(MessageLevel::Info, text);
    ResetForm();
}

void FeedbackConsole::ResetForm()
{
    subject = mr::String::Empty();
    message = mr::String::Empty();
    page = kClosed;
    reportVariant = false;
    ReplaceScreenshot(nullptr);
}

// reportVariant is set here and not by the chooser, so it tells the two ways in apart until
// ResetForm clears it. With the screenshot option the capture comes first, and the form appears
// after it.
void FeedbackConsole::OpenReportForm()
{
    page = kReportForm;
    reportVariant = true;
    if (screenshotOption)
        captureRequested = true;
}

void FeedbackConsole::StartCapture()
{
    // The GUI runs several passes a frame: the pending request starts one capture.
    if (captureRunning)
        return;
    captureRunning = true;
    StartCoroutine(CaptureScreen());
}

mr::Enumerator FeedbackConsole::CaptureScreen()
{
    mr::Ref<FeedbackConsole> self(this);
    // Waits until the frame has been rendered, so that ReadPixels reads a finished picture. The
    // size is read after the wait, to match that frame.
    co_yield mr::New<OndrelEngine::WaitForEndOfFrame>();
    const int32_t width = OndrelEngine::Screen::get_width();
    const int32_t height = OndrelEngine::Screen::get_height();
    // A texture needs a size above zero. Otherwise an earlier screenshot is kept and the routine
    // still runs on to clear its flags.
    if (width > 0 && height > 0)
    {
        mr::Ref<OndrelEngine::Texture2D> taken = mr::New<OndrelEngine::Texture2D>(width, height, OndrelEngine::TextureFormat::RGB24, false);
        taken->ReadPixels(Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), 0, 0);
        // ReadPixels fills the texture's copy in main memory; Apply uploads it, and without that
        // the thumbnail would not show the picture.
        taken->Apply();
        self->ReplaceScreenshot(taken);
    }
    else
    {
        OndrelEngine::Debug::LogWarning(u"FeedbackConsole: the screen has no size; no screenshot is taken"_ms);
    }
    // Reached with or without a picture. If captureRequested stayed set the form would not be
    // drawn again, and if captureRunning stayed set no later capture could start.
    self->captureRequested = false;
    self->captureRunning = false;
}

// Takes ownership of the new texture; null just releases the old one. Passing the texture already
// held must not destroy it, hence the comparison.
void FeedbackConsole::ReplaceScreenshot(mr::Ref<OndrelEngine::Texture2D> taken)
{
    // A screenshot is a screen-sized texture: the one it replaces goes at once.
    if (screenshot && screenshot.ObjectStart() != taken.ObjectStart() && OndrelEngine::Object::op_Implicit(screenshot))
        OndrelEngine::Object::Destroy(screenshot);
    screenshot = taken;
}

// The texture was created by code and is not freed along with this component.
void FeedbackConsole::OnDestroy()
{
    ReplaceScreenshot(nullptr);
}

// A text of exactly the limit is examined too, since the field may already have cut it there. With
// limit 3, "ab" followed by a first half is cut to "ab", and so is "ab" followed by a lone second
// half; "a" followed by a whole pair is kept. Null gives the empty string, and a negative limit
// cuts nothing.
mr::String FeedbackConsole::KeepWithin(mr::String text, int32_t limit)
{
    if (!text)
        return mr::String::Empty();
    std::u16string_view view = text.View();
    auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    size_t length = view.size();
    if (limit >= 0 && length >= static_cast<size_t>(limit))
    {
        // A cut at the limit keeps no half of a pair: the field's own cut may have left a pair's
        // first half last, and the second half typed after it then stands alone.
        length = static_cast<size_t>(limit);
        if (length > 0 && isHigh(view[length - 1]))
            --length;
        else if (length > 0 && isLow(view[length - 1]) && (length == 1 || !isHigh(view[length - 2])))
            --length;
    }
    return length == view.size() ? text : mr::String::FromUtf16(view.data(), length);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FeedbackConsole, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FeedbackConsole");
    MR_FIELD(c, showButton, mr::Public);
    MR_FIELD(c, screenshotOption, mr::Public);
    MR_FIELD(c, page, mr::Private);
    MR_FIELD(c, reportVariant, mr::Private);
    MR_FIELD(c, captureRequested, mr::Private);
    MR_FIELD(c, screenshot, mr::Private);
    MR_FIELD(c, chooserWindow, mr::Private);
    MR_FIELD(c, feedbackWindow, mr::Private);
    MR_FIELD(c, reportWindow, mr::Private);
    MR_FIELD(c, subject, mr::Private);
    MR_FIELD(c, message, mr::Private);
    MR_FIELD(c, captureRunning, mr::Private);
    MR_FIELD(c, focusSubject, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnGUI, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
    MR_METHOD(c, OpenReportForm, mr::Public);
    MR_METHOD(c, CaptureScreen, mr::Public);
    MR_METHOD(c, DrawChooser, mr::Private);
    MR_METHOD(c, DrawFeedbackForm, mr::Private);
    MR_METHOD(c, DrawReportForm, mr::Private);
}
