/*
 * Moves a group along its local x axis as its stepped value changes, and describes the two
 * stepped-value fixtures. The value written here is the one GetInitialValue reads back from the
 * transform.
 */
#include "Tests/Support/Managed/GameFixture/SteppedFixture.h"

#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
void SlidingGroup::ApplyValue(float newValue)
{
    // Counts every call, also one that repeats the current value.
    ++poses;
    // A value of 2 puts the group at (2, 0, 0); any y or z offset set beforehand is lost.
    get_transform()->set_localPosition(OndrelEngine::Vector3(newValue, 0.0f, 0.0f));
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::SlidingGroup, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "SlidingGroup");
    MR_FIELD(c, poses, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ApplyValue, mr::Protected).Virtual();
    MR_METHOD(c, GetInitialValue, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::ScriptedBlocker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedBlocker").Implements<Brelloq::IGroupBlocker>();
    MR_FIELD(c, blocking, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, AddBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, RemoveBlockerChanged, mr::Public).Virtual();
    MR_METHOD(c, IsBlocking, mr::Public).Virtual();
}
