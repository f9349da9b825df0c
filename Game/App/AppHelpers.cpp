/*
 * Describes AppHelpers and IWalkerAnchor to the managed runtime by member name, so a method
 * renamed in the headers must be renamed here too, and defines AsTarget, the type test for
 * interaction targets.
 */
#include "Game/App/AppHelpers.h"

#include "Game/Interaction/InteractionTarget.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Walkers/WaypointWalker.h"

namespace Brelloq
{
mr::Ref<mr::Object> AppHelpers::AsTarget(mr::Ref<mr::Object> object)
{
    // The cast gives null on a mismatch, so one call both tests and converts; the result returns
    // as a plain object reference, which spares callers the InteractionTarget header.
    return mr::Ref<mr::Object>(mr::As<InteractionTarget>(object));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AppHelpers, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppHelpers");
    // Described as private, with only the StartupDone getter beside it and no setter.
    MR_STATIC_FIELD(c, startupDone, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, RunStartup, mr::Public);
    MR_PROPERTY_GET(c, StartupDone);
    MR_STATIC_METHOD(c, AsTarget, mr::Public);
    MR_STATIC_METHOD(c, GetTargetTransform, mr::Public);
    MR_STATIC_METHOD(c, GetTargetObject, mr::Public);
    MR_STATIC_METHOD(c, GetAttachPosition, mr::Public);
    MR_STATIC_METHOD(c, ToAnchorSpace, mr::Public);
    MR_STATIC_METHOD(c, GetLocalAttachPosition, mr::Public);
    MR_STATIC_METHOD(c, ProjectPointer, mr::Public);
    MR_STATIC_METHOD(c, AsPiece, mr::Public);
    MR_STATIC_METHOD(c, GetAlignment, mr::Public);
}

MR_DESCRIBE_INTERFACE(Brelloq::IWalkerAnchor, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IWalkerAnchor");
    MR_METHOD(c, GetBasePoint, mr::Public).Virtual();
    MR_METHOD(c, GetSurfaceNormal, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxis, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorAxisMode, mr::Public).Virtual();
    MR_METHOD(c, GetAnchorFrame, mr::Public).Virtual();
}
