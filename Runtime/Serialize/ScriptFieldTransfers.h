// The hand-over from script components to the script-field serializer: one entry point per
// transfer kind that carries the serialized fields of a script instance, the slot in each script
// cache that holds the class's prebuilt command lists, and the script-asset query the serializer
// asks the bridge. The serializer fills the table once at start-up (main thread); the entry points
// run on the thread of the transfer. While an entry is empty nothing is transferred for it, so a
// script component carries only its own fields.
#pragma once

#include <atomic>

#include "Runtime/Mono/ScriptingTypes.h"

class BinaryWriteTransfer;
template <bool kSwapBytes>
class StreamedBinaryReadTransfer;
typedef StreamedBinaryReadTransfer<false> BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeBuildTransfer;
class TypeTreeCheckedReadTransfer;
class MonoScriptCache;
class Object;

// The serializer's per-class command lists; opaque here.
struct ScriptFieldCommandSet;
// Null until the serializer installs a class's set (by compare-and-swap, from any thread).
using ScriptFieldCommandSetSlot = std::atomic<ScriptFieldCommandSet*>;

// (transfer, script instance, script class, the class's script cache); the cache may be null.
template <class TransferFunction>
using ScriptFieldTransferFunction = void (*)(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
    MonoScriptCache* cache);

struct ScriptFieldTransferTable
{
    ScriptFieldTransferFunction<BinaryWriteTransfer> write = nullptr;             // command key 3
    ScriptFieldTransferFunction<BinaryReadTransfer> read = nullptr;               // command key 1
    ScriptFieldTransferFunction<ReferenceRemapTransfer> remap = nullptr;          // command key 263
    ScriptFieldTransferFunction<TypeTreeBuildTransfer> typeTree = nullptr;        // command key 6
    ScriptFieldTransferFunction<TypeTreeCheckedReadTransfer> checkedRead = nullptr; // command key 5
    // Frees a class's command set when its script cache goes.
    void (*freeCommandSet)(ScriptFieldCommandSet* set) = nullptr;
};

// The process-wide table (all empty until the serializer fills it).
ScriptFieldTransferTable& GetScriptFieldTransferTable();

// The entry point of each transfer kind: the table's function, or nothing while it is empty.
template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);

// Through the table; null does nothing, and so does a set while no free function is installed.
void FreeScriptFieldCommandSet(ScriptFieldCommandSet* set);

// The first live script asset of the class in the script manager's list, or null (the bridge
// answers this; the serializer names the script in its warnings). Main thread.
Object* FindScriptAssetForClass(ScriptingClassPtr klass);
