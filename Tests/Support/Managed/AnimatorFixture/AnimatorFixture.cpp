/*
 * Handlers that do nothing but append a fixed text to ScriptFixture's record, followed by the
 * descriptions that let the runtime find them by name.
 */
#include "Tests/Support/Managed/AnimatorFixture/AnimatorFixture.h"

#include <string>

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

void AnimatorFixture::Mover::OnAnimatorMove()
{
    ScriptFixture::Record("Mover.Move");
}

void AnimatorFixture::Mover::Step()
{
    ScriptFixture::Record("Mover.Step");
}

void AnimatorFixture::Reacher::OnAnimatorIK(int32_t layer)
{
    // The layer is part of the text, so calls for different layers can be told apart: layer 1
    // gives "Reacher.IK(1)".
    ScriptFixture::Record(("Reacher.IK(" + std::to_string(layer) + ")").c_str());
}

MR_DESCRIBE(AnimatorFixture::Mover, c)
{
    c.Name(AnimatorFixture::kAssembly, "AnimatorFixture", "Mover");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnAnimatorMove, mr::Private);
    MR_METHOD(c, Step, mr::Public);
}

MR_DESCRIBE(AnimatorFixture::Reacher, c)
{
    c.Name(AnimatorFixture::kAssembly, "AnimatorFixture", "Reacher");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnAnimatorIK, mr::Private);
}
