// OndrelEngine.Networking.PlayerConnection's members and the descriptions of its classes.
#include "Managed/OndrelEngine/CoreModule/Networking/PlayerConnection/PlayerConnection.h"

#include <cstring>
#include <limits>

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace OndrelEngine::Networking::PlayerConnection
{
// Delivers messages and connection notices from the engine to script subscribers through one
// shared PlayerConnection object. The static callbacks fetch that object with get_instance, which
// makes it on first use, and then raise its events. A message is copied into a managed array and
// offered to the subscribers whose type id matches; connection notices update the player list
// before their event is raised. The descriptions at the end register the classes with the runtime.
void MessageSubscribers::ctor()
{
    Base::ctor();
    subscriberCount = 0;
    // messageTypeId is not set here. It must hold a GUID text before the entry joins
    // messageSubscribers, because delivery parses the id of each entry it visits.
    messageCallback = mr::New<MessageReceivedEvent>();
}

void PlayerConnectionEvents::ctor()
{
    Base::ctor();
    messageSubscribers = mr::New<SubscriberList>();
    connectionEvent = mr::New<PlayerIdEvent>();
    disconnectionEvent = mr::New<PlayerIdEvent>();
}

void PlayerConnectionEvents::InvokeMessageIdSubscribers(System::Guid messageId, mr::Array<uint8_t> data, int32_t playerId)
{
    mr::Ref<ConnectionMessage> message;
    // The count is read again on every pass, so an entry appended by a callback is visited in the
    // same delivery.
    for (int32_t i = 0; i < messageSubscribers->get_Count(); ++i)
    {
        mr::Ref<MessageSubscribers> subscriber = messageSubscribers->get_Item(i);
        if (subscriber->get_MessageTypeId() != messageId)
            continue;
        // Built at the first match and then shared: if two of three entries match, both callbacks
        // receive the same object, and a change made by the first is visible to the second.
        if (!message)
        {
            message = mr::New<ConnectionMessage>();
            message->playerId = playerId;
            message->data = data;
        }
        subscriber->messageCallback->Invoke(message);
    }
    // Still null means that no entry matched. An entry whose event has no listeners counts as a
    // match and logs nothing.
    if (!message)
        Debug::LogError(mr::String::FromUtf8(("No subscriber for the player-connection message type " + System::Guid::ToString(messageId).ToUtf8()).c_str()));
}

void PlayerConnection::ctor()
{
    // Both fields are filled before Base::ctor, since that constructor hands the object to
    // Internal_CreateScriptableObject.
    events = mr::New<PlayerConnectionEvents>();
    connectedPlayers = mr::New<PlayerList>();
    Base::ctor();
}

mr::Ref<PlayerConnection> PlayerConnection::get_instance()
{
    mr::Ref<PlayerConnection> current = S().singleton;
    // op_Equality also treats a destroyed engine object as null; a plain reference test would keep
    // returning the dead instance.
    if (Object::op_Equality(mr::Ref<Object>(current), nullptr))
        return CreateInstance();
    return current;
}

mr::Ref<PlayerConnection> PlayerConnection::CreateInstance()
{
    mr::Ref<PlayerConnection> made = ScriptableObject::CreateInstance<PlayerConnection>();
    // Replaces whatever was stored, without a test. Calling this directly while an instance exists
    // would leave that instance's subscribers behind, so go through get_instance.
    S().singleton = made;
    made->set_hideFlags(HideFlags::HideAndDontSave);
    return made;
}

void PlayerConnection::MessageCallbackInternal(mr::IntPtr data, uint64_t size, uint64_t guid, mr::String messageId)
{
    // Stays null when size is 0, and data is not read in that case.
    mr::Array<uint8_t> bytes;
    if (size > 0)
    {
        // Tested before the cast, because 2^63 would turn into a negative length.
        if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            mr::ThrowOverflow();
        bytes = mr::Array<uint8_t>::New(static_cast<int64_t>(size));
        std::memcpy(bytes.Data(), reinterpret_cast<const void*>(data.m_Value), static_cast<size_t>(size));
    }
    // The guid argument is used as the player id and cut to its low 32 bits: 4294967301, which is
    // 2^32 + 5, arrives as 5.
    get_instance()->events->InvokeMessageIdSubscribers(System::Guid::Parse(messageId), bytes, static_cast<int32_t>(guid));
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    mr::Ref<PlayerConnection> connection = get_instance();
    // Added before the event is raised, so a listener that reads connectedPlayers finds the new
    // player. Nothing filters duplicates: the same id reported twice is stored twice.
    connection->connectedPlayers->Add(playerId);
    connection->events->connectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    mr::Ref<PlayerConnection> connection = get_instance();
    // Takes out one occurrence, and an id that is not in the list changes nothing. The event is
    // raised either way.
    connection->connectedPlayers->Remove(playerId);
    connection->events->disconnectionEvent->Invoke(playerId);
}
} // namespace OndrelEngine::Networking::PlayerConnection

namespace
{
constexpr const char* kPlayerConnectionNamespace = "OndrelEngine.Networking.PlayerConnection";
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::ConnectionMessage, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "ConnectionMessage");
    MR_FIELD(c, playerId, mr::Public);
    MR_FIELD(c, data, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::PlayerIdEvent, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "PlayerIdEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::MessageReceivedEvent, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "MessageReceivedEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::MessageSubscribers, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "MessageSubscribers").Serializable();
    // Private in the description though public in C++, and marked with SerializeField. The
    // MessageTypeId property below is a Guid view of this text.
    MR_FIELD(c, messageTypeId, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, subscriberCount, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, messageCallback, mr::Public);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, MessageTypeId);
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::PlayerConnectionEvents, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "PlayerConnectionEvents").Serializable();
    MR_FIELD(c, messageSubscribers, mr::Public);
    MR_FIELD(c, connectionEvent, mr::Public);
    MR_FIELD(c, disconnectionEvent, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, InvokeMessageIdSubscribers, mr::Public);
}

MR_DESCRIBE(OndrelEngine::Networking::PlayerConnection::PlayerConnection, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, kPlayerConnectionNamespace, "PlayerConnection").Serializable();
    MR_FIELD(c, events, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_FIELD(c, connectedPlayers, mr::Private).Attr<OndrelEngine::SerializeField>();
    MR_STATIC_FIELD(c, singleton, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, instance);
    MR_STATIC_METHOD(c, CreateInstance, mr::Private);
    // The engine finds this method and the two after it by name, so they cannot be renamed on this
    // side alone.
    MR_STATIC_METHOD(c, MessageCallbackInternal, mr::Private);
    MR_STATIC_METHOD(c, ConnectedCallbackInternal, mr::Private);
    MR_STATIC_METHOD(c, DisconnectedCallback, mr::Private);
}
