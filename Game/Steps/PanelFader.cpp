/*
 * Hides a panel at wake-up and later shows it by running the fade tweener found on the same
 * object, with Awake needed first because it sets the showStep that StepBody and RunShow use.
 */
#include "Game/Steps/PanelFader.h"

#include "Game/Tweens/UiFadeTweener.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::Enumerator ShowRoutine(mr::Ref<GameBehaviourBase> show)
{
    show->Activate(nullptr, 0.0f);
    while (show && show->get_IsRunning())
        co_yield nullptr;
}
} // namespace

void PanelFader::Awake()
{
    if (mr::Ref<OndrelEngine::CanvasGroup> group = GetComponent<OndrelEngine::CanvasGroup>())
        group->set_alpha(0.0f);
    // Read and cleared before the loop: the steps found there include this panel, so its own
    // Initialize sees the flag off.
    const bool autoStart = listenToAppFlow;
    listenToAppFlow = false;
    mr::Array<mr::Ref<GameBehaviourBase>> steps = GetComponentsInChildren<GameBehaviourBase>(false);
    for (int32_t i = 0; i < steps.get_Length(); ++i)
        steps[i].Get()->Initialize();
    showStep = GetComponent<UiFadeTweener>();
    get_gameObject()->SetActive(false);
    if (autoStart)
    {
        Activate(nullptr, 0.0f);
        Complete();
    }
}

GameBehaviourBase::StepSequence PanelFader::StepBody(mr::Ref<mr::Object> argument)
{
    // Without a tweener the base's step body runs instead, so ShowRoutine can rely on a step that
    // is not null.
    if (!showStep)
        return Base::StepBody(argument);
    return ShowRoutine(showStep);
}

void PanelFader::RunShow()
{
    if (showStep)
        showStep->Complete();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::PanelFader, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PanelFader");
    MR_FIELD(c, showStep, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, StepBody, mr::Protected).Virtual();
    MR_METHOD(c, ApplyCompletion, mr::Protected).Virtual();
    MR_METHOD(c, RunShow, mr::Public);
}
