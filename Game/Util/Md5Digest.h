// Md5Digest: the MD5 message digest (RFC 1321) of bytes or of a text, as 16 raw bytes or as 32
// upper-case hexadecimal digits. The web report sender fingerprints what it uploads with it. A
// class of class-wide operations only; any thread (the native form needs no managed runtime).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace System::Text
{
class Encoding;
}

namespace Brelloq
{
class Md5Digest : public mr::Object
{
    MR_CLASS(Md5Digest, mr::Object)
public:
    static constexpr size_t kDigestBytes = 16;

    void ctor() { Base::ctor(); }

    // A missing argument raises ArgumentNullException naming it. Texts without an encoding are
    // hashed as UTF-8 without a byte-order mark.
    static mr::Array<uint8_t> Compute(mr::Array<uint8_t> bytes);
    static mr::Array<uint8_t> Compute(mr::String text);
    static mr::Array<uint8_t> Compute(mr::String text, mr::Ref<System::Text::Encoding> encoding);
    static mr::String ComputeHex(mr::Array<uint8_t> bytes);
    static mr::String ComputeHex(mr::String text);
    static mr::String ComputeHex(mr::String text, mr::Ref<System::Text::Encoding> encoding);

    // The digest of size bytes at data, processed in place.
    static void ComputeDigest(const uint8_t* data, size_t size, uint8_t (&digest)[kDigestBytes]);
};
} // namespace Brelloq
