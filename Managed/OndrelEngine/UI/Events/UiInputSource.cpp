/*
 * Describes the input source to the managed runtime: its name, its constructor and the virtual
 * reads that input modules call. The operations are inline in the header, so no input is read
 * here.
 */
#include "Managed/OndrelEngine/UI/Events/UiInputSource.h"

MR_DESCRIBE(OndrelEngine::UI::UiInputSource, c)
{
    using OndrelEngine::UI::UiInputSource;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "UiInputSource");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CompositionText, mr::Public).Virtual();
    // ImeMode and CompositionCursor are described as properties, yet each accessor is a virtual
    // method of its own, so a subclass can replace the getter and leave the setter as it is.
    c.Property("ImeMode", MR_METHOD(c, get_ImeMode, mr::Public).Virtual().Info(), MR_METHOD(c, set_ImeMode, mr::Public).Virtual().Info());
    c.Property("CompositionCursor", MR_METHOD(c, get_CompositionCursor, mr::Public).Virtual().Info(),
        MR_METHOD(c, set_CompositionCursor, mr::Public).Virtual().Info());
    MR_METHOD(c, IsMousePresent, mr::Public).Virtual();
    MR_METHOD(c, IsMouseButtonPressedThisFrame, mr::Public).Virtual();
    MR_METHOD(c, IsMouseButtonReleasedThisFrame, mr::Public).Virtual();
    MR_METHOD(c, IsMouseButtonHeld, mr::Public).Virtual();
    MR_METHOD(c, MousePosition, mr::Public).Virtual();
    MR_METHOD(c, MouseScroll, mr::Public).Virtual();
    MR_METHOD(c, IsTouchSupported, mr::Public).Virtual();
    MR_METHOD(c, TouchCount, mr::Public).Virtual();
    MR_METHOD(c, TouchAt, mr::Public).Virtual();
    MR_METHOD(c, RawAxis, mr::Public).Virtual();
    MR_METHOD(c, IsButtonPressedThisFrame, mr::Public).Virtual();
}
