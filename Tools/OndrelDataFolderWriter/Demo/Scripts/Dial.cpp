/*
 * Tries out a slider from script and logs the outcome in one line. On the chosen update, Update
 * attaches Heard as a listener, sets the value twice, then reads back the slider, its fill bar and
 * its handle. Heard leaves the last value and the number of calls in the fields that the report
 * prints.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Dial.h"

#include <cstdio>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"

namespace Brelloq::Demo
{
void Dial::Heard(float value)
{
    m_Heard = value;
    ++m_Events;
}

void Dial::Update()
{
    if (++m_Updates != reportAfter)
        return;
    mr::Ref<OndrelEngine::UI::SliderControl> slider = GetComponent<OndrelEngine::UI::SliderControl>();
    if (!OndrelEngine::Object::op_Implicit(slider))
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Dial: no slider on the object"));
        return;
    }
    // The listener has to be attached before the value is set, or the change would go unheard and
    // the report would show no event.
    slider->get_valueChanged()->AddListener(mr::New<System::Action<float>>(mr::Bind<&Dial::Heard>(mr::Ref<Dial>(this))));
    slider->set_Value(setTo);
    slider->set_Value(setTo); // the same again: heard once
    mr::Ref<OndrelEngine::RectTransform> fill = slider->get_fillBar();
    mr::Ref<OndrelEngine::RectTransform> handle = slider->get_handle();
    // Both parts are needed for the anchors read below, so the report is dropped if either is
    // missing.
    if (!OndrelEngine::Object::op_Implicit(fill) || !OndrelEngine::Object::op_Implicit(handle))
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Dial: the slider has no fill bar or handle"));
        return;
    }
    char text[256];
    // A long object name is cut off at the buffer's end, not written past it. The temporary UTF-8
    // text lives until the call returns, so its pointer is valid here.
    std::snprintf(text, sizeof(text), "Dial: slider %s at %g (heard %g, %d event), fill %g to %g, handle at %g", get_name().ToUtf8().c_str(),
        double(slider->get_Value()), double(m_Heard), m_Events, double(fill->get_anchorMin().x), double(fill->get_anchorMax().x),
        double(handle->get_anchorMin().x));
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Dial, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Dial");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, setTo, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Heard, mr::Private);
    MR_FIELD(c, m_Events, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
    // Heard is described like the messages, though it is called through the bound listener.
    MR_METHOD(c, Heard, mr::Private);
}
