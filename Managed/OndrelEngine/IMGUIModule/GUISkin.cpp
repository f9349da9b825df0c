// GUISkin's construction and style lookups, and its description.
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace OndrelEngine
{
// Nothing is read from the engine here. The settings object exists from the start, so get_settings
// has one to return on a fresh skin. The custom array starts with one null slot, which the table
// build skips.
void GUISkin::ctor()
{
    m_Settings = mr::New<GUISettings>();
    m_Styles = nullptr;
    Base::ctor();
    m_CustomStyles = mr::Array<mr::Ref<GUIStyle>>::New(1);
}

// Collects the built-in slots first and the custom styles after them, so a built-in style beats a
// custom one of the same name. Only the style setters and set_customStyles clear the finished
// table.
void GUISkin::BuildStyleTable()
{
    mr::Ref<StyleTable> table = mr::New<StyleTable>();
    auto add = [&table](const mr::Ref<GUIStyle>& style) {
        // Empty slots are normal in a skin. A style with no engine record is skipped too, because
        // get_name asks the engine for the name.
        if (!style || !style->HasOwnedNative())
            return;
        // The first style of a name wins, as the skin lists them.
        const mr::String key = style->get_name().ToLower();
        if (!table->ContainsKey(key))
            table->Add(key, style);
    };
    for (const mr::Ref<GUIStyle>* slot : {&m_label, &m_button, &m_window, &m_horizontalSlider, &m_horizontalSliderThumb, &m_textField, &m_textArea})
        add(*slot);
    if (m_CustomStyles)
        for (int32_t i = 0; i < m_CustomStyles.get_Length(); ++i)
            add(m_CustomStyles[i]);
    m_Styles = table;
}

// Unlike set_current, which only stores the skin, this also switches the default font and
// notifies. The callback comes last so that a handler already sees the new skin and font.
void GUISkin::MakeCurrent(mr::Ref<GUISkin> skin)
{
    Statics& s = S();
    s.current = skin;
    GUIStyle::SetDefaultFont(skin ? skin->m_Font : mr::Ref<Font>());
    if (mr::Ref<System::Action<>> changed = s.m_SkinChanged)
        changed->Invoke();
}

mr::Ref<GUIStyle> GUISkin::FindStyle(mr::String styleName)
{
    // A null name has no lower-case key, so it answers null before any table is built.
    if (!styleName)
        return nullptr;
    if (!m_Styles)
        BuildStyleTable();
    mr::Ref<GUIStyle> style;
    // Keys were lowered when added, so the name must be lowered here as well: "Button" and
    // "BUTTON" both look up "button".
    return m_Styles->TryGetValue(styleName.ToLower(), style) ? style : nullptr;
}

mr::Ref<GUIStyle> GUISkin::GetStyle(mr::String styleName)
{
    if (mr::Ref<GUIStyle> style = FindStyle(styleName))
        return style;
    // A null name also ends up here and is shown as an empty pair of quotes.
    Debug::LogWarning(mr::String::Concat(mr::String::FromUtf8("Unable to find style '"), styleName ? styleName : mr::String::Empty(),
        mr::String::FromUtf8("' in skin '"), mr::String::Concat(get_name(), mr::String::FromUtf8("'"))));
    return GUIStyle::get_emptyStyle();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUISkin, c)
{
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUISkin").Sealed();
    MR_FIELD(c, m_Font, mr::Private);
    MR_FIELD(c, m_label, mr::Private);
    MR_FIELD(c, m_button, mr::Private);
    MR_FIELD(c, m_window, mr::Private);
    MR_FIELD(c, m_horizontalSlider, mr::Private);
    MR_FIELD(c, m_horizontalSliderThumb, mr::Private);
    MR_FIELD(c, m_textField, mr::Private);
    MR_FIELD(c, m_textArea, mr::Private);
    MR_FIELD(c, m_CustomStyles, mr::Private);
    MR_FIELD(c, m_Settings, mr::Private);
    // Derived from the style fields, so it is left out of the saved data and built again on
    // demand.
    MR_FIELD(c, m_Styles, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, current, mr::Private);
    MR_STATIC_FIELD(c, m_SkinChanged, mr::Internal);
    MR_STATIC_METHOD(c, MakeCurrent, mr::Internal);
    MR_CTOR(c, ctor);
    c.Property("current", MR_STATIC_METHOD(c, get_current, mr::Public).Info(), MR_STATIC_METHOD(c, set_current, mr::Public).Info());
    MR_PROPERTY(c, font);
    MR_PROPERTY(c, label);
    MR_PROPERTY(c, button);
    MR_PROPERTY(c, window);
    MR_PROPERTY(c, horizontalSlider);
    MR_PROPERTY(c, horizontalSliderThumb);
    MR_PROPERTY(c, customStyles);
    MR_PROPERTY_GET(c, settings);
    MR_METHOD(c, FindStyle, mr::Public);
    MR_METHOD(c, GetStyle, mr::Public);
}
