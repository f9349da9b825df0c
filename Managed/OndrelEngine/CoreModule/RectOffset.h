// OndrelEngine.RectOffset: four integer edges (left, right, top, bottom) kept in a 16-byte engine
// record. An offset made by its constructor owns a zeroed record and frees it when finalised; one
// that belongs to a style (made with the style and the style's record) never frees it. Main
// thread, except the finaliser.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class RectOffset : public mr::Object
{
    MR_CLASS(RectOffset, mr::Object)
public:
    mr::IntPtr m_Ptr;                    // the engine record; zero when none
    mr::Ref<mr::Object> m_SourceStyle;   // the style owning the record, or null

    // A zeroed record owned by this object.
    void ctor();
    // The record of a style, which keeps owning it.
    void ctor(mr::Ref<mr::Object> sourceStyle, mr::IntPtr source);
    void Finalize() override;

    void Init();
    // Frees an owned record and clears the pointer; nothing without one.
    void Cleanup();

    // Each raises NullReferenceException "GetRef" without a record.
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();

    // The rectangle shrunk by the edges (a width or height may become negative).
    Rect Remove(Rect rect);
    static void INTERNAL_CALL_Remove(mr::Ref<RectOffset> self, Rect& rect, Rect& result);
    mr::String ToString() override;
};
} // namespace OndrelEngine
