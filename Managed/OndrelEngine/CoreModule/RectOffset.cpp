// OndrelEngine.RectOffset's members, bindings and description.
#include "Managed/OndrelEngine/CoreModule/RectOffset.h"

#include "Managed/OndrelEngine/CoreModule/OndrelString.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using RectOffsetRef = mr::Ref<RectOffset>;

namespace RectOffsetText
{
// The placeholders are positional, so ToString must fill its array in the order left, right, top,
// bottom.
constexpr const char* kFormat = "RectOffset (l:{0} r:{1} t:{2} b:{3})";
}

// This form leaves m_SourceStyle unset, which marks the object as owner of what Init makes, to be
// released by Finalize.
void RectOffset::ctor()
{
    Base::ctor();
    Init();
}

// This form wraps an existing pointer and does not call Init. Passing a null sourceStyle would
// make the object count as an owner, and Finalize would then call Cleanup on the given pointer.
void RectOffset::ctor(mr::Ref<mr::Object> sourceStyle, mr::IntPtr source)
{
    Base::ctor();
    // The reference does two jobs: it keeps the source object reachable while this wrapper lives,
    // and it tells Finalize that the pointer is borrowed.
    m_SourceStyle = sourceStyle;
    m_Ptr = source;
}

void RectOffset::Finalize()
{
    // The try block and the two Base::Finalize calls do the work of a managed finally: the base
    // finaliser runs once whether Cleanup returns or throws a managed exception.
    try
    {
        // Only an object without a source style releases its native side; for a borrowed pointer
        // that is left to the source.
        if (!m_SourceStyle)
            Cleanup();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        // Rethrowing after the base call keeps the original exception visible to whoever ran the
        // finaliser.
        throw;
    }
    Base::Finalize();
}

void RectOffset::Init()
{
    // The call receives the managed object itself and returns nothing, so any native state it sets
    // up has to be recorded on that object.
    MR_ICALL("OndrelEngine.RectOffset::Init()", void (*)(RectOffsetRef))(RectOffsetRef(this));
}

void RectOffset::Cleanup()
{
    MR_ICALL("OndrelEngine.RectOffset::Cleanup()", void (*)(RectOffsetRef))(RectOffsetRef(this));
}

// Writes the getter and setter of one edge. ## joins the name into the method and # puts it into
// the lookup string, so "left" gives get_left and "OndrelEngine.RectOffset::get_left()". The
// argument must therefore be spelled exactly as the engine's property.
#define ONDREL_RECT_OFFSET_EDGE(edge)                                                                                                \
    int32_t RectOffset::get_##edge()                                                                                                 \
    {                                                                                                                                \
        return MR_ICALL("OndrelEngine.RectOffset::get_" #edge "()", int32_t (*)(RectOffsetRef))(RectOffsetRef(this));              \
    }                                                                                                                                \
    void RectOffset::set_##edge(int32_t value)                                                                                       \
    {                                                                                                                                \
        MR_ICALL("OndrelEngine.RectOffset::set_" #edge "(System.Int32)", void (*)(RectOffsetRef, int32_t))(RectOffsetRef(this), value); \
    }
ONDREL_RECT_OFFSET_EDGE(left)
ONDREL_RECT_OFFSET_EDGE(right)
ONDREL_RECT_OFFSET_EDGE(top)
ONDREL_RECT_OFFSET_EDGE(bottom)
#undef ONDREL_RECT_OFFSET_EDGE

int32_t RectOffset::get_horizontal()
{
    // The sum is asked of the engine rather than added up from get_left and get_right, so it costs
    // one call instead of two.
    return MR_ICALL("OndrelEngine.RectOffset::get_horizontal()", int32_t (*)(RectOffsetRef))(RectOffsetRef(this));
}

int32_t RectOffset::get_vertical()
{
    return MR_ICALL("OndrelEngine.RectOffset::get_vertical()", int32_t (*)(RectOffsetRef))(RectOffsetRef(this));
}

Rect RectOffset::Remove(Rect rect)
{
    // The answer comes back through a reference, so a local is needed to receive it. `rect` is
    // this method's own copy, and the caller's rectangle stays as it was whatever the engine does
    // with the reference.
    Rect result;
    INTERNAL_CALL_Remove(RectOffsetRef(this), rect, result);
    return result;
}

void RectOffset::INTERNAL_CALL_Remove(RectOffsetRef self, Rect& rect, Rect& result)
{
    MR_ICALL("OndrelEngine.RectOffset::INTERNAL_CALL_Remove(OndrelEngine.RectOffset,OndrelEngine.Rect&,OndrelEngine.Rect&)",
        void (*)(RectOffsetRef, Rect&, Rect&))(self, rect, result);
}

mr::String RectOffset::ToString()
{
    // Format takes an array of objects, so each integer edge is boxed. Edges 1, 2, 3 and 4 give
    // "RectOffset (l:1 r:2 t:3 b:4)".
    mr::Array<mr::Ref<mr::Object>> args = mr::Array<mr::Ref<mr::Object>>::New(4);
    args[0] = mr::Box(get_left());
    args[1] = mr::Box(get_right());
    args[2] = mr::Box(get_top());
    args[3] = mr::Box(get_bottom());
    return OndrelString::Format(mr::String::FromUtf8(RectOffsetText::kFormat), args);
}
} // namespace OndrelEngine

// OndrelString is described here, next to the ToString that uses its Format.
MR_DESCRIBE(OndrelEngine::OndrelString, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OndrelString");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, Format, mr::Public);
}

MR_DESCRIBE(OndrelEngine::RectOffset, c)
{
    using OndrelEngine::RectOffset;
    // HasFinalizer is what gets Finalize run for collected instances; without it, objects made by
    // the parameterless constructor would not release their native side.
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "RectOffset").HasFinalizer().Serializable();
    MR_FIELD(c, m_Ptr, mr::Internal);
    MR_FIELD(c, m_SourceStyle, mr::Private);
    // Two constructors share the name ctor, so each is registered by its signature.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<mr::Object>, mr::IntPtr));
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
    MR_PROPERTY(c, left);
    MR_PROPERTY(c, right);
    MR_PROPERTY(c, top);
    MR_PROPERTY(c, bottom);
    MR_PROPERTY_GET(c, horizontal);
    MR_PROPERTY_GET(c, vertical);
    MR_METHOD(c, Remove, mr::Public);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Remove, mr::Private);
    MR_METHOD(c, ToString, mr::Public).Virtual();
}
