// MessageSink: one class-wide receiver of the game's text messages; a message without a receiver
// is logged as an error. ServicePair (the analytics service texts) is in the game configuration.
// Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class MessageSink : public mr::Object
{
    MR_CLASS(MessageSink, mr::Object)
public:
    struct Statics
    {
        mr::Ref<System::Action<mr::String>> handler;
    };
    MR_STATICS(Statics)
public:
    static void SetHandler(mr::Ref<System::Action<mr::String>> handler) { S().handler = handler; }
    static void Post(mr::String message);
};
} // namespace Brelloq
