/*
 * Shares material copies that differ from their base only in stencil and color-mask state, so that
 * graphics with equal needs use the same material. Each entry in one static list stands for a base
 * plus six state values and counts its users. Acquire() finds or creates the entry and adds one
 * user, and Release() takes one away and destroys the copy with the last. Callers pair the two
 * calls, and acquire a new copy before releasing the old one so that a shared copy is not
 * destroyed in between.
 */
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Masking/MaskUtilities.h"
#include "Managed/OndrelEngine/UI/Masking/UiShaderProperties.h"

namespace OndrelEngine::UI
{
namespace
{
mr::String StencilText(const char* text)
{
    return mr::String::FromUtf8(text);
}
} // namespace

mr::Ref<Material> StencilMaterialCache::Acquire(mr::Ref<Material> baseMaterial, int32_t stencilId, int32_t operation, int32_t comparison,
    int32_t colorMask, int32_t readMask, int32_t writeMask)
{
    // Without a stencil reference and with all color channels on, there is nothing to change and
    // the base is returned uncounted. Reference 0 with color mask 0 still gets a copy, because the
    // colors must be switched off.
    if (stencilId <= 0 && colorMask == StencilCodes::kAllColorChannels)
        return baseMaterial;
    if (IsNull(baseMaterial))
        return baseMaterial;
    // A copy made for this base and state is shared first: the base had every stencil property
    // when it was made, and the copy carries its own shader, so the check below only guards a new
    // copy. The walk reads the list's items in place (no per-item bounds check or reference copy).
    mr::Ref<EntryList> entries = S().entries;
    {
        mr::Object* const base = baseMaterial.ObjectStart();
        const mr::Ref<StencilMaterialEntry>* items = entries->_items.Data();
        const int32_t count = entries->get_Count();
        for (int32_t i = 0; i < count; ++i)
        {
            StencilMaterialEntry* entry = items[i].get();
            // The base is compared by identity, so two different materials with equal contents get
            // separate entries.
            if (entry != nullptr && entry->stencilRef == stencilId && entry->baseMaterial.ObjectStart() == base && entry->operation == operation &&
                entry->comparison == comparison && entry->readMask == readMask && entry->writeMask == writeMask && entry->colorMask == colorMask)
            {
                // The count covers this caller, who owes one Release() for it.
                ++entry->count;
                return entry->customMaterial;
            }
        }
    }
    using namespace UiShaderProperties;
    // The first missing property ends the search with a warning, and the caller gets the
    // unmodified base. Nothing has been added to the list by then, so releasing that result later
    // has no effect.
    for (const char* property : {kStencilRef, kStencilOp, kStencilComp, kStencilReadMask, kStencilWriteMask, kColorMask})
    {
        if (!baseMaterial->HasProperty(StencilText(property)))
        {
            Debug::LogWarning(mr::String::Format(StencilText(StencilMaterialText::kMissingProperty), baseMaterial->get_name(), StencilText(property)),
                mr::Ref<OndrelEngine::Object>(baseMaterial));
            return baseMaterial;
        }
    }
    mr::Ref<StencilMaterialEntry> entry = mr::New<StencilMaterialEntry>();
    // The caller that causes the copy to be made is its first user.
    entry->count = 1;
    entry->baseMaterial = baseMaterial;
    entry->customMaterial = mr::New<Material>(baseMaterial);
    // The copy is hidden and not saved with the scene, and engine clean-up leaves it alone, so it
    // lives until Release() or ReleaseAll() destroys it.
    entry->customMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    entry->stencilRef = stencilId;
    entry->operation = operation;
    entry->comparison = comparison;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorMask;
    // Clipping by alpha matters only for copies that write the stencil, where transparent pixels
    // should not count as part of the shape. A nested mask with write mask 7 and a nonzero
    // operation turns it on; content below a mask uses write mask 0 and leaves it off.
    entry->alphaClip = operation != 0 && writeMask > 0;

    mr::Ref<Material> copy = entry->customMaterial;
    copy->set_name(mr::String::Format(StencilText(StencilMaterialText::kCopyName),
        stencilId, operation, comparison, writeMask, readMask, colorMask, entry->alphaClip ? StencilText("True") : StencilText("False"), baseMaterial->get_name()));
    // The copy receives the same values that the entry is searched by. Since all users share it,
    // changing one of these properties on the copy later would affect each of them and make the
    // entry match wrongly.
    copy->SetInt(StencilText(kStencilRef), stencilId);
    copy->SetInt(StencilText(kStencilOp), operation);
    copy->SetInt(StencilText(kStencilComp), comparison);
    copy->SetInt(StencilText(kStencilReadMask), readMask);
    copy->SetInt(StencilText(kStencilWriteMask), writeMask);
    copy->SetInt(StencilText(kColorMask), colorMask);
    // This property is optional and so not among the six required above; a shader without it is
    // controlled by the keyword alone.
    if (copy->HasProperty(StencilText(kAlphaClipToggle)))
        copy->SetInt(StencilText(kAlphaClipToggle), entry->alphaClip ? 1 : 0);
    if (entry->alphaClip)
        copy->EnableKeyword(StencilText(kAlphaClipKeyword));
    else
        copy->DisableKeyword(StencilText(kAlphaClipKeyword));
    // Added last, when the copy is fully set up.
    entries->Add(entry);
    return copy;
}

// Looks the entry up by its copy, not by its base. A material that is not in the list, such as a
// base handed back by Acquire(), falls through the loop without effect, so callers need not tell
// the two apart.
void StencilMaterialCache::Release(mr::Ref<Material> customMaterial)
{
    if (customMaterial.ObjectStart() == nullptr)
        return;
    mr::Ref<EntryList> entries = S().entries;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        mr::Ref<StencilMaterialEntry> entry = entries->get_Item(i);
        if (entry->customMaterial.ObjectStart() != customMaterial.ObjectStart())
            continue;
        // Compares the count before lowering it: 3 becomes 2 and the copy stays, while 1 becomes 0
        // and the entry is removed.
        if (entry->count-- != 1)
            return;
        MaskUtilities::DestroyObjectNow(mr::Ref<OndrelEngine::Object>(entry->customMaterial));
        entry->baseMaterial = nullptr;
        entries->RemoveAt(i);
        // Leaving at once matters, because RemoveAt() has shifted the later entries down by one.
        return;
    }
}

// Destroys the copies whatever their counts, even those still in use. A holder that calls
// Release() afterwards finds no entry, so nothing is destroyed twice.
void StencilMaterialCache::ReleaseAll()
{
    mr::Ref<EntryList> entries = S().entries;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        mr::Ref<StencilMaterialEntry> entry = entries->get_Item(i);
        MaskUtilities::DestroyObjectNow(mr::Ref<OndrelEngine::Object>(entry->customMaterial));
        entry->baseMaterial = nullptr;
    }
    entries->Clear();
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::StencilMaterialEntry, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "StencilMaterialEntry");
    MR_CTOR(c, ctor);
    MR_FIELD(c, baseMaterial, mr::Public);
    MR_FIELD(c, customMaterial, mr::Public);
    MR_FIELD(c, count, mr::Public);
    MR_FIELD(c, stencilRef, mr::Public);
    MR_FIELD(c, operation, mr::Public);
    MR_FIELD(c, comparison, mr::Public);
    MR_FIELD(c, readMask, mr::Public);
    MR_FIELD(c, writeMask, mr::Public);
    MR_FIELD(c, alphaClip, mr::Public);
    MR_FIELD(c, colorMask, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::StencilMaterialCache, c)
{
    using OndrelEngine::Material;
    using OndrelEngine::UI::StencilMaterialCache;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "StencilMaterialCache");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, entries, mr::Private);
    // Acquire() is described twice, since it can be called with or without the two masks; the
    // explicit signatures tell the overloads apart where the name alone could not.
    MR_STATIC_METHOD_SIG(c, Acquire, mr::Public, mr::Ref<Material>(mr::Ref<Material>, int32_t, int32_t, int32_t, int32_t));
    MR_STATIC_METHOD_SIG(c, Acquire, mr::Public, mr::Ref<Material>(mr::Ref<Material>, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t));
    MR_STATIC_METHOD(c, Release, mr::Public);
    MR_STATIC_METHOD(c, ReleaseAll, mr::Public);
}
