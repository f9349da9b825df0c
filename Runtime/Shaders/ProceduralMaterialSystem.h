// The procedural-material system as the player loop, load operations and the managed resource
// load reach it: every caller asks for it and does nothing when none is installed, which is the
// case in this system (no module provides one; tests install stand-ins). Main thread.
#pragma once

class IProceduralMaterialSystem
{
public:
    virtual ~IProceduralMaterialSystem() = default;
    /// Whether texture generations are pending or running.
    virtual bool IsBusy() const = 0;
    /// Integrates finished generations and starts queued ones; animated materials are advanced
    /// unless `skipAnimation`.
    virtual void Update(bool skipAnimation) = 0;
};

/// The installed system, or null.
IProceduralMaterialSystem* GetProceduralMaterialSystem();
/// Installs a system (null removes it); returns the previous one.
IProceduralMaterialSystem* SetProceduralMaterialSystem(IProceduralMaterialSystem* system);
