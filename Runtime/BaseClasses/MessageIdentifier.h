// Message declarations: one static MessageIdentifier per message, gathered at start-up into the
// registry and given dense ids by MessageHandler::Initialize. Declared from static initialisers;
// everything else runs on the main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"

struct TypeRecord;

class MessageIdentifier
{
public:
    enum Options : int32_t
    {
        kNoOptions = 0,
        kSendToScripts = 1,           // also delivered to scripts through the general handler
        kDontSendToDisabled = 4,      // not delivered to a disabled behaviour (script side)
        kUseNotificationMask = 8,     // tracked in the per-game-object supported-message mask
    };
    // Identifiers made by code that owns its own registry (tests, tools) do not join start-up.
    enum StartupRegistration
    {
        kRegisterAtStartup,
        kDoNotRegister,
    };

    MessageIdentifier(const char* name, int32_t options = kNoOptions, const TypeRecord* parameterType = nullptr,
        const char* scriptParameterTypeName = nullptr, StartupRegistration registration = kRegisterAtStartup);
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* name;
    const char* scriptParameterTypeName;
    const TypeRecord* parameterType;
    int32_t options;
    int32_t messageID; // -1 until resolved

    bool HasOption(int32_t option) const { return (options & option) != 0; }
};

// The declared identifiers in registration order (resolution sorts them by id).
class MessageIdentifierRegistry
{
public:
    // The supported-message mask of a game object is 32 bits wide.
    static constexpr int kMaxSupportedMessages = 32;

    MessageIdentifierRegistry() : m_Identifiers(kMemDynamicArray) {}

    void Add(MessageIdentifier* identifier) { m_Identifiers.push_back(identifier); }
    // Reports conflicting declarations, sorts (mask messages first, then by name) and numbers.
    void Resolve();

    dynamic_array<MessageIdentifier*>& GetIdentifiers() { return m_Identifiers; }
    const dynamic_array<MessageIdentifier*>& GetIdentifiers() const { return m_Identifiers; }
    int GetSupportedMessageCount() const { return m_SupportedCount; }
    // Null for an id outside the registry.
    const MessageIdentifier* GetIdentifierFromID(int messageID) const;

private:
    dynamic_array<MessageIdentifier*> m_Identifiers;
    int m_SupportedCount = 0;
};

// The process-wide registry (created at initialise order -1, so before identifiers append).
MessageIdentifierRegistry* GetMessageIdentifierRegistry();
dynamic_array<MessageIdentifier*>& GetMessageIdentifiers();
const MessageIdentifier* GetMessageIdentifierFromID(int messageID);
int GetSupportedMessageCount();

// Messages declared by the object model itself.
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kCullSceneChanged;
extern MessageIdentifier kDidAddComponent;    // payload: the Component
extern MessageIdentifier kDidRemoveComponent; // payload: the Component
