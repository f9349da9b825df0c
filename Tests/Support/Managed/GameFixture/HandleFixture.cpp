/*
 * Implements the lever's reaction to a drag and describes the drag handle fixtures to the managed
 * runtime. A move is logged first, then added to the lever's angle, and the angle is written to
 * the transform.
 */
#include "Tests/Support/Managed/GameFixture/HandleFixture.h"

#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
void Lever::DragMove(OndrelEngine::Vector3 displacement)
{
    // The list is static, so all levers share it and moves from an earlier test stay until
    // something clears it.
    moves.push_back(displacement);
    // A displacement of 0.5 in x adds 45 degrees; y and z have no effect.
    angle += displacement.x * 90.0f;
    // The rotation is set from the summed angle, not multiplied onto the old one, so x and z tilt
    // are reset.
    get_transform()->set_localRotation(OndrelEngine::Quaternion::Euler(0.0f, angle, 0.0f));
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::Lever, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "Lever").Implements<Brelloq::IDragStart>().Implements<Brelloq::IDragMove>();
    MR_FIELD(c, angle, mr::Public);
    MR_FIELD(c, starts, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, DragStarted, mr::Public).Virtual();
    MR_METHOD(c, DragMove, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::PlainTarget, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "PlainTarget");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::BusyBlocker, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "BusyBlocker").Implements<Brelloq::IBusyState>();
    MR_FIELD(c, busy, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, IsBusy, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::CountingHandle, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "CountingHandle");
    MR_FIELD(c, ownerBlocks, mr::Public);
    MR_FIELD(c, moved, mr::Public);
    MR_FIELD(c, ended, mr::Public);
    // Counts the ends that came with a non-null gesture, so ended minus this gives the ends
    // without one.
    MR_FIELD(c, endedWithGesture, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnMoved, mr::Protected).Virtual();
    MR_METHOD(c, OnEnded, mr::Protected).Virtual();
    MR_METHOD(c, IsBlockedByOwner, mr::Protected).Virtual();
}
