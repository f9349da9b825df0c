// OndrelEngine.GUISkin: a set of named styles with a font and the text settings; the skin that
// is current (the running GUI pass's) gives controls their styles and the text cursor its
// settings. Styles are found by name, ignoring case, among the skin's own and custom styles.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIStyle.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace OndrelEngine
{
class GUISkin : public ScriptableObject
{
    MR_CLASS(GUISkin, ScriptableObject)
public:
    using StyleTable = System::Collections::Generic::Dictionary<mr::String, mr::Ref<GUIStyle>>;

    mr::Ref<Font> m_Font;
    mr::Ref<GUIStyle> m_label, m_button, m_window, m_horizontalSlider, m_horizontalSliderThumb, m_textField, m_textArea;
    mr::Array<mr::Ref<GUIStyle>> m_CustomStyles;
    mr::Ref<GUISettings> m_Settings;
    mr::Ref<StyleTable> m_Styles; // built on the first lookup by name

private:
    struct Statics
    {
        mr::Ref<GUISkin> current;
        mr::Ref<System::Action<>> m_SkinChanged; // run when a skin becomes current
    };
    MR_STATICS(Statics)

public:
    void ctor();

    static mr::Ref<GUISkin> get_current() { return S().current; }
    static void set_current(mr::Ref<GUISkin> value) { S().current = value; }
    static mr::Ref<System::Action<>> get_skinChanged() { return S().m_SkinChanged; }
    static void set_skinChanged(mr::Ref<System::Action<>> value) { S().m_SkinChanged = value; }
    // The skin (null allowed) becomes current and the styles' default font source (its font, or
    // none), then the skin-changed callback runs.
    static void MakeCurrent(mr::Ref<GUISkin> skin);

    mr::Ref<Font> get_font() { return m_Font; }
    void set_font(mr::Ref<Font> value) { m_Font = value; }
    mr::Ref<GUIStyle> get_label() { return m_label; }
    void set_label(mr::Ref<GUIStyle> value) { SetStyle(m_label, value); }
    mr::Ref<GUIStyle> get_button() { return m_button; }
    void set_button(mr::Ref<GUIStyle> value) { SetStyle(m_button, value); }
    mr::Ref<GUIStyle> get_window() { return m_window; }
    void set_window(mr::Ref<GUIStyle> value) { SetStyle(m_window, value); }
    mr::Ref<GUIStyle> get_horizontalSlider() { return m_horizontalSlider; }
    void set_horizontalSlider(mr::Ref<GUIStyle> value) { SetStyle(m_horizontalSlider, value); }
    mr::Ref<GUIStyle> get_horizontalSliderThumb() { return m_horizontalSliderThumb; }
    void set_horizontalSliderThumb(mr::Ref<GUIStyle> value) { SetStyle(m_horizontalSliderThumb, value); }
    mr::Array<mr::Ref<GUIStyle>> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(mr::Array<mr::Ref<GUIStyle>> value)
    {
        m_CustomStyles = value;
        m_Styles = nullptr;
    }
    mr::Ref<GUISettings> get_settings() { return m_Settings; }

    // The style of that name, or null.
    mr::Ref<GUIStyle> FindStyle(mr::String styleName);
    // The style of that name; a missing one is warned about and the shared empty style answers.
    mr::Ref<GUIStyle> GetStyle(mr::String styleName);

private:
    void SetStyle(mr::Ref<GUIStyle>& slot, mr::Ref<GUIStyle> value)
    {
        slot = value;
        m_Styles = nullptr;
    }
    void BuildStyleTable();
};
} // namespace OndrelEngine
