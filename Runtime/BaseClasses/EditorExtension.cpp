/*
 * Attaches EditorExtension's size and a producer that returns null to its type record during
 * static initialisation, so the class is known to the type system but never instantiated by it.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
// Abstract: instances are never created.
Object* ProduceEditorExtension(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

const bool kEditorExtensionAttached = AttachClassImplementation(
    ClassType::EditorExtension, ClassImplementation{&ProduceEditorExtension, static_cast<int32_t>(sizeof(EditorExtension)), nullptr, nullptr, nullptr});
} // namespace

EditorExtension::~EditorExtension()
{
}

const TypeRecord* EditorExtension::GetType() const
{
    return &ClassType::EditorExtension;
}
