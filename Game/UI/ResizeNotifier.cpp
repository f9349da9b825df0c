/*
 * Describes the component to the managed runtime: its event, the handler methods and the
 * size-change message that raises it.
 */
#include "Game/UI/ResizeNotifier.h"

MR_DESCRIBE(Brelloq::ResizeNotifier, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ResizeNotifier");
    MR_FIELD(c, resized, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Resized, mr::Public);
    MR_METHOD(c, remove_Resized, mr::Public);
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Private);
}
