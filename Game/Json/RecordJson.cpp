/*
 * Describes the record interface and the abstract holder class to the managed runtime; the
 * conversions themselves are templates in the header.
 */
#include "Game/Json/RecordJson.h"

MR_DESCRIBE_INTERFACE(Brelloq::IJsonRecord, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IJsonRecord");
    MR_METHOD(c, ToJson, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::RecordJson, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "RecordJson");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
}
