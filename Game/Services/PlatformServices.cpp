#include "Game/Services/PlatformServices.h"

#include "Game/Util/CallRecord.h"

namespace Brelloq
{
void DefaultPlatformServices::Initialize()
{
    CallRecord::Add(u"PlatformServices.Initialize");
}

mr::Ref<IPlatformServices> PlatformServices::get_Instance()
{
    Statics& statics = S();
    if (!statics.instance)
        statics.instance = mr::Ref<IPlatformServices>(mr::New<IosPlatformServices>());
    return statics.instance;
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IPlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IPlatformServices");
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, IsReviewAvailable, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::DefaultPlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DefaultPlatformServices").Implements<Brelloq::IPlatformServices>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Initialize, mr::Public).Virtual();
    MR_METHOD(c, IsReviewAvailable, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::IosPlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IosPlatformServices");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PlatformServices, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlatformServices");
    MR_STATIC_FIELD(c, instance, mr::Private);
    MR_PROPERTY_GET(c, Instance);
}
