// OndrelEngine.TextAsset: the script face of a text asset; its text ends at the first zero byte.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace OndrelEngine
{
class TextAsset : public Object
{
    MR_CLASS(TextAsset, Object)
public:
    void ctor() { Base::ctor(); }
    // NullReferenceException for a destroyed asset.
    mr::String get_text();
    mr::String ToString() override { return get_text(); }
};
} // namespace OndrelEngine
