// OndrelEngine.CSSLayout.Native's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/CSSLayout/Native.h"

#include <cstring>

namespace OndrelEngine::CSSLayout
{
void Native::cctor()
{
    StaticsStorage().s_MeasureFunctions = mr::New<FunctionTable>();
}

// Looks up the node's delegate and returns null in four cases: no entry, an entry holding a null
// reference, a collected target, or a target of another class. The table holds weak references, so
// being registered does not keep a delegate alive; its owner must hold it.
mr::Ref<MeasureFunction> Native::GetMeasureFunction(mr::IntPtr node)
{
    mr::Ref<System::WeakReference> reference;
    if (!S().s_MeasureFunctions->TryGetValue(node, reference) || !reference)
        return nullptr;
    // The target is read once into a strong reference, so it cannot be collected between the tests
    // below and its use.
    mr::Ref<mr::Object> target = reference->get_Target();
    // The class must match exactly, with no allowance for other delegate types. This test is what
    // makes the unchecked FromObject conversion below valid.
    if (!target || target->GetClass() != mr::ClassOf<MeasureFunction>())
        return nullptr;
    return mr::Ref<MeasureFunction>::FromObject(target.ObjectStart());
}

// When no function is found the result memory is not touched, so the caller's two floats keep
// whatever they held before.
void Native::CSSNodeMeasureInvoke(mr::IntPtr node, float width, int32_t widthMode, float height, int32_t heightMode, mr::IntPtr resultAddress)
{
    mr::Ref<MeasureFunction> function = GetMeasureFunction(node);
    if (!function)
        return;
    const CSSSize size = function->Invoke(node, width, widthMode, height, heightMode);
    float* result = reinterpret_cast<float*>(resultAddress.m_Value);
    // The caller must provide room for two consecutive floats, eight bytes. A size of 120 by 30
    // puts 120 at resultAddress and 30 four bytes further on.
    std::memcpy(result, &size.width, sizeof(float));
    std::memcpy(result + 1, &size.height, sizeof(float));
}
} // namespace OndrelEngine::CSSLayout

MR_DESCRIBE_VALUE(OndrelEngine::CSSLayout::CSSSize, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.CSSLayout", "CSSSize");
    MR_FIELD(c, width, mr::Public);
    MR_FIELD(c, height, mr::Public);
}

MR_DESCRIBE_DELEGATE(OndrelEngine::CSSLayout::MeasureFunction, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.CSSLayout", "MeasureFunction");
}

MR_DESCRIBE(OndrelEngine::CSSLayout::Native, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine.CSSLayout", "Native");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, s_MeasureFunctions, mr::Private);
    MR_STATIC_METHOD(c, GetMeasureFunction, mr::Private);
    MR_STATIC_METHOD(c, CSSNodeMeasureInvoke, mr::Private);
}
