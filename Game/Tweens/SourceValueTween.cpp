/*
 * Binds a float tween to a scene object's value: OnInitialized finds the ranged interface, and
 * CreateAccessor reaches the float interface of the same object.
 */
#include "Game/Tweens/SourceValueTween.h"

namespace Brelloq
{
void SourceValueTween::OnInitialized()
{
    // Taken before the base binds its target: the accessor reads and writes through it.
    valueSource = mr::As<IRangedValue>(mr::Ref<mr::Object>::FromObject(sourceObject.ObjectStart()));
    Base::OnInitialized();
    // Comes after the base call, so it replaces any end value set earlier.
    to = 1.0f;
}

mr::Ref<SourceValueTween::Accessor> SourceValueTween::CreateAccessor()
{
    // An object that is ranged but offers no IFloatValue also ends up null here.
    mr::Ref<IFloatValue> value = mr::As<IFloatValue>(mr::Ref<mr::Object>::FromObject(valueSource.ObjectStart()));
    if (!value)
        return nullptr;
    // Both lambdas hold the value itself, so changing sourceObject later does not redirect them.
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::FromLambda([value]() { return value->get_Value(); })),
        mr::New<System::Action<float>>(mr::FromLambda([value](float written) { value->set_Value(written); })));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SourceValueTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SourceValueTween");
    MR_FIELD(c, sourceObject, mr::Public);
    MR_FIELD(c, valueSource, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnInitialized, mr::Protected).Virtual();
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
}
