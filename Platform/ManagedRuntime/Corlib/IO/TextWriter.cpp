#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"

#include <cstring>

MR_DESCRIBE(System::IO::TextWriter, c)
{
    using W = System::IO::TextWriter;
    c.Name(mr::kCorlibImageName, "System.IO", "TextWriter").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<System::IDisposable>();
    MR_FIELD(c, coreNewLine, mr::Protected);
    MR_CTOR(c, ctor);
    MR_METHOD_SIG(c, Write, mr::Public, void(char16_t)).Virtual();
    MR_METHOD_SIG(c, Write, mr::Public, void(mr::String)).Virtual();
    MR_METHOD_SIG(c, Write, mr::Public, void(mr::Array<char16_t>)).Virtual();
    MR_METHOD_SIG(c, Write, mr::Public, void(mr::Array<char16_t>, int32_t, int32_t)).Virtual();
    MR_METHOD_SIG(c, Write, mr::Public, void(mr::Ref<mr::Object>)).Virtual();
    MR_METHOD_SIG(c, WriteLine, mr::Public, void()).Virtual();
    MR_METHOD_SIG(c, WriteLine, mr::Public, void(mr::String)).Virtual();
    MR_METHOD_SIG(c, WriteLine, mr::Public, void(mr::Ref<mr::Object>)).Virtual();
    c.Property("Encoding", c.Method<&W::get_Encoding>("get_Encoding", mr::Public).Virtual().Info(), nullptr);
    c.Property("NewLine", c.Method<&W::get_NewLine>("get_NewLine", mr::Public).Virtual().Info(),
               c.Method<&W::set_NewLine>("set_NewLine", mr::Public).Virtual().Info());
    MR_METHOD(c, Flush, mr::Public).Virtual();
    MR_METHOD_SIG(c, Dispose, mr::Public, void());
    MR_METHOD_SIG(c, Dispose, mr::Protected, void(bool)).Virtual();
    MR_METHOD(c, Close, mr::Public).Virtual();
}

MR_DESCRIBE(System::IO::StreamWriter, c)
{
    using Enc = mr::Ref<System::Text::Encoding>;
    using S = mr::Ref<System::IO::Stream>;
    c.Name(mr::kCorlibImageName, "System.IO", "StreamWriter").Serializable();
    MR_FIELD(c, stream, mr::Private);
    MR_FIELD(c, encoding, mr::Private);
    MR_FIELD(c, charBuffer, mr::Private);
    MR_FIELD(c, charPos, mr::Private);
    MR_FIELD(c, autoFlush, mr::Private);
    MR_FIELD(c, haveWrittenPreamble, mr::Private);
    MR_FIELD(c, closable, mr::Private);
    MR_CTOR_SIG(c, ctor, void(S));
    MR_CTOR_SIG(c, ctor, void(S, Enc));
    MR_CTOR_SIG(c, ctor, void(S, Enc, int32_t));
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, bool));
    MR_CTOR_SIG(c, ctor, void(mr::String, bool, Enc));
    MR_PROPERTY_GET(c, BaseStream);
    MR_PROPERTY(c, AutoFlush);
}

MR_DESCRIBE(System::IO::StringWriter, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "StringWriter").Serializable();
    MR_FIELD(c, builder, mr::Private);
    MR_FIELD(c, isOpen, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<System::Text::StringBuilder>));
    MR_METHOD(c, GetStringBuilder, mr::Public).Virtual();
}

namespace {

// Bytes of encoded text go to the stream without a managed array where the stream allows it.
void WriterPutBytes(System::IO::Stream* stream, const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return;
    if (auto* file = dynamic_cast<System::IO::FileStream*>(stream)) {
        file->WriteBytes(bytes, count);
    } else if (auto* memory = dynamic_cast<System::IO::MemoryStream*>(stream)) {
        memory->WriteBytes(bytes, count);
    } else {
        stream->Write(mr::ByteArrayOf(bytes, count), 0, static_cast<int32_t>(count));
    }
}

mr::Ref<System::Text::Encoding> WriterDefaultEncoding()
{
    return mr::New<System::Text::UTF8Encoding>(false);
}

}  // namespace

namespace System::IO {

// ---- TextWriter ----

void TextWriter::ctor()
{
    Base::ctor();
    coreNewLine = mr::String::FromUtf8("\n");
}

void TextWriter::Write(char16_t) {}

void TextWriter::Write(mr::String value)
{
    if (!value)
        return;
    for (char16_t c : value.View())
        Write(c);
}

void TextWriter::Write(mr::Array<char16_t> buffer)
{
    if (!buffer)
        return;
    Write(buffer, 0, buffer.get_Length());
}

void TextWriter::Write(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    for (int32_t i = 0; i < count; ++i)
        Write(buffer.Data()[index + i]);
}

void TextWriter::Write(mr::Ref<mr::Object> value)
{
    if (value)
        Write(value->ToString());
}

void TextWriter::WriteLine()
{
    Write(coreNewLine);
}

void TextWriter::WriteLine(mr::String value)
{
    Write(value);
    Write(coreNewLine);
}

void TextWriter::WriteLine(mr::Ref<mr::Object> value)
{
    Write(value);
    Write(coreNewLine);
}

void TextWriter::set_NewLine(mr::String value)
{
    coreNewLine = value ? value : mr::String::FromUtf8("\n");
}

// ---- StreamWriter ----

void StreamWriter::ctor(mr::Ref<Stream> target)
{
    ctor(target, WriterDefaultEncoding(), kDefaultBufferSize);
}

void StreamWriter::ctor(mr::Ref<Stream> target, mr::Ref<Text::Encoding> textEncoding)
{
    ctor(target, textEncoding, kDefaultBufferSize);
}

void StreamWriter::ctor(mr::Ref<Stream> target, mr::Ref<Text::Encoding> textEncoding, int32_t bufferSize)
{
    Base::ctor();
    if (!target)
        mr::Throw(mr::CreateArgumentNullException("stream"));
    if (!textEncoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    if (bufferSize <= 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("bufferSize"), mr::String::FromUtf8("Positive number required."));
    if (!target->get_CanWrite())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Stream was not writable."));
    stream = target;
    encoding = textEncoding;
    charBuffer = mr::Array<char16_t>::New(bufferSize);
    closable = true;
    // Appending to a stream that already holds text writes no second preamble.
    haveWrittenPreamble = target->get_CanSeek() && target->get_Position() > 0;
}

void StreamWriter::ctor(mr::String path)
{
    ctor(path, false, WriterDefaultEncoding());
}

void StreamWriter::ctor(mr::String path, bool append)
{
    ctor(path, append, WriterDefaultEncoding());
}

void StreamWriter::ctor(mr::String path, bool append, mr::Ref<Text::Encoding> textEncoding)
{
    if (!textEncoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    mr::Ref<FileStream> file = mr::New<FileStream>(path, append ? FileMode::Append : FileMode::Create, FileAccess::Write);
    ctor(mr::Ref<Stream>(file), textEncoding, kDefaultBufferSize);
}

void StreamWriter::CheckOpen()
{
    if (!stream)
        mr::ThrowObjectDisposed(nullptr, "Cannot write to a closed TextWriter.");
}

void StreamWriter::WriteUnits(std::u16string_view units)
{
    CheckOpen();
    const int32_t capacity = charBuffer.get_Length();
    while (!units.empty()) {
        if (charPos == capacity)
            FlushBuffer(false);
        size_t n = std::min(units.size(), static_cast<size_t>(capacity - charPos));
        std::memcpy(charBuffer.Data() + charPos, units.data(), n * sizeof(char16_t));
        charPos += static_cast<int32_t>(n);
        units.remove_prefix(n);
    }
    if (autoFlush)
        Flush();
}

void StreamWriter::Write(char16_t value)
{
    WriteUnits(std::u16string_view(&value, 1));
}

void StreamWriter::Write(mr::String value)
{
    if (value)
        WriteUnits(value.View());
}

void StreamWriter::Write(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    WriteUnits(std::u16string_view(buffer.Data() + index, static_cast<size_t>(count)));
}

void StreamWriter::FlushBuffer(bool final)
{
    Stream* target = stream.get();
    if (!haveWrittenPreamble) {
        haveWrittenPreamble = true;
        std::string_view preamble = encoding->PreambleBytes();
        WriterPutBytes(target, reinterpret_cast<const uint8_t*>(preamble.data()), preamble.size());
    }
    // A high surrogate at the end waits for its partner, unless nothing more will come.
    int32_t n = charPos;
    const char16_t* units = charBuffer.Data();
    if (!final && n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF)
        --n;
    std::u16string_view text(units, static_cast<size_t>(n));
    size_t length = encoding->EncodedLength(text);
    uint8_t stack[4096];
    std::string heap;
    uint8_t* bytes = stack;
    if (length > sizeof(stack)) {
        heap.resize(length);
        bytes = reinterpret_cast<uint8_t*>(heap.data());
    }
    encoding->EncodeTo(text, bytes);
    if (n < charPos)
        charBuffer.Data()[0] = units[n];
    charPos -= n;
    WriterPutBytes(target, bytes, length);
}

void StreamWriter::set_AutoFlush(bool value)
{
    autoFlush = value;
    if (value)
        Flush();
}

void StreamWriter::Flush()
{
    CheckOpen();
    FlushBuffer(false);
    stream->Flush();
}

void StreamWriter::Dispose(bool)
{
    if (!stream)
        return;
    mr::Ref<Stream> target = stream;
    // The stream is closed also when the last flush fails; the failure then goes on.
    try {
        FlushBuffer(true);
        target->Flush();
    } catch (const mr::MirrakExceptionWrapper&) {
        stream = nullptr;
        if (closable)
            target->Close();
        throw;
    }
    stream = nullptr;
    if (closable)
        target->Close();
}

// ---- StringWriter ----

void StringWriter::ctor()
{
    ctor(mr::New<Text::StringBuilder>());
}

void StringWriter::ctor(mr::Ref<Text::StringBuilder> target)
{
    Base::ctor();
    if (!target)
        mr::Throw(mr::CreateArgumentNullException("sb"));
    builder = target;
    isOpen = true;
}

void StringWriter::CheckOpen()
{
    if (!isOpen)
        mr::ThrowObjectDisposed(nullptr, "Cannot write to a closed TextWriter.");
}

void StringWriter::Write(char16_t value)
{
    CheckOpen();
    builder->Append(value);
}

void StringWriter::Write(mr::String value)
{
    CheckOpen();
    if (value)
        builder->Append(value);
}

void StringWriter::Write(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    CheckOpen();
    builder->Append(mr::String::FromUtf16(buffer.Data() + index, static_cast<size_t>(count)));
}

mr::Ref<Text::Encoding> StringWriter::get_Encoding()
{
    return Text::Encoding::get_Unicode();
}

mr::String StringWriter::ToString()
{
    return builder->ToString();
}

}  // namespace System::IO
