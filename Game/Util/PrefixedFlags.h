// PrefixedFlags: boolean preferences under keys that share a prefix ("<prefix>_<name>"), read
// with a default for a missing key and written with an immediate save. Booleans are stored as
// ints; only 1 reads as true. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class PrefixedFlags : public mr::Object
{
    MR_CLASS(PrefixedFlags, mr::Object)
public:
    mr::String prefix;

    void ctor(mr::String keyPrefix)
    {
        Base::ctor();
        prefix = keyPrefix;
    }
    mr::String MakeKey(mr::String name);
    bool GetFlag(mr::String name, bool defaultValue);
    void SetFlag(mr::String name, bool value);
};
} // namespace Brelloq
