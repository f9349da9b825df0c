// Text readers: the abstract System.IO.TextReader, StreamReader (decodes a stream, detecting a
// UTF-8 or UTF-16 byte-order mark when asked; lines end at "\n", "\r\n" or "\r") and
// StringReader. A line longer than the string limit throws OutOfMemoryException. A reader is
// used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/IO/Stream.h"
#include "Platform/ManagedRuntime/Corlib/Text/Encoding.h"

namespace System::IO {

class TextReader : public mr::Object, public IDisposable {
    MR_CLASS(TextReader, mr::Object)
public:
    void ctor() { Base::ctor(); }

    virtual int32_t Peek() { return -1; }  // the next character, not consumed; -1 at the end
    virtual int32_t Read() { return -1; }  // the next character; -1 at the end
    // Up to count characters into buffer[index…]; 0 at the end.
    virtual int32_t Read(mr::Array<char16_t> buffer, int32_t index, int32_t count);
    virtual mr::String ReadLine();   // null at the end
    virtual mr::String ReadToEnd();  // "" at the end
    void Dispose() override { Dispose(true); }
    virtual void Close() { Dispose(true); }
    virtual void Dispose(bool disposing) { (void)disposing; }
};

class StreamReader : public TextReader {
    MR_CLASS(StreamReader, TextReader)
public:
    using Base::Dispose;
    static constexpr int32_t kDefaultBufferSize = 4096;

    mr::Ref<Stream> stream;
    mr::Ref<Text::Encoding> encoding;
    mr::Array<uint8_t> byteBuffer;
    mr::Array<char16_t> charBuffer;
    int32_t byteLength;  // bytes kept for the next decode (a cut character)
    int32_t charPos;
    int32_t charLength;
    bool detectEncoding;
    bool checkPreamble;
    bool atStreamEnd;
    bool closable;

    // UTF-8 with detection unless told otherwise. A stream that cannot read: ArgumentException.
    void ctor(mr::Ref<Stream> source);
    void ctor(mr::Ref<Stream> source, bool detectEncodingFromByteOrderMarks);
    void ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding);
    void ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks);
    void ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks, int32_t bufferSize);
    void ctor(mr::String path);  // a file opened for reading
    void ctor(mr::String path, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks);

    int32_t Peek() override;
    int32_t Read() override;
    int32_t Read(mr::Array<char16_t> buffer, int32_t index, int32_t count) override;
    mr::String ReadLine() override;
    mr::String ReadToEnd() override;
    bool get_EndOfStream();
    mr::Ref<Text::Encoding> get_CurrentEncoding() { return encoding; }
    mr::Ref<Stream> get_BaseStream() { return stream; }
    void Dispose(bool disposing) override;

private:
    void CheckOpen();
    bool Fill();  // decodes more characters; false at the end of the stream
    void DetectPreamble(int32_t& start);
};

class StringReader : public TextReader {
    MR_CLASS(StringReader, TextReader)
public:
    using Base::Dispose;
    mr::String text;
    int32_t pos;

    void ctor(mr::String s);  // null: ArgumentNullException

    int32_t Peek() override;
    int32_t Read() override;
    int32_t Read(mr::Array<char16_t> buffer, int32_t index, int32_t count) override;
    mr::String ReadLine() override;
    mr::String ReadToEnd() override;
    void Dispose(bool disposing) override { (void)disposing; text = nullptr; }

private:
    void CheckOpen();
};

}  // namespace System::IO

namespace mr {
// Appends units to a line being read, throwing OutOfMemoryException past the string limit.
void AppendLineUnits(std::u16string& line, std::u16string_view units);
}  // namespace mr
