/*
 * Keeps the non-template pieces the iterator templates rely on, plus the class description of
 * IEnumerable.
 */
#include "Platform/ManagedRuntime/Enumerator.h"

MR_DESCRIBE_INTERFACE(System::Collections::IEnumerable, c)
{
    c.Name(mr::kCorlibImageName, "System.Collections", "IEnumerable");
    MR_METHOD(c, GetEnumerator, mr::Public).Virtual();
}

namespace mr {

namespace detail {
// Carries the block from the promise's operator new to get_return_object, which runs before the
// body can start another coroutine.
__attribute__((tls_model("initial-exec"))) thread_local void* t_IteratorBlock = nullptr;
}

void ThrowResetNotSupported()
{
    Throw<System::NotSupportedException>(String::FromUtf8("Specified method is not supported."));
}

int32_t CurrentManagedThreadId()
{
    ManagedThread* t = CurrentManagedThread();
    return t ? t->m_ManagedId : 0;
}

}  // namespace mr
