// EditorExtension: the abstract class between Object and GameObject, Component and NamedObject.
// It adds no field and no virtual operation. Main thread, like every Object.
#pragma once

#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
public:
    explicit EditorExtension(MemLabelId label) : Object(label) {}
    ~EditorExtension() override;
    const TypeRecord* GetType() const override;
};
