// The non-generic parts of the list helpers: their logged texts, the clone and the removal of
// ResizeInstances, and the class descriptions.
#include "Game/Util/ListUtil.h"

#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace Brelloq
{
// Supplies the non-template steps that ListUtil's templates call: error logs, the reflection
// failure, and cloning and destroying for ResizeInstances. Keeping the GameUtil call here spares
// ListUtil.h an include of GameUtil.h, which itself includes ListUtil.h. The log functions return,
// so the calling template decides how to go on.
void ListUtil::LogNoRandomItem()
{
    OndrelEngine::Debug::LogError(u"ListUtil.RandomItem: the list is missing or empty"_ms);
}

void ListUtil::LogNegativeCount(int32_t count)
{
    // Resize then continues with 0, so a count of -2 empties the list.
    OndrelEngine::Debug::LogError(mr::String::Concat(u"ListUtil.Resize: negative count "_ms, System::Int32::ToString(count)));
}

void ListUtil::ThrowNoParameterlessConstructor()
{
    // Must not return: NewByReflection has no value to give in that branch.
    mr::Throw<System::MissingMethodException>(u"No parameterless constructor defined for this object."_ms);
}

void ListUtil::LogMissingTemplate()
{
    OndrelEngine::Debug::LogError(u"ListUtil.ResizeInstances: the template is missing"_ms);
}

mr::Ref<OndrelEngine::GameObject> ListUtil::CloneBeside(mr::Ref<OndrelEngine::GameObject> model, mr::Ref<OndrelEngine::Transform> parent)
{
    return ObjectUtil::InstantiateLike(model, true, parent);
}

void ListUtil::DestroyEntry(mr::Ref<OndrelEngine::Component> entry)
{
    // The whole game object goes, not just the component; Resize calls this before removing the
    // list entry.
    GameUtil::DestroySafe(mr::Ref<OndrelEngine::Object>(entry->get_gameObject()));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ListUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ListUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}

MR_DESCRIBE(Brelloq::EnumerableUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EnumerableUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}
