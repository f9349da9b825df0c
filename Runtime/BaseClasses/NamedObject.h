// NamedObject: the abstract base of every asset class that carries a serialized name. The name
// is an interned string, so assets that share a name share its storage. Main thread.
#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/InternedString.h"

class NamedObject : public EditorExtension
{
public:
    typedef EditorExtension Super;

    explicit NamedObject(MemLabelId label);
    ~NamedObject() override;

    const TypeRecord* GetType() const override;
    // Never null: "" for an empty name.
    const char* GetName() const override;
    // The same text again changes nothing; a new text is interned under the object's label.
    void SetName(const char* name) override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(NamedObject)

private:
    InternedString m_Name;
};
