// Engine types and managed classes: which managed class wraps each engine type, which engine type
// stands behind a script class, the attribute queries of the core module, and small class tests.
// The tables belong to the script manager (rebuilt by its after-load step). Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct TypeRecord;

namespace Scripting
{
// The table entry: the class wrapping objects of the type (no walk); null without a script manager.
ScriptingClassPtr GetManagedClassForType(const TypeRecord* type);
// The engine type whose objects carry scripts (or wrappers) of the class: walked up from the class
// while it derives from OndrelEngine.Object; "ScriptableObject" reads as "MonoBehaviour".
const TypeRecord* FindNativeTypeForClass(ScriptingClassPtr klass);

// True only for the core library's List`1 and Dictionary`2 classes.
bool IsGenericList(ScriptingClassPtr klass);
bool IsGenericDictionary(ScriptingClassPtr klass);
// A generic list's items array: its field directly after the object header; null otherwise.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);

// "Unsupported enum type '%s' used for field '%s' in class '%s'".
core::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field);
} // namespace Scripting

// The attribute queries of the core module's AttributeHelperEngine, each a default call with the
// class's type object. Made at engine start and destroyed at shutdown; it holds no data.
class ManagedAttributeManager
{
public:
    static ManagedAttributeManager* Create();
    static void Destroy(ManagedAttributeManager* manager);

    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // A managed array of type objects, or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
    // 0 when the class has none or the query throws.
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass);
};

// The instance made at engine start, or null.
ManagedAttributeManager* GetManagedAttributeManager();
