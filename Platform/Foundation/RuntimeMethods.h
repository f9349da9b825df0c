// Optional methods of the framework stand-ins. A method that appeared in some system version is
// a slot: it holds the built-in implementation when the device profile's system has that
// version, and is empty otherwise, so an application can install its own (as it would add a
// missing method at run time). Slots are filled on first use; main thread.
#pragma once

#include "Platform/UIKit/DeviceProfile.h"
#include "Platform/Foundation/NumericCompare.h"

class RuntimeMethodSlotBase
{
public:
    /// Every slot forgets its state, so the next use reads the profile again (tests).
    static void ResetAll();

protected:
    RuntimeMethodSlotBase();
    virtual void Reset() = 0;

private:
    RuntimeMethodSlotBase* m_Next;
};

template<class Fn>
class RuntimeMethodSlot : public RuntimeMethodSlotBase
{
public:
    /// `introduced`: the first system version with the method; `builtIn` its implementation there.
    RuntimeMethodSlot(const char* introduced, Fn builtIn) : m_Introduced(introduced), m_BuiltIn(builtIn) {}

    /// The implementation, or null when the system lacks it and none was installed.
    Fn Get()
    {
        if (!m_Resolved)
        {
            m_Function = IsVersionAtLeast(GetDeviceProfile().systemVersion, m_Introduced) ? m_BuiltIn : nullptr;
            m_Resolved = true;
        }
        return m_Function;
    }
    bool IsPresent() { return Get() != nullptr; }
    /// Installs an implementation (replacing any).
    void Replace(Fn function)
    {
        m_Function = function;
        m_Resolved = true;
    }

private:
    void Reset() override { m_Resolved = false; }

    const char* m_Introduced;
    Fn m_BuiltIn;
    Fn m_Function = nullptr;
    bool m_Resolved = false;
};
