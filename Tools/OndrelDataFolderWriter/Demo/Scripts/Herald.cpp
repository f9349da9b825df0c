/*
 * Logs the state of the application flow when the scene is ready, then exercises the walkers and
 * the bell to log how they respond. Start subscribes, and the rest happens in OnSceneReady, which
 * reads the flow's state before it changes anything. Each walker is attached to a piece and asked
 * to move, and last the button's click event is invoked. These are real calls on the scene's
 * objects, so they can alter what later code finds.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Herald.h"

#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/App/AppHelpers.h"
#include "Game/Audio/AudioCueManager.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Util/CallRecord.h"
#include "Game/Walkers/WalkerAnimator.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

namespace Brelloq::Demo
{
namespace
{
void HeraldLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace

void Herald::Start()
{
    // OnSceneReady runs through this subscription alone, so an event raised before Start would not
    // be logged.
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&Herald::OnSceneReady>(mr::Ref<Herald>(this))));
}

void Herald::OnSceneReady()
{
    mr::Ref<Brelloq::AppFlowManager> manager = Brelloq::AppFlowManager::LockedSingletonInstance();
    std::string asked;
    // The separator is added once the text is non-empty, so calls A and B read "A, B". With no
    // calls the text stays empty.
    for (mr::String call : mr::Foreach(Brelloq::CallRecord::Take()))
        asked += (asked.empty() ? "" : ", ") + call.ToUtf8();
    HeraldLog("Herald: scene ready at update " + std::to_string(m_Updates) + ", start-up " +
        (Brelloq::AppHelpers::get_StartupDone() ? "done" : "not done") + ", interaction " +
        (Brelloq::AppFlowManager::IsInteractionEnabled() ? "enabled" : "locked") + ", walkers " + std::to_string(manager->get_Items().get_Length()) +
        ", link version " + std::to_string(manager->linkVersion));
    HeraldLog("Herald: the flow asked " + asked);
    mr::Array<mr::Ref<Brelloq::WaypointWalker>> walkers = manager->get_Items();
    for (int32_t i = 0; i < walkers.get_Length(); ++i)
    {
        mr::Ref<Brelloq::WaypointWalker> walker = walkers[i].Get();
        // A walker without an animation state object is logged as asleep, with -1 standing for the
        // absent state.
        HeraldLog("Herald: " + walker->get_name().ToUtf8() + (walker->animationState ? " is awake" : " sleeps") + ", animation state " +
            std::to_string(walker->animationState ? walker->animationState->state : -1) + ", moving " + (walker->IsMoving() ? "yes" : "no"));
        // The walker steps onto the first piece; while the Signal's step holds the interaction
        // lock, a move without a zone is refused.
        mr::Ref<Brelloq::ConnectablePiece> piece = mr::As<Brelloq::ConnectablePiece>(
            mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<Brelloq::ConnectablePiece>())));
        // Without a piece there is nothing to stand on, so the walker's state above is the last
        // line logged for it.
        if (!piece)
            continue;
        // Attaching comes before the standing piece is read and the move is tried, because both
        // lines of the result describe the walker after this step.
        const bool attached = walker->AttachTo(piece, false);
        mr::Ref<Brelloq::ConnectablePiece> standing = walker->GetStandingPiece();
        // The attachment is compared with the walker by the start of the object, so the test is
        // about identity and not about equal names. MoveTo is called inside this expression:
        // dropping the log line would also drop the move.
        HeraldLog("Herald: " + walker->get_name().ToUtf8() + (attached ? " stands on " : " could not stand on ") +
            (standing ? standing->get_name().ToUtf8() : std::string("nothing")) + ", which holds " +
            (piece->attachment.ObjectStart() == walker.ObjectStart() ? "it" : "something else") + "; a move while interaction is " +
            (Brelloq::AppFlowManager::IsInteractionEnabled() ? "enabled: " : "locked: ") + (walker->MoveTo(piece, true, nullptr) ? "accepted" : "refused"));
    }
    mr::Ref<OndrelEngine::UI::PushButton> bell =
        mr::As<OndrelEngine::UI::PushButton>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<OndrelEngine::UI::PushButton>())));
    if (!bell)
        return;
    // The counter must be read before the click, as the listeners run inside Invoke and may raise
    // it. A line "3 -> 4" means one cue request was made in between.
    const int32_t before = Brelloq::AudioCueManager::S().cueRequests;
    // Invoking the event runs the listeners directly, with no pointer or raycast involved.
    bell->get_onClick()->Invoke();
    HeraldLog("Herald: the bell rang; cue requests " + std::to_string(before) + " -> " + std::to_string(Brelloq::AudioCueManager::S().cueRequests));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Herald, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Herald");
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Private);
}
