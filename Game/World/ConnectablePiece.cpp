/*
 * Registers the piece class with the managed runtime as a component that is also an ownership
 * node.
 */
#include "Game/World/ConnectablePiece.h"

MR_DESCRIBE(Brelloq::ConnectablePiece, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ConnectablePiece").Implements<Brelloq::IParentLink>();
    // Both ownership links are kept out of serialization; ParentLinks sets them at run time.
    MR_FIELD(c, parent, mr::Private).NonSerialized();
    MR_FIELD(c, children, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Parent, mr::Public).Virtual();
    MR_METHOD(c, set_Parent, mr::Public).Virtual();
    MR_METHOD(c, get_Children, mr::Public).Virtual();
    MR_METHOD(c, set_Children, mr::Public).Virtual();
    MR_METHOD(c, Receive, mr::Public).Virtual();
    MR_METHOD(c, QueryItems, mr::Public).Virtual();
}
