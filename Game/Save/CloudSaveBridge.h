// CloudSaveBridge: the game's side of the platform's cloud key-value store: set, get and delete of
// texts by key, and the component on the callback object through which the native side reports
// changes made by other devices ("ExternalChange"). Only the save key's entry is passed on, to the
// handlers in ChangeHandler. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
// Why the store changed, as the platform numbers it.
enum class CloudChangeReason : int32_t
{
    ServerChange = 0,
    InitialSync = 1,
    QuotaViolation = 2,
    AccountChange = 3,
};

using CloudChangeHandler = System::Action<CloudChangeReason, mr::String>;

class CloudSaveBridge : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CloudSaveBridge, OndrelEngine::MonoBehaviour)
public:
    struct Statics
    {
        uint8_t initialised;
        uint8_t available;
        mr::Ref<CloudChangeHandler> changeHandler;
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // The name of the object the native side sends its messages to.
    static mr::String CallbackObjectName();

    static bool IsAvailable();
    static bool SetString(mr::String key, mr::String text);
    static mr::String GetString(mr::String key);
    static bool DeleteString(mr::String key);
    static mr::Ref<CloudChangeHandler> get_ChangeHandler() { return S().changeHandler; }
    static void set_ChangeHandler(mr::Ref<CloudChangeHandler> handler) { S().changeHandler = handler; }
    static void AddChangeHandler(mr::Ref<CloudChangeHandler> handler);
    static mr::Ref<CloudSaveBridge> CreateCallbackObject();

    void Start();
    // "reason|key.text|...": the save key's text goes to the handlers with the reason.
    void ExternalChange(mr::String message);

    // The parse of an external-change message: false when its reason does not read (with a
    // warning); value is empty when it carries no text for the save key.
    static bool ParseExternalChange(mr::String message, CloudChangeReason& reason, mr::String& value);
};
} // namespace Brelloq
