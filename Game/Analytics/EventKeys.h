// EventKeys: the key texts of analytics events, addressed by index (38 keys, filled once). The
// service reads these names, so they never change. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
// An event's data: key text to value (a text, or a boxed float for a design value), in insertion
// order.
using EventData = System::Collections::Generic::Dictionary<mr::String, mr::Ref<mr::Object>>;

class EventKeys : public mr::Object
{
    MR_CLASS(EventKeys, mr::Object)
public:
    using KeyList = System::Collections::Generic::List<mr::String>;
    static constexpr int32_t kCount = 38;
    // The indices the game writes.
    static constexpr int32_t kUserId = 0;
    static constexpr int32_t kSessionId = 1;
    static constexpr int32_t kEventId = 5;
    static constexpr int32_t kValue = 6;
    static constexpr int32_t kArea = 7;
    static constexpr int32_t kMessage = 12;
    static constexpr int32_t kCurrency = 13;
    static constexpr int32_t kAmount = 14;
    static constexpr int32_t kBuild = 16;
    static constexpr int32_t kGender = 17;
    static constexpr int32_t kFirstNumber = 18;
    static constexpr int32_t kSecondNumber = 21;
    static constexpr int32_t kFirstText = 22; // texts 1 to 14 at 22 to 35
    static constexpr int32_t kSeverity = 36;
    static constexpr int32_t kLastText = 37; // text 15

    struct Statics
    {
        mr::Ref<KeyList> keys;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    // The key at index (0 … 37).
    static mr::String Key(int32_t index) { return S().keys->get_Item(index); }
};
} // namespace Brelloq
