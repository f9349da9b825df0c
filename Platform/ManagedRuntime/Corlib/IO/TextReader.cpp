#include "Platform/ManagedRuntime/Corlib/IO/TextReader.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"

#include <cstring>

MR_DESCRIBE(System::IO::TextReader, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "TextReader").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    c.Implements<System::IDisposable>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Peek, mr::Public).Virtual();
    MR_METHOD_SIG(c, Read, mr::Public, int32_t()).Virtual();
    MR_METHOD_SIG(c, Read, mr::Public, int32_t(mr::Array<char16_t>, int32_t, int32_t)).Virtual();
    MR_METHOD(c, ReadLine, mr::Public).Virtual();
    MR_METHOD(c, ReadToEnd, mr::Public).Virtual();
    MR_METHOD_SIG(c, Dispose, mr::Public, void());
    MR_METHOD_SIG(c, Dispose, mr::Protected, void(bool)).Virtual();
    MR_METHOD(c, Close, mr::Public).Virtual();
}

MR_DESCRIBE(System::IO::StreamReader, c)
{
    using Enc = mr::Ref<System::Text::Encoding>;
    using S = mr::Ref<System::IO::Stream>;
    c.Name(mr::kCorlibImageName, "System.IO", "StreamReader").Serializable();
    MR_FIELD(c, stream, mr::Private);
    MR_FIELD(c, encoding, mr::Private);
    MR_FIELD(c, byteBuffer, mr::Private);
    MR_FIELD(c, charBuffer, mr::Private);
    MR_FIELD(c, byteLength, mr::Private);
    MR_FIELD(c, charPos, mr::Private);
    MR_FIELD(c, charLength, mr::Private);
    MR_FIELD(c, detectEncoding, mr::Private);
    MR_FIELD(c, checkPreamble, mr::Private);
    MR_FIELD(c, atStreamEnd, mr::Private);
    MR_FIELD(c, closable, mr::Private);
    MR_CTOR_SIG(c, ctor, void(S));
    MR_CTOR_SIG(c, ctor, void(S, bool));
    MR_CTOR_SIG(c, ctor, void(S, Enc));
    MR_CTOR_SIG(c, ctor, void(S, Enc, bool));
    MR_CTOR_SIG(c, ctor, void(S, Enc, bool, int32_t));
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::String, Enc, bool));
    MR_PROPERTY_GET(c, EndOfStream);
    MR_PROPERTY_GET(c, CurrentEncoding);
    MR_PROPERTY_GET(c, BaseStream);
}

MR_DESCRIBE(System::IO::StringReader, c)
{
    c.Name(mr::kCorlibImageName, "System.IO", "StringReader").Serializable();
    MR_FIELD(c, text, mr::Private);
    MR_FIELD(c, pos, mr::Private);
    MR_CTOR(c, ctor);
}

namespace mr {

void AppendLineUnits(std::u16string& line, std::u16string_view units)
{
    if (line.size() + units.size() > static_cast<size_t>(kMaxStringLength))
        ThrowOutOfMemory();
    line.append(units);
}

}  // namespace mr

namespace {

// Reads what the stream gives into bytes[0…count); 0 at its end.
int32_t ReaderTakeBytes(System::IO::Stream* stream, mr::Array<uint8_t> buffer, int32_t offset, int32_t count)
{
    if (auto* file = dynamic_cast<System::IO::FileStream*>(stream))
        return static_cast<int32_t>(file->ReadBytes(buffer.Data() + offset, static_cast<size_t>(count)));
    return stream->Read(buffer, offset, count);
}

}  // namespace

namespace System::IO {

// ---- TextReader ----

int32_t TextReader::Read(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    int32_t n = 0;
    for (; n < count; ++n) {
        int32_t c = Read();
        if (c < 0)
            break;
        buffer.Data()[index + n] = static_cast<char16_t>(c);
    }
    return n;
}

mr::String TextReader::ReadLine()
{
    std::u16string line;
    for (;;) {
        int32_t c = Read();
        if (c < 0)
            return line.empty() ? mr::String() : mr::String::FromUtf16(line.data(), line.size());
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && Peek() == u'\n')
                Read();
            return mr::String::FromUtf16(line.data(), line.size());
        }
        char16_t unit = static_cast<char16_t>(c);
        mr::AppendLineUnits(line, std::u16string_view(&unit, 1));
    }
}

mr::String TextReader::ReadToEnd()
{
    std::u16string text;
    for (int32_t c; (c = Read()) >= 0;) {
        char16_t unit = static_cast<char16_t>(c);
        mr::AppendLineUnits(text, std::u16string_view(&unit, 1));
    }
    return mr::String::FromUtf16(text.data(), text.size());
}

// ---- StreamReader ----

void StreamReader::ctor(mr::Ref<Stream> source)
{
    ctor(source, Text::Encoding::get_UTF8(), true, kDefaultBufferSize);
}

void StreamReader::ctor(mr::Ref<Stream> source, bool detectEncodingFromByteOrderMarks)
{
    ctor(source, Text::Encoding::get_UTF8(), detectEncodingFromByteOrderMarks, kDefaultBufferSize);
}

void StreamReader::ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding)
{
    ctor(source, textEncoding, true, kDefaultBufferSize);
}

void StreamReader::ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks)
{
    ctor(source, textEncoding, detectEncodingFromByteOrderMarks, kDefaultBufferSize);
}

void StreamReader::ctor(mr::Ref<Stream> source, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks,
                        int32_t bufferSize)
{
    Base::ctor();
    if (!source)
        mr::Throw(mr::CreateArgumentNullException("stream"));
    if (!textEncoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    if (bufferSize <= 0)
        mr::Throw<ArgumentOutOfRangeException>(mr::String::FromUtf8("bufferSize"), mr::String::FromUtf8("Positive number required."));
    if (!source->get_CanRead())
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Stream was not readable."));
    bufferSize = std::max(bufferSize, 128);
    stream = source;
    encoding = textEncoding;
    byteBuffer = mr::Array<uint8_t>::New(bufferSize);
    // Decoding never yields more characters than bytes, plus one for a trailing odd byte.
    charBuffer = mr::Array<char16_t>::New(bufferSize + 1);
    detectEncoding = detectEncodingFromByteOrderMarks;
    checkPreamble = !textEncoding->PreambleBytes().empty();
    closable = true;
}

void StreamReader::ctor(mr::String path)
{
    ctor(path, Text::Encoding::get_UTF8(), true);
}

void StreamReader::ctor(mr::String path, mr::Ref<Text::Encoding> textEncoding, bool detectEncodingFromByteOrderMarks)
{
    if (!textEncoding)
        mr::Throw(mr::CreateArgumentNullException("encoding"));
    mr::Ref<FileStream> file = mr::New<FileStream>(path, FileMode::Open, FileAccess::Read);
    ctor(mr::Ref<Stream>(file), textEncoding, detectEncodingFromByteOrderMarks, kDefaultBufferSize);
}

void StreamReader::CheckOpen()
{
    if (!stream)
        mr::ThrowObjectDisposed(nullptr, "Cannot read from a closed TextReader.");
}

void StreamReader::DetectPreamble(int32_t& start)
{
    const uint8_t* b = byteBuffer.Data();
    if (detectEncoding) {
        detectEncoding = false;
        if (byteLength >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            encoding = Text::Encoding::get_UTF8();
            start = 3;
        } else if (byteLength >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            encoding = Text::Encoding::get_Unicode();
            start = 2;
        } else if (byteLength >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            encoding = Text::Encoding::get_BigEndianUnicode();
            start = 2;
        }
        if (start > 0) {
            checkPreamble = false;
            return;
        }
    }
    if (checkPreamble) {
        // The given encoding's own preamble is skipped, not read as text.
        checkPreamble = false;
        std::string_view p = encoding->PreambleBytes();
        if (p.size() <= static_cast<size_t>(byteLength) && std::memcmp(b, p.data(), p.size()) == 0)
            start = static_cast<int32_t>(p.size());
    }
}

bool StreamReader::Fill()
{
    charPos = charLength = 0;
    const bool first = detectEncoding || checkPreamble;
    const int32_t capacity = byteBuffer.get_Length();
    while (!atStreamEnd) {
        int32_t n = ReaderTakeBytes(stream.get(), byteBuffer, byteLength, capacity - byteLength);
        if (n <= 0)
            atStreamEnd = true;
        else
            byteLength += n;
        // A byte-order mark is looked for once at least three bytes (or all there is) are in.
        if (first && byteLength < 3 && !atStreamEnd)
            continue;
        int32_t start = 0;
        if (first)
            DetectPreamble(start);
        const uint8_t* bytes = byteBuffer.Data() + start;
        size_t available = static_cast<size_t>(byteLength - start);
        size_t ready = atStreamEnd ? available : encoding->CompletePrefix(bytes, available);
        charLength = static_cast<int32_t>(encoding->DecodeTo(bytes, ready, charBuffer.Data()));
        size_t rest = available - ready;
        std::memmove(byteBuffer.Data(), bytes + ready, rest);
        byteLength = static_cast<int32_t>(rest);
        if (charLength > 0)
            return true;
    }
    if (byteLength > 0) {
        charLength = static_cast<int32_t>(encoding->DecodeTo(byteBuffer.Data(), static_cast<size_t>(byteLength), charBuffer.Data()));
        byteLength = 0;
    }
    return charLength > 0;
}

int32_t StreamReader::Peek()
{
    CheckOpen();
    if (charPos == charLength && !Fill())
        return -1;
    return charBuffer.Data()[charPos];
}

int32_t StreamReader::Read()
{
    CheckOpen();
    if (charPos == charLength && !Fill())
        return -1;
    return charBuffer.Data()[charPos++];
}

int32_t StreamReader::Read(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    CheckOpen();
    int32_t done = 0;
    while (done < count) {
        if (charPos == charLength && !Fill())
            break;
        int32_t n = std::min(count - done, charLength - charPos);
        std::memcpy(buffer.Data() + index + done, charBuffer.Data() + charPos, static_cast<size_t>(n) * sizeof(char16_t));
        charPos += n;
        done += n;
        // Give back what is buffered rather than block for more (a network stream may wait).
        if (charPos == charLength)
            break;
    }
    return done;
}

mr::String StreamReader::ReadLine()
{
    CheckOpen();
    if (charPos == charLength && !Fill())
        return mr::String();
    std::u16string line;
    for (;;) {
        const char16_t* chars = charBuffer.Data();
        int32_t i = charPos;
        while (i < charLength && chars[i] != u'\n' && chars[i] != u'\r')
            ++i;
        mr::AppendLineUnits(line, std::u16string_view(chars + charPos, static_cast<size_t>(i - charPos)));
        if (i < charLength) {
            char16_t end = chars[i];
            charPos = i + 1;
            if (end == u'\r' && (charPos < charLength || Fill()) && charBuffer.Data()[charPos] == u'\n')
                ++charPos;
            return mr::String::FromUtf16(line.data(), line.size());
        }
        charPos = charLength;
        if (!Fill())
            return mr::String::FromUtf16(line.data(), line.size());
    }
}

mr::String StreamReader::ReadToEnd()
{
    CheckOpen();
    std::u16string text;
    do {
        mr::AppendLineUnits(text, std::u16string_view(charBuffer.Data() + charPos, static_cast<size_t>(charLength - charPos)));
        charPos = charLength;
    } while (Fill());
    return mr::String::FromUtf16(text.data(), text.size());
}

bool StreamReader::get_EndOfStream()
{
    CheckOpen();
    return charPos == charLength && !Fill();
}

void StreamReader::Dispose(bool)
{
    if (!stream)
        return;
    mr::Ref<Stream> source = stream;
    stream = nullptr;
    charPos = charLength = 0;
    if (closable)
        source->Close();
}

// ---- StringReader ----

void StringReader::ctor(mr::String s)
{
    Base::ctor();
    if (!s)
        mr::Throw(mr::CreateArgumentNullException("s"));
    text = s;
}

void StringReader::CheckOpen()
{
    if (!text)
        mr::ThrowObjectDisposed(nullptr, "Cannot read from a closed TextReader.");
}

int32_t StringReader::Peek()
{
    CheckOpen();
    return pos < text.get_Length() ? text.View()[static_cast<size_t>(pos)] : -1;
}

int32_t StringReader::Read()
{
    CheckOpen();
    return pos < text.get_Length() ? text.View()[static_cast<size_t>(pos++)] : -1;
}

int32_t StringReader::Read(mr::Array<char16_t> buffer, int32_t index, int32_t count)
{
    mr::CheckBufferRange(buffer.ObjectStart(), buffer ? buffer.get_Length() : 0, index, count, "buffer", false);
    CheckOpen();
    int32_t n = std::min(count, text.get_Length() - pos);
    std::memcpy(buffer.Data() + index, text.View().data() + pos, static_cast<size_t>(n) * sizeof(char16_t));
    pos += n;
    return n;
}

mr::String StringReader::ReadLine()
{
    CheckOpen();
    std::u16string_view v = text.View();
    if (static_cast<size_t>(pos) >= v.size())
        return mr::String();
    size_t end = v.find_first_of(u"\r\n", static_cast<size_t>(pos));
    if (end == std::u16string_view::npos)
        end = v.size();
    mr::String line = text.Substring(pos, static_cast<int32_t>(end) - pos);
    pos = static_cast<int32_t>(end);
    if (end < v.size()) {
        ++pos;
        if (v[end] == u'\r' && end + 1 < v.size() && v[end + 1] == u'\n')
            ++pos;
    }
    return line;
}

mr::String StringReader::ReadToEnd()
{
    CheckOpen();
    mr::String rest = text.Substring(pos);
    pos = text.get_Length();
    return rest;
}

}  // namespace System::IO
