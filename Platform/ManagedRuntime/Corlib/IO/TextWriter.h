// Text writers: the abstract System.IO.TextWriter (everything goes through the virtual
// Write(char) and Write(string), so a subclass overriding those two receives all text),
// StreamWriter (encodes into a stream; the encoding's preamble only at stream position 0) and
// StringWriter (into a StringBuilder). A writer is used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"

namespace System::IO {

class TextWriter : public mr::Object, public IDisposable {
    MR_CLASS(TextWriter, mr::Object)
public:
    mr::String coreNewLine;

    void ctor();  // NewLine "\n"

    virtual void Write(char16_t value);  // the base writes nothing
    virtual void Write(mr::String value);  // each character through Write(char); null writes nothing
    virtual void Write(mr::Array<char16_t> buffer);
    virtual void Write(mr::Array<char16_t> buffer, int32_t index, int32_t count);
    virtual void Write(mr::Ref<mr::Object> value);  // its ToString(); null writes nothing
    virtual void WriteLine();
    virtual void WriteLine(mr::String value);
    virtual void WriteLine(mr::Ref<mr::Object> value);
    virtual mr::Ref<Text::Encoding> get_Encoding() = 0;
    virtual mr::String get_NewLine() { return coreNewLine; }
    virtual void set_NewLine(mr::String value);  // null: "\n"
    virtual void Flush() {}
    void Dispose() override { Dispose(true); }
    virtual void Close() { Dispose(true); }
    virtual void Dispose(bool disposing) { (void)disposing; }
};

class StreamWriter : public TextWriter {
    MR_CLASS(StreamWriter, TextWriter)
public:
    using Base::Dispose;
    static constexpr int32_t kDefaultBufferSize = 1024;

    mr::Ref<Stream> stream;
    mr::Ref<Text::Encoding> encoding;
    mr::Array<char16_t> charBuffer;
    int32_t charPos;
    bool autoFlush;
    bool haveWrittenPreamble;
    bool closable;

    // UTF-8 without preamble unless an encoding is given. A stream that cannot write:
    // ArgumentException; null stream or encoding: ArgumentNullException.
    void ctor(mr::Ref<Stream> target);
    void ctor(mr::Ref<Stream> target, mr::Ref<Text::Encoding> textEncoding);
    void ctor(mr::Ref<Stream> target, mr::Ref<Text::Encoding> textEncoding, int32_t bufferSize);
    // A file: created, or appended to; UTF-8 without preamble unless an encoding is given.
    void ctor(mr::String path);
    void ctor(mr::String path, bool append);
    void ctor(mr::String path, bool append, mr::Ref<Text::Encoding> textEncoding);

    void Write(char16_t value) override;
    void Write(mr::String value) override;
    void Write(mr::Array<char16_t> buffer, int32_t index, int32_t count) override;
    mr::Ref<Text::Encoding> get_Encoding() override { return encoding; }
    mr::Ref<Stream> get_BaseStream() { return stream; }
    bool get_AutoFlush() { return autoFlush; }
    void set_AutoFlush(bool value);
    void Flush() override;  // the buffered text, then the stream
    void Dispose(bool disposing) override;  // flushes, then closes the stream

private:
    void CheckOpen();
    void WriteUnits(std::u16string_view units);
    void FlushBuffer(bool final);
};

class StringWriter : public TextWriter {
    MR_CLASS(StringWriter, TextWriter)
public:
    using Base::Dispose;
    mr::Ref<Text::StringBuilder> builder;
    bool isOpen;

    void ctor();
    void ctor(mr::Ref<Text::StringBuilder> target);  // null: ArgumentNullException

    void Write(char16_t value) override;
    void Write(mr::String value) override;
    void Write(mr::Array<char16_t> buffer, int32_t index, int32_t count) override;
    mr::Ref<Text::Encoding> get_Encoding() override;  // UTF-16
    mr::Ref<Text::StringBuilder> GetStringBuilder() { return builder; }
    mr::String ToString() override;
    void Dispose(bool disposing) override { (void)disposing; isOpen = false; }

private:
    void CheckOpen();
};

}  // namespace System::IO
