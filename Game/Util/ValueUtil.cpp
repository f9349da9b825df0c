/*
 * Registers three static helper classes with the managed runtime; the helpers themselves are
 * inline in the header.
 */
#include "Game/Util/ValueUtil.h"

MR_DESCRIBE(Brelloq::CompareUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CompareUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    // IsBetween is overloaded, so each line spells out a signature to select the int or the float
    // version.
    MR_STATIC_METHOD_SIG(c, IsBetween, mr::Public, bool(int32_t, int32_t, int32_t));
    MR_STATIC_METHOD_SIG(c, IsBetween, mr::Public, bool(float, float, float));
}

MR_DESCRIBE(Brelloq::TypeUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TypeUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}

MR_DESCRIBE(Brelloq::ValueUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ValueUtil");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}
