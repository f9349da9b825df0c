/*
 * Registers RollEvent as a serializable managed class; its two overloaded constructors are told
 * apart by the signatures given.
 */
#include "Game/Pieces/RollEvent.h"

MR_DESCRIBE(Brelloq::RollEvent, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RollEvent").Serializable();
    MR_FIELD(c, direction, mr::Public);
    MR_FIELD(c, normal, mr::Public);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(float, float, float, float, float, float));
    MR_METHOD(c, SameRoll, mr::Public);
}
