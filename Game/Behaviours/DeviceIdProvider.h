// DeviceIdProvider: the identifier this device reports: the platform's own when it has one longer
// than 5 characters, else an identifier made once for this installation and kept in the
// preferences. Its two sound calls play the guarded sound cues 2 and 3. Main thread.
#pragma once

#include <string_view>

#include "Game/Values/ValueAccessor.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class DeviceIdProvider : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(DeviceIdProvider, OndrelEngine::MonoBehaviour)
public:
    static constexpr std::u16string_view kStoredIdKey = u"device.id";
    // A GUID as 32 hexadecimal digits without separators.
    static constexpr std::u16string_view kIdFormat = u"N";

    struct Statics
    {
        mr::Ref<ValueAccessor<mr::String>> storedId;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }
    // The stored identifier entry; a new identifier when it is empty.
    static void Init();
    // A new identifier, stored (and saved) as the entry's value.
    static void NewId();
    // The platform identifier when longer than 5 characters, else the stored one.
    static mr::String GetDeviceId();
    // The stored identifier (Init first when there is no entry yet).
    static mr::String StoredId();
    static void PlaySound2();
    static void PlaySound3();
};
} // namespace Brelloq
