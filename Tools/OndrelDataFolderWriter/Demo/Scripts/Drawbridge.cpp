/*
 * Tweens an object's tilt by handing the float tween base a getter and a setter, and logs the
 * stages by update number. The first Update subscribes to the scene-ready event, while later ones
 * just advance the counter that the log lines quote. The step overrides add logging around the
 * base's work and leave the tween itself to it.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Drawbridge.h"

#include <cstdio>
#include <string>

#include "Game/App/AppFlowManager.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq::Demo
{
namespace
{
void BridgeLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

std::string Degrees(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}
} // namespace

void Drawbridge::Update()
{
    // Counted before the early return, so the number keeps rising after the subscription is made.
    ++m_Updates;
    if (m_Listening)
        return;
    // Set once and not cleared here, which keeps later updates from adding a second handler and
    // logging the event twice.
    m_Listening = true;
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&Drawbridge::OnSceneReady>(mr::Ref<Drawbridge>(this))));
}

void Drawbridge::OnSceneReady()
{
    BridgeLog("Drawbridge: the scene is ready at update " + std::to_string(m_Updates));
}

mr::Ref<Drawbridge::Accessor> Drawbridge::CreateAccessor()
{
    // Both delegates are bound to this instance, so values written through the accessor go through
    // SetTilt and turn the object.
    mr::Ref<Drawbridge> self(this);
    return mr::New<Accessor>(
        mr::New<System::Func<float>>(mr::Bind<&Drawbridge::GetTilt>(self)), mr::New<System::Action<float>>(mr::Bind<&Drawbridge::SetTilt>(self)));
}

void Drawbridge::SetTilt(float degrees)
{
    // The angle is kept beside the rotation because GetTilt returns this field and does not derive
    // degrees from the quaternion.
    tilt = degrees;
    get_transform()->set_localRotation(OndrelEngine::Quaternion::Euler(degrees, 0.0f, 0.0f));
}

Brelloq::GameBehaviourBase::StepSequence Drawbridge::StepBody(mr::Ref<mr::Object> argument)
{
    // This is a plain function that returns the base's sequence, so the line is logged when
    // StepBody is called, before that sequence is created.
    BridgeLog("Drawbridge: lowering from " + Degrees(from) + " to " + Degrees(to) + " degrees at update " + std::to_string(m_Updates));
    return Base::StepBody(argument);
}

void Drawbridge::OnStepTaskFinished(bool stoppedByHand)
{
    // The base finishes first, so the tilt logged below is the one left after its work.
    Base::OnStepTaskFinished(stoppedByHand);
    BridgeLog("Drawbridge: lowered to " + Degrees(tilt) + " degrees at update " + std::to_string(m_Updates) + (stoppedByHand ? ", stopped" : ""));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Drawbridge, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Drawbridge");
    MR_FIELD(c, tilt, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Listening, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Private);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, GetTilt, mr::Public);
    MR_METHOD(c, SetTilt, mr::Public);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, OnStepTaskFinished, mr::Protected).Virtual();
}
