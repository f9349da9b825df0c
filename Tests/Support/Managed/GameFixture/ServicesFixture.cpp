/*
 * Describes the scripted submission service to the managed runtime, with its text list and waiting
 * callback as private fields.
 */
#include "Tests/Support/Managed/GameFixture/ServicesFixture.h"

#include "Tests/Support/Managed/GameFixture/GameFixture.h"

MR_DESCRIBE(GameFixture::ScriptedSubmission, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedSubmission");
    MR_FIELD(c, submitted, mr::Private);
    MR_FIELD(c, pending, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Submit, mr::Public).Virtual();
}
