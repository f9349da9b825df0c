/*
 * Sends console text to a shared writer that is created on first use. get_Out installs a UTF-8
 * StreamWriter over a ConsoleStream on standard output, using an atomic exchange so that racing
 * threads end up with one writer. Each Write and WriteLine fetches that writer, locks it and
 * forwards the value. ConsoleStream passes the encoded bytes to the system's write call.
 */
#include "Platform/ManagedRuntime/Corlib/Console.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Interlocked.h"
#include "Platform/ManagedRuntime/Monitor.h"

#include <cerrno>
#include <unistd.h>

MR_DESCRIBE(System::IO::ConsoleStream, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "ConsoleStream").Sealed();
    MR_FIELD(c, fd, mr::Private);
}

MR_DESCRIBE(System::Console, c)
{
    c.Name(mr::kCorlibImageName, "System", "Console").Sealed();
    // Sealed together with abstract is how metadata marks a static class.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_STATIC_FIELD(c, out, mr::Private);
    MR_PROPERTY_GET(c, Out);
    MR_STATIC_METHOD(c, SetOut, mr::Public);
    // Write and WriteLine are overloaded, so each entry spells out its signature to select one.
    MR_STATIC_METHOD_SIG(c, Write, mr::Public, void(char16_t));
    MR_STATIC_METHOD_SIG(c, Write, mr::Public, void(mr::String));
    MR_STATIC_METHOD_SIG(c, Write, mr::Public, void(mr::Ref<mr::Object>));
    MR_STATIC_METHOD_SIG(c, WriteLine, mr::Public, void());
    MR_STATIC_METHOD_SIG(c, WriteLine, mr::Public, void(mr::String));
    MR_STATIC_METHOD_SIG(c, WriteLine, mr::Public, void(mr::Ref<mr::Object>));
}

namespace System {

namespace IO {

void ConsoleStream::ctor(int32_t descriptor)
{
    Base::ctor();
    fd = descriptor;
}

// The arguments are checked before the closed state, and both before the pointer is formed. A
// count of 0 makes no system call.
void ConsoleStream::Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    CheckBufferArguments(buffer, offset, count);
    if (fd < 0)
        mr::ThrowObjectDisposed(nullptr, "Cannot access a closed Stream.");
    const uint8_t* bytes = buffer.Data() + offset;
    size_t left = static_cast<size_t>(count);
    // The system may accept fewer bytes than asked, so the loop goes on from the first unwritten
    // byte. An interrupted call is repeated with the same range.
    while (left > 0) {
        ssize_t n = ::write(fd, bytes, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // a closed or full standard output loses the text, as a console does
        }
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace IO

mr::Ref<IO::TextWriter> Console::get_Out()
{
    Statics& s = S();
    // Exchanging null for null changes nothing and serves as an atomic read.
    mr::Ref<IO::TextWriter> current = mr::Interlocked::CompareExchange(s.out, mr::Ref<IO::TextWriter>(), mr::Ref<IO::TextWriter>());
    if (current)
        return current;
    auto stream = mr::New<IO::ConsoleStream>(STDOUT_FILENO);
    auto writer = mr::New<IO::StreamWriter>(mr::Ref<IO::Stream>(stream), mr::Ref<Text::Encoding>(mr::New<Text::UTF8Encoding>(false)), 256);
    // Set before the writer is published, so no other thread can get it without automatic
    // flushing.
    writer->set_AutoFlush(true);
    mr::Ref<IO::TextWriter> made(writer);
    // Stores the new writer only if out is still null. Otherwise raced is the writer that another
    // thread or SetOut put there first, and that one is returned.
    mr::Ref<IO::TextWriter> raced = mr::Interlocked::CompareExchange(s.out, made, mr::Ref<IO::TextWriter>());
    return raced ? raced : made;
}

void Console::SetOut(mr::Ref<IO::TextWriter> newOut)
{
    if (!newOut)
        mr::Throw(mr::CreateArgumentNullException("newOut"));
    // A call already under way keeps its own reference and finishes on the old writer.
    mr::Interlocked::Exchange(S().out, newOut);
}

void Console::Write(char16_t value)
{
    // The local reference makes the lock and the write use the same writer even if SetOut runs
    // between them. The other overloads follow this pattern.
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->Write(value);
}

void Console::Write(mr::String value)
{
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->Write(value);
}

void Console::Write(mr::Ref<mr::Object> value)
{
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->Write(value);
}

void Console::WriteLine()
{
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->WriteLine();
}

void Console::WriteLine(mr::String value)
{
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->WriteLine(value);
}

void Console::WriteLine(mr::Ref<mr::Object> value)
{
    mr::Ref<IO::TextWriter> out = get_Out();
    mr::Lock lock(out);
    out->WriteLine(value);
}

}  // namespace System
