// The test assembly "Foo.dll", listed by the bridge's tests with a folder and an extension.
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace FooFixture
{
class FooClass : public mr::Object
{
    MR_CLASS(FooClass, mr::Object)
};
} // namespace FooFixture

MR_DESCRIBE(FooFixture::FooClass, c)
{
    c.Name("Foo.dll", "FooNs", "FooClass");
}
