// CallRecord: the ordered record of the calls that the least forms of game classes still to be
// written answer ("LocalizationManager.Initialize"), so that the start-up and the scene set-up can
// be checked against what they asked of them. Such a least form does nothing else: it never
// claims work it did not do. The record keeps at most kCapacity entries; later ones only count.
// Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class CallRecord : public mr::Object
{
    MR_CLASS(CallRecord, mr::Object)
public:
    using CallList = System::Collections::Generic::List<mr::String>;
    static constexpr int32_t kCapacity = 1024;

    struct Statics
    {
        mr::Ref<CallList> calls;
        int32_t dropped; // calls past the capacity
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().calls = mr::New<CallList>(); }

    static void Add(mr::String call);
    static void Add(std::u16string_view call) { Add(mr::String::FromUtf16(call.data(), call.size())); }
    // The calls so far, in order, as one list; the record starts empty again.
    static mr::Ref<CallList> Take();
    static int32_t get_Dropped() { return S().dropped; }
    static void Clear();
};
} // namespace Brelloq
