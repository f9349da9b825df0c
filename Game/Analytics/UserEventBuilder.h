// UserEventBuilder: builds the one User event that carries the player's and the device's
// attributes, every one optional: gender (1 "M", 2 "F", other values nothing), two numbers (the
// first only when not 0, the second whenever given) and fifteen texts (1 to 14 under keys 22 to
// 35, 15 under 37; a null text is left out). An event with no attribute is not queued (a
// debug-gated warning). Holds no state. Main thread.
#pragma once

#include <array>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class UserEventBuilder : public mr::Object
{
    MR_CLASS(UserEventBuilder, mr::Object)
public:
    static constexpr int32_t kTextCount = 15;
    // An optional number: no value unless hasValue.
    struct Number
    {
        bool hasValue = false;
        int32_t value = 0;
        static Number Of(int32_t v) { return Number{true, v}; }
    };
    // Texts 1 to 15 at 0 to 14.
    using Texts = std::array<mr::String, kTextCount>;

    void ctor() { Base::ctor(); }
    void Report(int32_t gender, Number first, Number second);
    // Texts 1 to 7 and 15 (the start-up event's form).
    void Report(int32_t gender, Number first, Number second, mr::String t1, mr::String t2, mr::String t3, mr::String t4, mr::String t5,
        mr::String t6, mr::String t7, mr::String t15);
    void Report(int32_t gender, Number first, Number second, const Texts& texts);
};
} // namespace Brelloq
