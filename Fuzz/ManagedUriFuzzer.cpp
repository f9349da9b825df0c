// Feeds URI texts to the class library's Uri: every kind, every accessor, resolution against a
// fixed base. Only managed exceptions may come out, and an absolute URI's canonical text must
// parse back to the same canonical text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/Corlib/Uri/Uri.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace {

using System::Uri;
using System::UriKind;

void ManagedUriFuzzAbsolute(mr::Ref<Uri> u)
{
    u->get_Scheme();
    u->get_UserInfo();
    u->get_Host();
    u->get_Port();
    u->get_IsDefaultPort();
    u->get_Authority();
    u->get_PathAndQuery();
    u->get_Fragment();
    u->get_IsFile();
    u->get_IsLoopback();
    mr::String canonical = u->get_AbsoluteUri();
    if (canonical.get_Length() > Uri::kMaxLength)
        return;
    mr::Ref<Uri> again;
    if (!Uri::TryCreate(canonical, UriKind::Absolute, again) || !(again->get_AbsoluteUri() == canonical))
        std::abort();
}

void ManagedUriFuzzText(mr::String text, mr::Ref<Uri> base)
{
    for (UriKind kind : {UriKind::Absolute, UriKind::Relative, UriKind::RelativeOrAbsolute}) {
        mr::Ref<Uri> u;
        if (!Uri::TryCreate(text, kind, u))
            continue;
        if (u->get_IsAbsoluteUri())
            ManagedUriFuzzAbsolute(u);
        else
            u->get_OriginalString();
        try {
            mr::Ref<Uri> resolved = mr::New<Uri>(base, u);
            ManagedUriFuzzAbsolute(resolved);
        } catch (const mr::MirrakExceptionWrapper&) {
        }
    }
    mr::Ref<Uri> resolved;
    if (Uri::TryCreate(base, text, resolved))
        ManagedUriFuzzAbsolute(resolved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size > 1 << 17)
        return 0;
    mr::Ref<Uri> base = mr::New<Uri>(u"http://a/b/c/d;p?q"_ms);
    ManagedUriFuzzText(mr::String::FromUtf8(reinterpret_cast<const char*>(data), size), base);
    ManagedUriFuzzText(FuzzBytesAsUtf16(data, size), base);
    return 0;
}
