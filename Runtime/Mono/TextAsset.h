// TextAsset: an asset holding a block of text or bytes from the data files (zero bytes allowed);
// script assets derive from it and keep their source in the same field. Main thread.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/TransferFlags.h"

// The meta flags of the stored text: an internal field kept as a character array.
inline constexpr TransferMetaFlags kTextAssetScriptMetaFlags = 0x4000001;

class TextAsset : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit TextAsset(MemLabelId label);
    ~TextAsset() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override {}

    const core::string& GetScriptText() const { return m_Script; }
    // A copy of the bytes (the length counts, not a terminator).
    void SetScriptText(const core::string& text);

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(TextAsset)

protected:
    core::string m_Script;
};
