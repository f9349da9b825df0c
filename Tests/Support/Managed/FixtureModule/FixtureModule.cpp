/*
 * Registers the module's four classes, three in the namespace OndrelEngine and FixtureAudio in
 * OndrelEngine.Audio; only FixtureBase describes a constructor.
 */
#include "Tests/Support/Managed/FixtureModule/FixtureModule.h"

using namespace FixtureModule;

MR_DESCRIBE(FixtureBase, c)
{
    c.Name(kAssembly, "OndrelEngine", "FixtureBase");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(FixtureTwin, c)
{
    c.Name(kAssembly, "OndrelEngine", "FixtureTwin");
}

MR_DESCRIBE(FixtureAudio, c)
{
    c.Name(kAssembly, "OndrelEngine.Audio", "FixtureAudio");
}

MR_DESCRIBE(FixtureNotObject, c)
{
    c.Name(kAssembly, "OndrelEngine", "FixtureNotObject");
}
