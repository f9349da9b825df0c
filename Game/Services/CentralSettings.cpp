/*
 * Registers the CentralSettings class, its two fields, constructor and text getter with the
 * runtime.
 */
#include "Game/Services/CentralSettings.h"

MR_DESCRIBE(Brelloq::CentralSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CentralSettings");
    MR_FIELD(c, prewarmEaseTypes, mr::Public);
    MR_FIELD(c, debugText, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, DebugText, mr::Public);
}
