// PreloadData: the stored list of the assets a scene's shared-assets file (or an archive) must
// load first, and the names of the archives they depend on. Read on the loading thread, used on
// either thread once loaded.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"

class PreloadData : public NamedObject
{
public:
    typedef NamedObject Super;

    explicit PreloadData(MemLabelId label);
    ~PreloadData() override;

    const TypeRecord* GetType() const override;
    bool IsSpecialAssetClass() const override { return true; }
    void AfterLoad(int mode) override {}

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(PreloadData)

    std::vector<PPtr<Object>> m_Assets;
    std::vector<core::string> m_Dependencies;
};
