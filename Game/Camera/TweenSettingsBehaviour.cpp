/*
 * Turns the tween settings on a component into a separate record that can be handed to a tween,
 * and registers the three settings types with the managed runtime under their field names.
 */
#include "Game/Camera/TweenSettingsBehaviour.h"

namespace Brelloq
{
// Makes a new record on each call, so changing the component later does not alter a record handed
// out before. The three assignments replace all the defaults set by the record's constructor.
mr::Ref<TweenSettings> TweenSettingsBehaviour::ToSettings()
{
    mr::Ref<TweenSettings> settings = mr::New<TweenSettings>();
    settings->kind = kind;
    settings->valueA = valueA;
    settings->valueB = valueB;
    return settings;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TweenSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenSettings").Serializable();
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, valueA, mr::Public);
    MR_FIELD(c, valueB, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::TweenSettingsBehaviour, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenSettingsBehaviour");
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, valueA, mr::Public);
    MR_FIELD(c, valueB, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Configure, mr::Public);
    MR_METHOD(c, ToSettings, mr::Public);
}

MR_DESCRIBE(Brelloq::TweenSettingsData, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TweenSettingsData");
    MR_FIELD(c, kind, mr::Public);
    MR_FIELD(c, valueA, mr::Public);
    MR_FIELD(c, valueB, mr::Public);
    MR_CTOR(c, ctor);
}
