#include "Game/Util/GameUtil.h"

#include "Game/Tasks/Task.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"

namespace Brelloq
{
void GameUtil::DestroySafe(mr::Ref<OndrelEngine::Object> target)
{
    if (OndrelEngine::Application::get_isPlaying())
        OndrelEngine::Object::Destroy(target);
    else
        OndrelEngine::Object::DestroyImmediate(target);
}

void GameUtil::CheckUrl(mr::String url, mr::Ref<System::Action<bool>> callback, bool persistent, float timeout)
{
    (void)url;
    (void)persistent;
    (void)timeout;
    if (!callback)
        return;
    // The real download arrives with the engine's web requests; until then every check takes
    // the simulated path, whatever the configuration's switch says.
    Task::Create(mr::New<System::Action<>>(mr::FromLambda([callback]() { callback->Invoke(OndrelEngine::Random::Range(0.0f, 1.0f) > 0.1f); })),
        false, 1.0f);
}

float GameUtil::GetScreenAspect()
{
    return static_cast<float>(OndrelEngine::Screen::get_height()) / static_cast<float>(OndrelEngine::Screen::get_width());
}

bool GameUtil::TryParseVersion(mr::String text, mr::Ref<System::Version>& version)
{
    version = nullptr;
    if (mr::String::IsNullOrEmpty(text))
        return false;
    return System::Version::TryParse(text, version);
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IPreparable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IPreparable");
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::GameUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, DestroySafe, mr::Public);
    MR_STATIC_METHOD(c, CheckUrl, mr::Public);
    MR_STATIC_METHOD(c, GetScreenAspect, mr::Public);
    MR_STATIC_METHOD(c, TryParseVersion, mr::Public);
}
