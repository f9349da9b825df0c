/*
 * Finds the material a float tween will drive and wraps it in a getter and setter pair.
 * CreateAccessor runs ResolveMaterial, then hands the result to the subclass's
 * CreateMaterialAccessor, which picks the alpha channel or a named float property. Resolution can
 * change the scene, because it may put a copied material on renderers or on a UI graphic. The
 * accessors capture the resolved material, so later edits to the tween's fields do not redirect
 * them. A null result at either stage means there is no target.
 */
#include "Game/Tweens/MaterialTweenBase.h"

#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
namespace
{
// The source's name followed by a random number 0-9999: the copies of one asset tell apart.
mr::String CopyName(mr::Ref<OndrelEngine::Material> source)
{
    // The integer Range leaves out its upper bound. Two copies can still draw the same number, so
    // the name is no unique key.
    return mr::String::Concat(source->get_name(), System::Int32::ToString(OndrelEngine::Random::Range(0, 10000)));
}
} // namespace

void MaterialTweenBase::LogResolution(const char16_t* text, size_t length, bool withName)
{
    mr::String message = mr::String::FromUtf16(text, length);
    // The object's name is joined on with nothing between, so a text logged with withName has to
    // end in a space.
    if (withName)
        message = mr::String::Concat(message, get_name());
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(message), OndrelEngine::LogContextRef(this));
}

// Three sources are tried in a fixed order: the renderer at or above this object, the renderers
// below that use the asset, then the UI graphic. With useRenderer set the other two are never
// tried, even when no renderer is found.
mr::Ref<OndrelEngine::Material> MaterialTweenBase::ResolveMaterial()
{
    if (useRenderer)
    {
        mr::Ref<OndrelEngine::Renderer> renderer =
            mr::As<OndrelEngine::Renderer>(mr::Ref<mr::Object>(GetComponentInParent(mr::TypeOf<OndrelEngine::Renderer>())));
        if (!IsLive(renderer))
        {
            static constexpr std::u16string_view kText = u"MaterialTween: no renderer on or above ";
            LogResolution(kText.data(), kText.size(), true);
            return nullptr;
        }
        // The shared material is returned as it is, so animating it shows on whatever else uses
        // it.
        return useSharedMaterial ? renderer->get_sharedMaterial() : renderer->get_material();
    }
    if (IsLive(material))
    {
        mr::Array<mr::Ref<OndrelEngine::Renderer>> renderers = GetComponentsInChildren<OndrelEngine::Renderer>(true);
        mr::Ref<OndrelEngine::Material> copy;
        const int32_t count = renderers ? renderers.get_Length() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            mr::Ref<OndrelEngine::Renderer> renderer = renderers[i].Get();
            // Matched by object identity, not by name or content: a renderer with a different
            // material that merely looks the same is left alone.
            if (!IsLive(renderer) || renderer->get_sharedMaterial().ObjectStart() != material.ObjectStart())
                continue;
            // Made at the first match and reused for the rest, so three matching renderers end up
            // on one copy and a single write animates all three. Without a match no copy is made
            // and the UI graphic is tried.
            if (!copy)
            {
                copy = mr::New<OndrelEngine::Material>(material);
                copy->set_name(CopyName(material));
                copy->set_renderQueue(material->get_renderQueue());
            }
            renderer->set_material(copy);
        }
        if (copy)
            return copy;
        // From here the material field no longer matters beyond having been live: what gets cloned
        // and animated is the graphic's own material.
        mr::Ref<OndrelEngine::UI::UiGraphic> graphic = GetComponent<OndrelEngine::UI::UiGraphic>();
        if (!IsLive(graphic))
        {
            static constexpr std::u16string_view kText = u"MaterialTween: nothing below uses the material, and no UI graphic on ";
            LogResolution(kText.data(), kText.size(), true);
            return nullptr;
        }
        mr::Ref<OndrelEngine::Material> original = graphic->get_material();
        if (!IsLive(original))
            return nullptr;
        mr::Ref<OndrelEngine::Material> clone = OndrelEngine::Object::Instantiate(original);
        clone->set_renderQueue(original->get_renderQueue());
        clone->set_name(CopyName(clone));
        graphic->set_material(clone);
        return clone;
    }
    static constexpr std::u16string_view kText = u"MaterialTween: no renderer to use and no material set";
    LogResolution(kText.data(), kText.size(), false);
    return nullptr;
}

// Not a plain query: each call resolves again, with the material swaps that may bring.
mr::Ref<MaterialTweenBase::Accessor> MaterialTweenBase::CreateAccessor()
{
    return CreateMaterialAccessor(ResolveMaterial());
}

void MaterialAlphaTween::SetAlpha(mr::Ref<OndrelEngine::Material> target, float alpha)
{
    // The colour is a local value, so the change counts only once it is written back: (1, 0.5, 0,
    // 1) with alpha 0.25 becomes (1, 0.5, 0, 0.25).
    OndrelEngine::Color colour = target->get_color();
    colour.a = alpha;
    target->set_color(colour);
}

mr::Ref<MaterialTweenBase::Accessor> MaterialAlphaTween::CreateMaterialAccessor(mr::Ref<OndrelEngine::Material> resolved)
{
    // Liveness is tested here only; the two lambdas below use the captured material without
    // testing it again.
    if (!IsLive(resolved))
        return nullptr;
    return mr::New<Accessor>(mr::New<System::Func<float>>(mr::FromLambda([resolved]() { return resolved->get_color().a; })),
        mr::New<System::Action<float>>(mr::FromLambda([resolved](float value) { SetAlpha(resolved, value); })));
}

mr::Ref<MaterialTweenBase::Accessor> MaterialFloatTween::CreateMaterialAccessor(mr::Ref<OndrelEngine::Material> resolved)
{
    // A null name becomes the empty string, so the lookup and the error message both have a string
    // to work with.
    mr::String name = propertyName ? propertyName : mr::String::Empty();
    // Looked up once and captured by value, so reads and writes during the tween go by id rather
    // than by name.
    const int32_t id = OndrelEngine::Shader::PropertyToID(name);
    // The liveness test must stay first, since it keeps HasProperty from being called on a null
    // material.
    if (IsLive(resolved) && resolved->HasProperty(id))
        return mr::New<Accessor>(mr::New<System::Func<float>>(mr::FromLambda([resolved, id]() { return resolved->GetFloat(id); })),
            mr::New<System::Action<float>>(mr::FromLambda([resolved, id](float value) { resolved->SetFloat(id, value); })));
    // Reached for a missing property and for a missing material alike, so a resolution that
    // already logged its own error is followed by this one.
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(mr::String::Concat(u"MaterialFloatTween: no material property \""_ms, name),
                                      mr::String::Concat(u"\" on "_ms, ObjectUtil::GetObjectPath(get_transform())))),
        OndrelEngine::LogContextRef(this));
    return nullptr;
}
} // namespace Brelloq

// Fields and methods are registered by name here; the private LogResolution is not listed.
MR_DESCRIBE(Brelloq::MaterialTweenBase, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialTweenBase");
    MR_FIELD(c, propertyName, mr::Public);
    MR_FIELD(c, material, mr::Public);
    MR_FIELD(c, useRenderer, mr::Public);
    MR_FIELD(c, useSharedMaterial, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, CreateMaterialAccessor, mr::Protected).Virtual();
    MR_METHOD(c, LogMissingTarget, mr::Protected).Virtual();
    MR_METHOD(c, ResolveMaterial, mr::Public);
}

// SetAlpha is static and so takes the static form of the macro.
MR_DESCRIBE(Brelloq::MaterialAlphaTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialAlphaTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateMaterialAccessor, mr::Protected).Virtual();
    MR_STATIC_METHOD(c, SetAlpha, mr::Public);
}

MR_DESCRIBE(Brelloq::MaterialFloatTween, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialFloatTween");
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateMaterialAccessor, mr::Protected).Virtual();
}
