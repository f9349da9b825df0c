// Messages from native plug-ins to the game's scripts: a post names a game object, a method and
// a text; posts are copied into one process-wide queue from any thread and delivered once per
// frame on the main thread by calling the method on every script of the named game object.
// SendMessageFromNative: any thread. DeliverNativeMessages and the script layer: main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

class GameObject;

enum MessageValueType : int32_t
{
    kMessageValueNull = 1,
    kMessageValueInt = 2,
    kMessageValueFloat = 3,
    kMessageValueString = 4,
    kMessageValueArray = 5,
};

/// Owned text: a heap copy with a terminating NUL, null when the length is 0.
struct MessageString
{
    uint32_t length = 0;
    char* characters = nullptr;
};

/// A tagged value that can nest. Copying deep-copies the text and the array.
struct MessageValue
{
    MessageValue() = default;
    MessageValue(const MessageValue& other);
    MessageValue& operator=(const MessageValue& other);
    MessageValue(MessageValue&& other) noexcept;
    ~MessageValue();

    void SetString(const char* text, size_t length);
    /// Replaces the array by `count` new elements (null type, zero numbers, empty parts).
    void ResizeArray(int32_t count);

    int32_t type = kMessageValueNull;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    MessageString string;
    int32_t arrayCount = 0;
    MessageValue* arrayElements = nullptr; // behind a 16-byte header (element size, count)
};
static_assert(sizeof(MessageValue) == 48, "MessageValue keeps its 48-byte layout");

struct NativeMessage
{
    NativeMessage() = default;
    NativeMessage(const NativeMessage& other);
    NativeMessage& operator=(const NativeMessage& other);
    NativeMessage(NativeMessage&& other) noexcept;
    ~NativeMessage();

    MessageString objectName;
    MessageString methodName;
    MessageValue value;
};
static_assert(sizeof(NativeMessage) == 80, "NativeMessage keeps its 80-byte layout");

struct NativeMessageQueue
{
    Mutex mutex;
    dynamic_array<NativeMessage> messages;
};

/// Copies the post into the queue; null names and a null text become "". Never fails.
void SendMessageFromNative(const char* objectName, const char* methodName, const char* message);
/// The queue, created on first use and kept for the process's lifetime.
NativeMessageQueue& GetNativeMessageQueue();
/// Delivers every queued message, also those posted while delivering, in posting order.
void DeliverNativeMessages(NativeMessageQueue& queue);

/// The value as a managed object: boxed Int32 or Single, a string, an object array (elements
/// converted the same way), else null; more than 10 nested levels convert to null.
ScriptingObjectPtr ConvertMessageValue(const MessageValue& value);

/// The steps delivery takes on the script side; tests and benchmarks put in their own.
struct NativeMessageScriptLayer
{
    GameObject* (*findObject)(const char* name);
    ScriptingObjectPtr (*convertValue)(const MessageValue& value);
    /// True when at least one script received the call.
    bool (*sendMessage)(GameObject* object, const char* method, ScriptingObjectPtr argument);
};
/// Installs a layer (null: the engine's own) and returns the previous one.
const NativeMessageScriptLayer* SetNativeMessageScriptLayer(const NativeMessageScriptLayer* layer);
