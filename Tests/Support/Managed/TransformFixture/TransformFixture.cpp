/*
 * Passes each hierarchy or rectangle message that a HierarchyListener receives to
 * ScriptFixture::Record as one line of text, and describes the class with its three handlers as
 * private methods.
 */
#include "Tests/Support/Managed/TransformFixture/TransformFixture.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace TransformFixture
{
void HierarchyListener::RecordMessage(const char* message)
{
    // An object named Child gives "OnTransformParentChanged(Child)". The temporary string lives
    // until Record returns.
    ScriptFixture::Record((std::string(message) + "(" + get_gameObject()->get_name().ToUtf8() + ")").c_str());
}
} // namespace TransformFixture

MR_DESCRIBE(TransformFixture::HierarchyListener, c)
{
    c.Name(TransformFixture::kAssembly, "TransformFixture", "HierarchyListener");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnTransformChildrenChanged, mr::Private);
    MR_METHOD(c, OnTransformParentChanged, mr::Private);
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Private);
}
