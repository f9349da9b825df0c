// GUIContent's shared temporary contents and its description.
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"

namespace OndrelEngine
{
// Lends out shared content objects so that a control given only a text or an image needs no
// content of its own. TempText and TempImage each overwrite and return one long-lived object, so
// after TempText("A") and then TempText("B") both callers hold the same object, reading "B".
// ClearTempContents empties these objects between passes, and the describe block registers the
// class with the runtime.
void GUIContent::cctor()
{
    Statics& s = StaticsStorage();
    s.s_TempText = mr::New<GUIContent>();
    s.s_TempImage = mr::New<GUIContent>();
    s.s_TempTextImage = mr::New<GUIContent>();
    s.s_NoContent = mr::New<GUIContent>(mr::String::Empty());
}

mr::Ref<GUIContent> GUIContent::TempText(mr::String text)
{
    mr::Ref<GUIContent> content = S().s_TempText;
    content->m_Caption = text;
    content->m_HintText = mr::String::Empty();
    return content;
}

mr::Ref<GUIContent> GUIContent::TempImage(mr::Ref<Texture> image)
{
    mr::Ref<GUIContent> content = S().s_TempImage;
    // The caption is left alone here, so this object must stay without a text of its own: a
    // caption set on it would show beside each later image.
    content->m_Image = image;
    content->m_HintText = mr::String::Empty();
    return content;
}

void GUIContent::ClearTempContents()
{
    Statics& s = S();
    // Dropping the references keeps the long-lived shared objects from holding a script's strings
    // and textures alive after the pass. The objects themselves stay, ready for the next TempText
    // or TempImage.
    s.s_TempText->m_Caption = nullptr;
    s.s_TempText->m_HintText = mr::String::Empty();
    s.s_TempImage->m_Image = nullptr;
    s.s_TempImage->m_HintText = mr::String::Empty();
    s.s_TempTextImage->m_Caption = nullptr;
    s.s_TempTextImage->m_Image = nullptr;
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::GUIContent, c)
{
    using OndrelEngine::GUIContent;
    using OndrelEngine::Texture;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "GUIContent").Serializable();
    MR_FIELD(c, m_Caption, mr::Private);
    MR_FIELD(c, m_Image, mr::Private);
    MR_FIELD(c, m_HintText, mr::Private);
    MR_STATIC_FIELD(c, s_TempText, mr::Private);
    MR_STATIC_FIELD(c, s_TempImage, mr::Private);
    MR_STATIC_FIELD(c, s_TempTextImage, mr::Private);
    MR_STATIC_FIELD(c, s_NoContent, mr::Internal);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<Texture>, mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<GUIContent>));
    MR_PROPERTY(c, text);
    MR_PROPERTY(c, image);
    MR_PROPERTY(c, tooltip);
    MR_STATIC_METHOD(c, TempText, mr::Internal);
    MR_STATIC_METHOD(c, TempImage, mr::Internal);
    MR_STATIC_METHOD(c, ClearTempContents, mr::Internal);
}
