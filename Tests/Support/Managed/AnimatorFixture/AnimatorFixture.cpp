#include "Tests/Support/Managed/AnimatorFixture/AnimatorFixture.h"

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

void AnimatorFixture::Mover::OnAnimatorMove()
{
    ScriptFixture::Record("Mover.Move");
}

void AnimatorFixture::Mover::Step()
{
    ScriptFixture::Record("Mover.Step");
}

MR_DESCRIBE(AnimatorFixture::Mover, c)
{
    c.Name(AnimatorFixture::kAssembly, "AnimatorFixture", "Mover");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnAnimatorMove, mr::Private);
    MR_METHOD(c, Step, mr::Public);
}
