/*
 * Queues text messages from native threads and delivers them to scripts on the main thread. A post
 * is built as a self-contained NativeMessage and appended under the queue's mutex; delivery swaps
 * the whole queue out, then finds the object, converts the value and calls the method through the
 * current script layer. Each text and element block has one owner: copies are deep, and moves
 * empty their source, so that destructors release a block once. The nesting counter and the layer
 * pointer have no lock and belong to the main thread.
 */
#include "PlatformDependent/iPhonePlayer/NativeMessages.h"

#include <cstring>
#include <new>
#include <utility>

#include "Runtime/BaseClasses/GameObjectFind.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingObjectRoutines.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace NativeMessagesDetail
{
// The outermost value is level 1, so level 10 still converts and level 11 becomes null.
constexpr int kMaxConversionDepth = 10;
// The header in front of an element block: element size and count, both 64-bit.
constexpr size_t kArrayHeaderSize = 16;

int g_ConversionDepth = 0;

// The length leaves out the terminating NUL: "hi" gives length 2 in a 3-byte block. Null or empty
// input allocates nothing, so readers go through TextOrEmpty to get a usable pointer.
MessageString CopyText(const char* text, size_t length)
{
    MessageString copy;
    if (text == nullptr || length == 0)
        return copy;
    copy.length = static_cast<uint32_t>(length);
    copy.characters = static_cast<char*>(ONDREL_MALLOC(kMemString, length + 1));
    std::memcpy(copy.characters, text, length);
    copy.characters[length] = '\0';
    return copy;
}

void FreeText(MessageString& text)
{
    if (text.characters != nullptr)
        FreeMemory(text.characters, kMemString);
    text = MessageString();
}

// Returns a pointer just past the header, not the start of the block. Three 48-byte elements take
// 16 + 144 = 160 bytes, and the result points at byte 16.
MessageValue* AllocateElements(int32_t count)
{
    if (count <= 0)
        return nullptr;
    uint64_t* header = static_cast<uint64_t*>(ONDREL_MALLOC(kMemNativeArray, kArrayHeaderSize + sizeof(MessageValue) * static_cast<size_t>(count)));
    header[0] = sizeof(MessageValue);
    header[1] = static_cast<uint64_t>(count);
    MessageValue* elements = reinterpret_cast<MessageValue*>(reinterpret_cast<char*>(header) + kArrayHeaderSize);
    // The memory is raw, and each element must be constructed before it is assigned to, because
    // assignment frees the old text and array it finds there.
    for (int32_t i = 0; i < count; ++i)
        new (&elements[i]) MessageValue();
    return elements;
}

void FreeElements(MessageValue*& elements, int32_t& count)
{
    if (elements != nullptr)
    {
        // Each destructor releases that element's own text and nested array, so a whole tree is
        // freed by recursion.
        for (int32_t i = count; i-- > 0;)
            elements[i].~MessageValue();
        // The allocator must get back the address it returned, which lies one header in front of
        // the first element.
        FreeMemory(reinterpret_cast<char*>(elements) - kArrayHeaderSize, kMemNativeArray);
    }
    elements = nullptr;
    count = 0;
}

GameObject* EngineFindObject(const char* name)
{
    return FindGameObjectByName(name);
}

bool EngineSendMessage(GameObject* object, const char* method, ScriptingObjectPtr argument)
{
    return Scripting::SendMessageToScripts(*object, method, argument);
}

const NativeMessageScriptLayer kEngineLayer = {&EngineFindObject, &ConvertMessageValue, &EngineSendMessage};
const NativeMessageScriptLayer* g_Layer = &kEngineLayer;

// Decrements the nesting counter on every exit of a conversion.
struct ConversionDepthScope
{
    ConversionDepthScope() { ++g_ConversionDepth; }
    ~ConversionDepthScope() { --g_ConversionDepth; }
};

const char* TextOrEmpty(const MessageString& text)
{
    return text.characters != nullptr ? text.characters : "";
}
} // namespace NativeMessagesDetail

MessageValue::MessageValue(const MessageValue& other)
{
    *this = other;
}

MessageValue& MessageValue::operator=(const MessageValue& other)
{
    if (this == &other)
        return *this;
    // Built aside first: the source may be one of this value's own elements.
    MessageString text = NativeMessagesDetail::CopyText(other.string.characters, other.string.length);
    MessageValue* elements = NativeMessagesDetail::AllocateElements(other.arrayCount);
    for (int32_t i = 0; i < other.arrayCount; ++i)
        elements[i] = other.arrayElements[i];
    // The count and the plain fields are read from the source before anything is freed, since the
    // source may lie inside the array released below.
    const int32_t count = other.arrayElements != nullptr ? other.arrayCount : 0;
    type = other.type;
    intValue = other.intValue;
    floatValue = other.floatValue;
    NativeMessagesDetail::FreeText(string);
    NativeMessagesDetail::FreeElements(arrayElements, arrayCount);
    string = text;
    arrayElements = elements;
    arrayCount = count;
    return *this;
}

// Takes over the pointers and leaves the source with none, so its destructor frees nothing. There
// is no move assignment: assigning from a temporary still makes a deep copy.
MessageValue::MessageValue(MessageValue&& other) noexcept
    : type(other.type), intValue(other.intValue), floatValue(other.floatValue), string(other.string), arrayCount(other.arrayCount),
      arrayElements(other.arrayElements)
{
    other.string = MessageString();
    other.arrayElements = nullptr;
    other.arrayCount = 0;
}

MessageValue::~MessageValue()
{
    NativeMessagesDetail::FreeText(string);
    NativeMessagesDetail::FreeElements(arrayElements, arrayCount);
}

void MessageValue::SetString(const char* text, size_t length)
{
    // The old text goes before the new one is copied, so `text` must not point into this value's
    // own string. The type tag is left alone; callers set it themselves.
    NativeMessagesDetail::FreeText(string);
    string = NativeMessagesDetail::CopyText(text, length);
}

void MessageValue::ResizeArray(int32_t count)
{
    NativeMessagesDetail::FreeElements(arrayElements, arrayCount);
    arrayElements = NativeMessagesDetail::AllocateElements(count);
    // A count of 0 or less allocates nothing and is stored as 0, so the count never claims
    // elements that do not exist.
    arrayCount = arrayElements != nullptr ? count : 0;
}

NativeMessage::NativeMessage(const NativeMessage& other)
{
    *this = other;
}

NativeMessage& NativeMessage::operator=(const NativeMessage& other)
{
    // Without this check, self-assignment would free the names and then copy from them.
    if (this == &other)
        return *this;
    NativeMessagesDetail::FreeText(objectName);
    NativeMessagesDetail::FreeText(methodName);
    objectName = NativeMessagesDetail::CopyText(other.objectName.characters, other.objectName.length);
    methodName = NativeMessagesDetail::CopyText(other.methodName.characters, other.methodName.length);
    value = other.value;
    return *this;
}

NativeMessage::NativeMessage(NativeMessage&& other) noexcept
    : objectName(other.objectName), methodName(other.methodName), value(std::move(other.value))
{
    // The value's own move constructor has already emptied its source; only the two names are left
    // to detach.
    other.objectName = MessageString();
    other.methodName = MessageString();
}

NativeMessage::~NativeMessage()
{
    NativeMessagesDetail::FreeText(objectName);
    NativeMessagesDetail::FreeText(methodName);
}

// The language serialises the initialisation of a function-local static, so two threads making the
// first call at once get the same queue.
NativeMessageQueue& GetNativeMessageQueue()
{
    // Created by the first post or delivery, from whichever thread; never destroyed, because
    // plug-in threads may still post while the process ends.
    static NativeMessageQueue* queue = new NativeMessageQueue();
    return *queue;
}

void SendMessageFromNative(const char* objectName, const char* methodName, const char* message)
{
    // The message is built in full before the lock is taken, so the mutex is held for the append
    // alone and not for the text copies.
    NativeMessage post;
    post.objectName = NativeMessagesDetail::CopyText(objectName, objectName != nullptr ? std::strlen(objectName) : 0);
    post.methodName = NativeMessagesDetail::CopyText(methodName, methodName != nullptr ? std::strlen(methodName) : 0);
    post.value.type = kMessageValueString;
    // Conversion of a string value reads neither number.
    post.value.intValue = -1;
    post.value.floatValue = -1.0f;
    post.value.SetString(message, message != nullptr ? std::strlen(message) : 0);

    NativeMessageQueue& queue = GetNativeMessageQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.push_back(std::move(post));
}

void DeliverNativeMessages(NativeMessageQueue& queue)
{
    // Read once: a layer installed by a script during delivery takes effect from the next pass.
    const NativeMessageScriptLayer& layer = *NativeMessagesDetail::g_Layer;
    // The messages are taken out under the lock and delivered outside it, so that posters never
    // wait for a script and a script may wait for a poster. Posts made meanwhile are picked up by
    // the next round, within this same pass.
    dynamic_array<NativeMessage> batch(kMemNativeArray);
    for (;;)
    {
        {
            Mutex::AutoLock lock(queue.mutex);
            if (queue.messages.empty())
                break;
            // The batch is empty here, so the swap leaves the queue empty and keeps the posting
            // order.
            batch.swap(queue.messages);
        }
        for (size_t i = 0; i < batch.size(); ++i)
        {
            const NativeMessage& message = batch[i];
            const char* objectName = NativeMessagesDetail::TextOrEmpty(message.objectName);
            const char* methodName = NativeMessagesDetail::TextOrEmpty(message.methodName);
            // Looked up for each message, because the script run by an earlier one may have
            // created or destroyed the object. A message without a target is logged and dropped,
            // and the rest go on.
            GameObject* object = layer.findObject(objectName);
            if (object == nullptr)
            {
                PrintfConsole("SendMessage: object %s not found!\n", objectName);
                continue;
            }
            ScriptingObjectPtr argument = layer.convertValue(message.value);
            if (!layer.sendMessage(object, methodName, argument))
                PrintfConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
        }
        // The batch must be empty before the next swap, or delivered messages would return to the
        // queue and be delivered again.
        while (!batch.empty())
            batch.pop_back();
    }
}

ScriptingObjectPtr ConvertMessageValue(const MessageValue& value)
{
    // Counts this level before the check, so the refused level is also taken off again on return.
    NativeMessagesDetail::ConversionDepthScope depth;
    if (NativeMessagesDetail::g_ConversionDepth > NativeMessagesDetail::kMaxConversionDepth)
        return nullptr;
    const CommonScriptingClasses& classes = GetCommonScriptingClasses();
    switch (value.type)
    {
        case kMessageValueInt:
        {
            // Allocates an empty box, then writes the number into its storage; if the allocation
            // fails, the null is passed on.
            ScriptingObjectPtr boxed = Scripting::NewObjectOrNull(classes.int32);
            if (boxed != nullptr)
                *static_cast<int32_t*>(Scripting::UnboxValue(boxed)) = value.intValue;
            return boxed;
        }
        case kMessageValueFloat:
        {
            ScriptingObjectPtr boxed = Scripting::NewObjectOrNull(classes.single);
            if (boxed != nullptr)
                *static_cast<float*>(Scripting::UnboxValue(boxed)) = value.floatValue;
            return boxed;
        }
        case kMessageValueString:
            // An empty text is an empty string, not null.
            return Scripting::NewStringWithLength(NativeMessagesDetail::TextOrEmpty(value.string), value.string.length);
        case kMessageValueArray:
        {
            ScriptingArrayPtr array = Scripting::NewArray(classes.systemObject, sizeof(ScriptingObjectPtr), static_cast<size_t>(value.arrayCount));
            if (array == nullptr)
                return nullptr;
            // Recurses one level deeper per nested array. Elements beyond the limit become null
            // entries, while the array holding them keeps its full length.
            for (int32_t i = 0; i < value.arrayCount; ++i)
                Scripting::SetArrayElement(array, static_cast<size_t>(i), ConvertMessageValue(value.arrayElements[i]));
            return array;
        }
        // Covers the null type as well as any tag outside the enum.
        default:
            return nullptr;
    }
}

const NativeMessageScriptLayer* SetNativeMessageScriptLayer(const NativeMessageScriptLayer* layer)
{
    // Handing back the previous layer lets a caller reinstall it when done.
    const NativeMessageScriptLayer* previous = NativeMessagesDetail::g_Layer;
    NativeMessagesDetail::g_Layer = layer != nullptr ? layer : &NativeMessagesDetail::kEngineLayer;
    return previous;
}
