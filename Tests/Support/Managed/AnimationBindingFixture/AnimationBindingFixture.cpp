/*
 * Describes the fixture's script types to the managed runtime: the names they are found by and the
 * fields a binding can reach. The structs nest, so a path from Bound can run through Middle to a
 * float in Leaf.
 */
#include "Tests/Support/Managed/AnimationBindingFixture/AnimationBindingFixture.h"

using namespace AnimationBindingFixture;

MR_DESCRIBE(AnimationBindingFixture::Texture, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Texture");
}
MR_DESCRIBE_ENUM(AnimationBindingFixture::Mode, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Mode").Value("Idle", Mode::Idle).Value("Run", Mode::Run).Value("Jump", Mode::Jump);
}
MR_DESCRIBE_VALUE(AnimationBindingFixture::Leaf, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Leaf").Serializable();
    // The first c is the class builder, the second the struct's float field.
    MR_FIELD(c, c, mr::Public);
}
MR_DESCRIBE_VALUE(AnimationBindingFixture::Middle, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Middle").Serializable();
    MR_FIELD(c, inner, mr::Public);
    MR_FIELD(c, b, mr::Public);
}
MR_DESCRIBE(AnimationBindingFixture::Bound, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Bound");
    MR_FIELD(c, speed, mr::Public);
    MR_FIELD(c, a, mr::Public);
    MR_FIELD(c, flag, mr::Public);
    MR_FIELD(c, raw, mr::Public);
    MR_FIELD(c, count, mr::Public);
    MR_FIELD(c, mode, mr::Public);
    MR_FIELD(c, anything, mr::Public);
    MR_FIELD(c, texture, mr::Public);
    // These two names must keep their exact spelling, since their shared checksum depends on it.
    MR_FIELD(c, fcozy, mr::Public);
    MR_FIELD(c, fkxaaed, mr::Public);
    MR_CTOR(c, ctor);
}
MR_DESCRIBE(AnimationBindingFixture::Other, c)
{
    c.Name(kAssembly, "AnimationBindingFixture", "Other");
    // Same field name as in Bound, but on an unrelated class.
    MR_FIELD(c, speed, mr::Public);
    MR_CTOR(c, ctor);
}
