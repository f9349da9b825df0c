/*
 * Describes the marker classes to the managed runtime, which is all they need beyond their inline
 * code. Stored scene data refers to them by name, so the name strings here must keep matching it.
 */
#include "Game/Behaviours/SceneMarkers.h"

MR_DESCRIBE(Brelloq::SceneMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PanelMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PanelMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::PassThroughStep, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "PassThroughStep");
    MR_CTOR(c, ctor);
    MR_METHOD(c, PassThrough, mr::Public);
}

MR_DESCRIBE(Brelloq::SceneTag, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneTag");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::SceneNote, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneNote");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::SceneObjectList, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneObjectList");
    MR_FIELD(c, enabledByDefault, mr::Public);
    MR_FIELD(c, entries, mr::Public);
    // The constructor creates the list, so entries is empty rather than null on a fresh object.
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::SceneBehaviourMarker, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneBehaviourMarker");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ObjectNumber, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ObjectNumber");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, number, mr::Public);
    // Unlike the other constructors here this one takes arguments, so an instance has its
    // reference and number once built.
    MR_CTOR(c, ctor);
}
