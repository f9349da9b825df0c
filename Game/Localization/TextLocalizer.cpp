/*
 * Replaces key texts in UI labels by their translations and can do so again after a language
 * change. LocalizeEverything finds the LocalizeOnStart components, whose Localize passes its
 * object and two flags to LocalizeAll, which runs LocalizeLabel on the text graphics and then
 * rebuilds the canvases. The translation overwrites the key on screen, so the LocalizedTextKey
 * beside the label is what later passes read.
 */
#include "Game/Localization/TextLocalizer.h"

#include "Game/Localization/LocalizationManager.h"
#include "Game/Localization/LocalizeOnStart.h"
#include "Game/Localization/LocalizedTextKey.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"

namespace Brelloq
{
namespace
{
using OndrelEngine::UI::TextGraphic;

// The key comes from the shown text when that is in marker form, else from the LocalizedTextKey on
// the same object; a label with neither is plain text and stays as it is.
void LocalizeLabel(mr::Ref<TextGraphic> label)
{
    // A label whose text was never set reads as empty.
    mr::String shown = label->get_Text();
    mr::String trimmed = shown ? shown.Trim() : mr::String::Empty();
    std::u16string_view units = trimmed.View();
    mr::String key;
    mr::Ref<OndrelEngine::GameObject> owner = label->get_gameObject();
    if (units.size() >= 2 && units.front() == TextLocalizerText::kKeyPrefix && units.back() == TextLocalizerText::kKeySuffix)
    {
        // "{menu.title}" has its suffix at 11, so Substring(1, 10) gives "menu.title".
        const int32_t suffixAt = trimmed.LastIndexOf(TextLocalizerText::kKeySuffix);
        key = trimmed.Substring(1, suffixAt - 1);
        mr::Ref<LocalizedTextKey> marker = mr::As<LocalizedTextKey>(mr::Ref<mr::Object>(owner->AddComponent(mr::TypeOf<LocalizedTextKey>())));
        marker->key = key;
    }
    else if (mr::Ref<LocalizedTextKey> marker = owner->GetComponent<LocalizedTextKey>(); OndrelEngine::Object::op_Implicit(marker))
    {
        key = marker->key;
    }
    // "{}" also ends here, since its key is empty; the label keeps showing it.
    if (mr::String::IsNullOrEmpty(key))
        return;
    label->set_Text(LocalizationManager::GetText(key, -1));
    if (OndrelEngine::Application::get_isPlaying())
        ObjectUtil::RefreshTextComponent(owner);
    // trimmed still holds the text from before the replacement, so the warning can name it.
    if (mr::String::IsNullOrEmpty(label->get_Text()))
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"No text in the current language for "_ms, trimmed, u"; the label is empty"_ms), label);
}
} // namespace

void TextLocalizer::LocalizeAll(mr::Ref<OndrelEngine::GameObject> root, bool includeChildren, bool includeInactive)
{
    mr::Array<mr::Ref<TextGraphic>> own = root->GetComponents<TextGraphic>();
    for (int32_t i = 0; i < own.get_Length(); ++i)
        LocalizeLabel(own.Data()[i]);
    // By now root's own labels normally show translations, so this second visit finds their keys
    // in the markers added by the first.
    if (includeChildren)
    {
        mr::Array<mr::Ref<TextGraphic>> below = root->GetComponentsInChildren<TextGraphic>(includeInactive);
        for (int32_t i = 0; i < below.get_Length(); ++i)
            LocalizeLabel(below.Data()[i]);
    }
    // Once, after the last label, rather than for each one.
    OndrelEngine::Canvas::UpdateCanvasesNow();
}

void TextLocalizer::LocalizeEverything()
{
    mr::Array<mr::Ref<LocalizeOnStart>> all = OndrelEngine::Object::FindObjectsOfType<LocalizeOnStart>();
    for (int32_t i = 0; i < all.get_Length(); ++i)
        all.Data()[i]->Localize();
}

void LocalizeOnStart::Localize()
{
    TextLocalizer::LocalizeAll(get_gameObject(), includeChildren, includeInactive);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TextLocalizer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TextLocalizer");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_METHOD(c, LocalizeAll, mr::Public);
    MR_STATIC_METHOD(c, LocalizeEverything, mr::Public);
}

MR_DESCRIBE(Brelloq::LocalizedTextKey, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalizedTextKey");
    MR_FIELD(c, key, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::LocalizeOnStart, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LocalizeOnStart");
    MR_FIELD(c, includeChildren, mr::Public);
    MR_FIELD(c, includeInactive, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Localize, mr::Public);
}
