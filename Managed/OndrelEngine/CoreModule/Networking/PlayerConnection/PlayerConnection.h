// OndrelEngine.Networking.PlayerConnection: the core module's script-object singleton that takes
// messages and connection notices from a development host, through the engine, to script
// subscribers. The engine calls its three entry points by name. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"

namespace OndrelEngine::Networking::PlayerConnection
{
class ConnectionMessage : public mr::Object
{
    MR_CLASS(ConnectionMessage, mr::Object)
public:
    int32_t playerId;
    mr::Array<uint8_t> data; // null for an empty message
    void ctor() { Base::ctor(); }
};

class PlayerIdEvent : public Events::OndrelEvent<int32_t>
{
    MR_CLASS(PlayerIdEvent, Events::OndrelEvent<int32_t>)
public:
    void ctor() { Base::ctor(); }
};

class MessageReceivedEvent : public Events::OndrelEvent<mr::Ref<ConnectionMessage>>
{
    MR_CLASS(MessageReceivedEvent, Events::OndrelEvent<mr::Ref<ConnectionMessage>>)
public:
    void ctor() { Base::ctor(); }
};

class MessageSubscribers : public mr::Object
{
    MR_CLASS(MessageSubscribers, mr::Object)
public:
    mr::String messageTypeId;
    int32_t subscriberCount;
    mr::Ref<MessageReceivedEvent> messageCallback;

    void ctor();
    // Parsed each time (FormatException for a text that is no GUID).
    System::Guid get_MessageTypeId() { return System::Guid::Parse(messageTypeId); }
    void set_MessageTypeId(System::Guid value) { messageTypeId = System::Guid::ToString(value); }
};

class PlayerConnectionEvents : public mr::Object
{
    MR_CLASS(PlayerConnectionEvents, mr::Object)
public:
    using SubscriberList = System::Collections::Generic::List<mr::Ref<MessageSubscribers>>;
    mr::Ref<SubscriberList> messageSubscribers;
    mr::Ref<PlayerIdEvent> connectionEvent;
    mr::Ref<PlayerIdEvent> disconnectionEvent;

    void ctor();
    // Each subscriber of the message type gets one message; none logs an error.
    void InvokeMessageIdSubscribers(System::Guid messageId, mr::Array<uint8_t> data, int32_t playerId);
};

class PlayerConnection : public ScriptableObject
{
    MR_CLASS(PlayerConnection, ScriptableObject)
    struct Statics
    {
        mr::Ref<PlayerConnection> singleton;
    };
    MR_STATICS(Statics)
public:
    mr::Ref<PlayerConnectionEvents> events;
    using PlayerList = System::Collections::Generic::List<int32_t>;
    mr::Ref<PlayerList> connectedPlayers;

    void ctor();
    // Made again when never made or destroyed.
    static mr::Ref<PlayerConnection> get_instance();
    static mr::Ref<PlayerConnection> CreateInstance();
    // data: address of size bytes; size above 2^63 - 1 throws OverflowException.
    static void MessageCallbackInternal(mr::IntPtr data, uint64_t size, uint64_t guid, mr::String messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);
};
} // namespace OndrelEngine::Networking::PlayerConnection
