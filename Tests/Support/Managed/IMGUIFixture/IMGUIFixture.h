// Script classes of the test assembly "IMGUIFixture.dll" for the immediate-mode GUI tests: a
// script whose OnGUI hands itself to what the test installed (so a table of scripts can act on
// the GUI state from inside the call), a script whose OnGUI throws, and a stand-in for the
// display-mask reader that a test puts into the IMGUI class cache.
#pragma once

#include <cstdint>
#include <functional>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIFrame.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace IMGUIFixture
{
inline constexpr const char* kAssembly = "IMGUIFixture.dll";

/// Called by every GUIProbe's OnGUI with the script's managed object (nothing when empty).
std::function<void(mr::Object*)>& OnGUIHook();

class GUIProbe : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GUIProbe, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnGUI();
};

class GUIThrower : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(GUIThrower, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnGUI();
};

/// What GetGUITargetAttrValue answers; it throws when `throws` is set.
struct TargetReaderAnswer
{
    int32_t mask = -1;
    bool throws = false;
};
TargetReaderAnswer& TargetAnswer();

class TargetReader : public mr::Object
{
    MR_CLASS(TargetReader, mr::Object)
public:
    static int32_t GetGUITargetAttrValue(mr::Ref<mr::Object> type, mr::String method);
};
/// Carries GUI target attributes: a private OnGUI (mask 6) and a virtual Draw (mask 3).
class TargetedScript : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(TargetedScript, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnGUI() {}
    virtual void Draw() {}
    void Plain() {}
};

/// Overrides Draw without an attribute of its own.
class TargetedDerived : public TargetedScript
{
    MR_CLASS(TargetedDerived, TargetedScript)
public:
    void ctor() { Base::ctor(); }
    void Draw() override {}
};

/// A class derived from the GUI exit signal, which is not the signal.
class ExitSignalSubclass : public OndrelEngine::GUIExitSignal
{
    MR_CLASS(ExitSignalSubclass, OndrelEngine::GUIExitSignal)
public:
    void ctor() { Base::ctor(); }
};
} // namespace IMGUIFixture
