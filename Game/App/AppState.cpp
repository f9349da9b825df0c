#include "Game/App/AppState.h"

MR_DESCRIBE(Brelloq::AppState, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppState");
    MR_STATIC_FIELD(c, isQuitting, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, IsQuitting, mr::Public);
    MR_STATIC_METHOD(c, SetQuitting, mr::Public);
    MR_METHOD(c, OnApplicationQuit, mr::Private);
}
