// Managed classes of the test module "OndrelEngine.FixtureModule.dll": wrapper classes for the
// engine types the bridge's tests register under the module name "Fixture".
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace FixtureModule
{
inline constexpr const char* kAssembly = "OndrelEngine.FixtureModule.dll";

class FixtureBase : public OndrelEngine::Object
{
    MR_CLASS(FixtureBase, OndrelEngine::Object)
public:
    void ctor() { Base::ctor(); }
};

class FixtureTwin : public OndrelEngine::Object
{
    MR_CLASS(FixtureTwin, OndrelEngine::Object)
};

// In the module's second namespace.
class FixtureAudio : public OndrelEngine::Object
{
    MR_CLASS(FixtureAudio, OndrelEngine::Object)
};

// Named like an engine type but not an engine-object wrapper.
class FixtureNotObject : public mr::Object
{
    MR_CLASS(FixtureNotObject, mr::Object)
};
} // namespace FixtureModule
