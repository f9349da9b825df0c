// OndrelEngine.Event's and OndrelEngine.GUIUtility's members over their natives, and descriptions.
#include "Managed/OndrelEngine/IMGUIModule/Event.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using EventRef = mr::Ref<Event>;

void Event::ctor(int32_t displayIndex)
{
    Base::ctor();
    Init(displayIndex);
}

void Event::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (const mr::MirrakExceptionWrapper&)
    {
        Base::Finalize();
        throw;
    }
    Base::Finalize();
}

void Event::Init(int32_t displayIndex)
{
    MR_ICALL("OndrelEngine.Event::Init(System.Int32)", void (*)(EventRef, int32_t))(EventRef(this), displayIndex);
}

void Event::Cleanup()
{
    MR_ICALL("OndrelEngine.Event::Cleanup()", void (*)(EventRef))(EventRef(this));
}

int32_t Event::get_rawType()
{
    return MR_ICALL("OndrelEngine.Event::get_rawType()", int32_t (*)(EventRef))(EventRef(this));
}

int32_t Event::get_type()
{
    return MR_ICALL("OndrelEngine.Event::get_type()", int32_t (*)(EventRef))(EventRef(this));
}

int32_t Event::get_modifiers()
{
    return MR_ICALL("OndrelEngine.Event::get_modifiers()", int32_t (*)(EventRef))(EventRef(this));
}

int32_t Event::get_keyCode()
{
    return MR_ICALL("OndrelEngine.Event::get_keyCode()", int32_t (*)(EventRef))(EventRef(this));
}

char16_t Event::get_character()
{
    return static_cast<char16_t>(MR_ICALL("OndrelEngine.Event::get_character()", uint16_t (*)(EventRef))(EventRef(this)));
}

mr::String Event::get_commandName()
{
    return MR_ICALL("OndrelEngine.Event::get_commandName()", mr::String (*)(EventRef))(EventRef(this));
}

bool Event::PopEvent(mr::Ref<Event> outEvent)
{
    return MR_ICALL("OndrelEngine.Event::PopEvent(OndrelEngine.Event)", bool (*)(EventRef))(outEvent);
}

mr::String GUIUtility::get_systemCopyBuffer()
{
    return MR_ICALL("OndrelEngine.GUIUtility::get_systemCopyBuffer()", mr::String (*)())();
}

void GUIUtility::set_systemCopyBuffer(mr::String value)
{
    MR_ICALL("OndrelEngine.GUIUtility::set_systemCopyBuffer(System.String)", void (*)(mr::String))(value);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::Event, c)
{
    c.Name(OndrelEngine::kIMGUIClassesAssembly, "OndrelEngine", "Event").Sealed().HasFinalizer();
    MR_FIELD(c, m_Ptr, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_PROPERTY_GET(c, rawType);
    MR_PROPERTY_GET(c, type);
    MR_PROPERTY_GET(c, modifiers);
    MR_PROPERTY_GET(c, keyCode);
    MR_PROPERTY_GET(c, character);
    MR_PROPERTY_GET(c, commandName);
    MR_STATIC_METHOD(c, PopEvent, mr::Public);
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
}

MR_DESCRIBE(OndrelEngine::GUIUtility, c)
{
    c.Name(OndrelEngine::kIMGUIClassesAssembly, "OndrelEngine", "GUIUtility").Sealed();
    c.Property("systemCopyBuffer", MR_STATIC_METHOD(c, get_systemCopyBuffer, mr::Public).Info(),
        MR_STATIC_METHOD(c, set_systemCopyBuffer, mr::Public).Info());
}
