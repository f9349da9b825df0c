// The class × message handler table: classes register native handlers per message, the script
// component one general handler; ResolveCallbacks builds one flat bit set so that delivery is a
// bit test and a vector index. Built on the main thread at start-up, read without locks after.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitset.h"
#include "Runtime/Utilities/RegisteredStatic.h"


// One delivery's payload: an int, float, bool or object pointer according to the parameter type.
struct MessageData
{
    const TypeRecord* type = nullptr;
    union
    {
        int64_t data;
        int32_t intValue;
        float floatValue;
        bool boolValue;
        void* pointerValue;
    };
    ScriptingObjectPtr scriptingObject = nullptr;

    MessageData() : data(0) {}
};

using MessageCallback = void (*)(Object* receiver, int messageID, MessageData& data);
using CanHandleMessageCallback = bool (*)(Object* receiver, int messageID, MessageData& data);

struct MessageForwarder
{
    dynamic_array<MessageCallback> handlers{kMemPermanent};          // indexed by message id
    dynamic_array<const TypeRecord*> parameterTypes{kMemPermanent};  // type each handler was registered for
    MessageCallback generalHandler = nullptr;
    CanHandleMessageCallback canHandleQuery = nullptr;

    MessageCallback GetHandler(int messageID) const
    {
        return static_cast<size_t>(messageID) < handlers.size() ? handlers[messageID] : nullptr;
    }
};

class MessageHandler
{
public:
    MessageHandler();

    // Stores the root of the class tree and resolves the declared identifiers into ids.
    void Initialize(const TypeRecord* rootType, MessageIdentifierRegistry* registry = GetMessageIdentifierRegistry(),
        const RuntimeTypeTable* types = nullptr);
    // A later registration for the same class and message replaces the earlier one.
    void RegisterMessageCallback(const TypeRecord* type, const MessageIdentifier& message, MessageCallback handler,
        const TypeRecord* parameterType);
    void SetGeneralMessage(const TypeRecord* type, MessageCallback handler, CanHandleMessageCallback canHandle);
    // Inherits handlers down the class tree and builds the bit table; delivery works from here on.
    void ResolveCallbacks();
    void Cleanup();

    // Table bit for (class index, message); false for anything outside the table (a missing
    // component's index, a class added after the table was built, or before it exists).
    bool HasMessageCallback(uint32_t classIndex, int messageID) const
    {
        if (classIndex >= m_ClassCount || messageID < 0 || messageID >= m_MessageCount)
            return false;
        return m_SupportedBits.test(classIndex + static_cast<size_t>(messageID) * m_ClassCount);
    }
    bool HasMessageCallback(const MessageForwarder& forwarder, const MessageIdentifier& message) const;
    // False when no class in the table handles the message: sending it to any object delivers
    // nothing, so a broadcast may skip the walk.
    bool AnyClassHandles(int messageID) const
    {
        if (messageID < 0 || messageID >= m_MessageCount)
            return false;
        const size_t id = static_cast<size_t>(messageID);
        return id >= m_HandledMessages.size() || m_HandledMessages.test(id);
    }
    bool WillHandleMessage(const MessageForwarder& forwarder, Object* receiver, const MessageIdentifier& message) const;
    bool WillHandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message) const;
    // Calls the class's own handler, else its general handler; nothing when it has neither.
    void HandleMessage(Object* receiver, uint32_t classIndex, const MessageIdentifier& message, MessageData& data) const
    {
        if (classIndex >= m_Forwarders.size())
            return;
        const MessageForwarder& forwarder = m_Forwarders[classIndex];
        MessageCallback handler = forwarder.GetHandler(message.messageID);
        if (handler == nullptr)
            handler = forwarder.generalHandler;
        if (handler != nullptr)
            handler(receiver, message.messageID, data);
    }

    const MessageForwarder* GetForwarder(uint32_t classIndex) const
    {
        return classIndex < m_Forwarders.size() ? &m_Forwarders[classIndex] : nullptr;
    }
    uint32_t GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }

private:
    MessageForwarder* ForwarderFor(const TypeRecord* type);

    const TypeRecord* m_RootType = nullptr;
    MessageIdentifierRegistry* m_Registry = nullptr;
    const RuntimeTypeTable* m_Types = nullptr;
    dynamic_bitset m_SupportedBits;
    dynamic_bitset m_HandledMessages; // per message: some class's bit is set in m_SupportedBits
    dynamic_array<MessageForwarder> m_Forwarders;
    uint32_t m_ClassCount = 0;
    int m_MessageCount = 0;
};

namespace MessageHandlerDetail
{
extern RegisteredStatic<MessageHandler> g_Holder;
MessageHandler& CreateMessageHandler();
} // namespace MessageHandlerDetail

// The process-wide handler (created empty by the initialisation pass, or on first use).
inline MessageHandler& GetMessageHandler()
{
    MessageHandler* handler = MessageHandlerDetail::g_Holder.Get();
    return handler != nullptr ? *handler : MessageHandlerDetail::CreateMessageHandler();
}

// Delivers to one object through its own class's entry in the table.
inline void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    const uint32_t classIndex = object.GetCachedTypeIndex();
    if (handler.HasMessageCallback(classIndex, message.messageID))
        handler.HandleMessage(&object, classIndex, message, data);
}
