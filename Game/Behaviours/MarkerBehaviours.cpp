/*
 * Registers the marker and holder classes with the managed runtime; their constructors are in the
 * header, and only TextMarker and FlagHolder have a field to list.
 */
#include "Game/Behaviours/MarkerBehaviours.h"

MR_DESCRIBE(Brelloq::TagMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TagMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::AnchorMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AnchorMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::TextMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TextMarker");
    // The ctor assigns a string object, so a marker without scene data does not hold null.
    MR_FIELD(c, text, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::BehaviourRoot, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "BehaviourRoot");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PlainMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PlainMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EmptyHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyHolder");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::FlagHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FlagHolder");
    // Starts as true, because the ctor sets it.
    MR_FIELD(c, flag, mr::Public);
    MR_CTOR(c, ctor);
}
