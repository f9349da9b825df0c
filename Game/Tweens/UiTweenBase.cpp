/*
 * Connects a float tween to the UI companion on its object: the tween writes through the accessor
 * from FindDefaultTarget, SetValue passes the trigger on to Apply, and get_Progress maps the
 * tween's position into range.
 */
#include "Game/Tweens/UiTweenBase.h"

#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"

namespace Brelloq
{
float UiTweenBase::get_Progress()
{
    // The lookup is repeated at each call until a tween is found.
    if (!tween)
        tween = GetComponent<CompanionFloatTween>();
    // This is the tween's position, not its eased value: 0.25 in a range of 2 to 6 gives 3.
    const float t = tween ? tween->progress : 0.0f;
    return OndrelEngine::Mathf::Lerp(range.min, range.max, t);
}

mr::Ref<CompanionFloatTween::Accessor> CompanionFloatTween::FindDefaultTarget()
{
    mr::Ref<CompanionFloatTween> self(this);
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::Bind<&CompanionFloatTween::GetValue>(self)),
        mr::New<System::Action<float>>(mr::Bind<&CompanionFloatTween::SetValue>(self)));
}

void CompanionFloatTween::SetValue(float written)
{
    // SetProgress stores the new progress before writing, so Apply already sees it.
    value = written;
    if (mr::Ref<UiTweenBase> ui = mr::As<UiTweenBase>(mr::Ref<mr::Object>(companion)); ui)
        ui->Apply();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::UiTweenBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UiTweenBase");
    MR_FIELD(c, range, mr::Public);
    MR_FIELD(c, tween, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, Progress);
    MR_METHOD(c, Apply, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::CompanionFloatTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CompanionFloatTween");
    MR_FIELD(c, value, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, FindDefaultTarget, mr::Protected).Virtual();
    MR_METHOD(c, GetValue, mr::Public);
    MR_METHOD(c, SetValue, mr::Public);
}
