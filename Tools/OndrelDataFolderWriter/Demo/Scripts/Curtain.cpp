/*
 * Supplies the timed body of a game behaviour's step as a coroutine: a log line with the scene
 * flow's loading state, one null yield per frame, then a closing log line. StepBody passes the
 * frame count by value, so changing bodyFrames later leaves a running body alone.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Curtain.h"

#include <string>

#include "Game/Scenes/SceneEntry.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq::Demo
{
namespace
{
void CurtainLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

mr::Enumerator CurtainBody(int32_t frames)
{
    CurtainLog(std::string("Curtain: drawn, loading ") + (Brelloq::SceneEntry::get_IsLoading() ? "yes" : "no"));
    // A count of zero or less yields nothing, so both lines are logged with no frame between them.
    for (int32_t i = 0; i < frames; ++i)
        co_yield nullptr;
    CurtainLog("Curtain: lifted after " + std::to_string(frames) + " updates");
}
} // namespace

Brelloq::GameBehaviourBase::StepSequence Curtain::StepBody(mr::Ref<mr::Object> argument)
{
    (void)argument;
    return CurtainBody(bodyFrames);
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Curtain, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Curtain");
    MR_FIELD(c, bodyFrames, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
}
