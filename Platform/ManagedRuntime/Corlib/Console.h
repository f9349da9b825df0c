// System.Console: the class library's console output. Out is, until SetOut replaces it, a
// UTF-8 writer (no byte-order mark, flushed after each write) to standard output. Console's own
// Write and WriteLine hold the writer's monitor, so lines from several threads do not mix; a
// writer taken from Out and used directly is one thread's at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"

namespace System {

namespace IO {
// The stream under the default console writer: write-only, standard output.
class ConsoleStream : public Stream {
    MR_CLASS(ConsoleStream, Stream)
public:
    using Base::Dispose;
    int32_t fd;

    void ctor(int32_t descriptor);
    bool get_CanRead() override { return false; }
    bool get_CanSeek() override { return false; }
    bool get_CanWrite() override { return fd >= 0; }
    int64_t get_Length() override { ThrowNotSupported("Stream does not support seeking."); }
    int64_t get_Position() override { ThrowNotSupported("Stream does not support seeking."); }
    void set_Position(int64_t) override { ThrowNotSupported("Stream does not support seeking."); }
    int32_t Read(mr::Array<uint8_t>, int32_t, int32_t) override { ThrowNotSupported("Stream does not support reading."); }
    void Write(mr::Array<uint8_t> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t, SeekOrigin) override { ThrowNotSupported("Stream does not support seeking."); }
    void SetLength(int64_t) override { ThrowNotSupported("Stream does not support seeking."); }
    void Flush() override {}
    void Dispose(bool) override { fd = -1; }  // standard output itself stays open
};
}  // namespace IO

class Console : public mr::Object {
    MR_CLASS(Console, mr::Object)
public:
    static mr::Ref<IO::TextWriter> get_Out();
    static void SetOut(mr::Ref<IO::TextWriter> newOut);  // null: ArgumentNullException

    static void Write(char16_t value);
    static void Write(mr::String value);
    static void Write(mr::Ref<mr::Object> value);
    static void WriteLine();
    static void WriteLine(mr::String value);
    static void WriteLine(mr::Ref<mr::Object> value);

    struct Statics {
        mr::Ref<IO::TextWriter> out;
    };
    MR_STATICS(Statics)
};

}  // namespace System
