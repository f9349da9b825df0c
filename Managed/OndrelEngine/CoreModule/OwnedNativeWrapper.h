// OwnedNativeBase: the C++ base of the managed wrappers that create and own one native object of
// their own (the text generator, GUI events and styles, web requests and their handlers). Their
// managed parent stays System.Object; this base only holds the native pointer as the first field
// and the release rules every such wrapper shares. The thread of the wrapper's owner (scripts:
// the main thread), and the finalizer thread for the finalizer.
#pragma once

#include <cstddef>

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

namespace OndrelEngine
{
class OwnedNativeBase : public mr::Object
{
public:
    // The native object this wrapper created and owns: zero before the initialising binding runs
    // and after the release. Native code reads it at byte 16 (no interface base may come first).
    mr::IntPtr m_OwnedNativePtr{0};

    bool HasOwnedNative() const { return m_OwnedNativePtr.m_Value != 0; }

protected:
    // Runs the releasing binding only while the wrapper still owns its native object (the binding
    // frees it and clears the pointer), so that a dispose followed by the finalizer frees once.
    template <class Release>
    void ReleaseOwnedNative(Release&& release)
    {
        if (HasOwnedNative())
            release();
    }

    // The finalizer of a wrapper W: the release runs inside a protected block and W's base
    // finalizer always runs after it; an exception the release raised goes on after that.
    template <class W, class Release>
    static void FinalizeOwnedNative(W& wrapper, Release&& release)
    {
        mr::Finally baseFinalizer([&wrapper] { wrapper.W::Base::Finalize(); });
        release();
    }
};
} // namespace OndrelEngine
