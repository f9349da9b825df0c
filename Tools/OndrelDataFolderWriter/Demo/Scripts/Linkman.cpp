/*
 * Tries the link and clipboard paths once, after the scene is ready. The scene event only sets
 * m_SceneReady; the next Update does the work and sets m_Done, and OnWaitOver is called back when
 * a wait ends.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Linkman.h"

#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Platform/ClipboardBridge.h"
#include "Game/Screens/WaitingScreen.h"
#include "Game/UI/InfoPanel.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
void LinkmanLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Linkman::Start()
{
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&Linkman::OnSceneReady>(mr::Ref<Linkman>(this))));
}

void Linkman::Update()
{
    if (!m_SceneReady || m_Done)
        return;
    // Makes the rest a one-time step: later updates return at the test above.
    m_Done = true;
    // Both calls get the same callback, so m_Finished counts its runs for the two links together.
    mr::Ref<System::Action<>> done = mr::New<System::Action<>>(mr::Bind<&Linkman::OnWaitOver>(mr::Ref<Linkman>(this)));
    const std::u16string_view page = Brelloq::InfoPanel::kFirstUrl;
    Brelloq::WaitingScreen::OpenLink(mr::String::FromUtf16(page.data(), page.size()), done);
    Brelloq::WaitingScreen::OpenLink(mr::String::FromUtf16(page.data(), page.size()), done);
    LinkmanLog(std::string("Linkman: two taps on the page link, waiting screen ") + (Brelloq::WaitingScreen::IsCurrent() ? "shown" : "not shown"));

    // The text mixes a letter of two UTF-8 bytes with an emoji of two UTF-16 units, 8 units in
    // all, so a conversion that loses either one fails the comparison. A null read counts as a
    // mismatch.
    const std::u16string copied = u"h\u00e9llo \U0001F600";
    Brelloq::ClipboardBridge::SetText(mr::String::FromUtf16(copied.data(), copied.size()));
    mr::String read = Brelloq::ClipboardBridge::GetText();
    LinkmanLog(std::string("Linkman: the clipboard gives back ") + (read && read.View() == copied ? "the copied text" : "something else"));
}

void Linkman::OnWaitOver()
{
    ++m_Finished;
    LinkmanLog("Linkman: the wait is over (" + std::to_string(m_Finished) + " of two links), waiting screen " +
        (Brelloq::WaitingScreen::IsCurrent() ? "shown" : "closed"));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Linkman, c)
{
    using Brelloq::Demo::Linkman;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Linkman");
    MR_FIELD(c, m_SceneReady, mr::Private);
    MR_FIELD(c, m_Done, mr::Private);
    MR_FIELD(c, m_Finished, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Private);
    MR_METHOD(c, OnWaitOver, mr::Public);
}
