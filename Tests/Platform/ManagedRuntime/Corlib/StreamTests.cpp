// Streams, readers and writers: one contract run against MemoryStream and FileStream (read,
// write, seek past the end, set length, disposal, unsupported operations, argument checks);
// MemoryStream growth and fixed arrays; preambles written once; line endings and byte-order
// marks; text cut across buffer refills; the console writer.
#include "Platform/ManagedRuntime/Corlib/Console.h"
#include "Platform/ManagedRuntime/Corlib/IO/File.h"
#include "Platform/ManagedRuntime/Corlib/IO/FileStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::IO::Stream;
using System::IO::MemoryStream;
using System::IO::FileStream;
using System::IO::FileMode;
using System::IO::FileAccess;
using System::IO::SeekOrigin;
using System::IO::StreamWriter;
using System::IO::StreamReader;
using System::IO::StringWriter;
using System::IO::StringReader;
using System::IO::TextWriter;
using System::IO::File;
using System::IO::IOException;

// A plain literal turns into a string_view that ends at its first zero byte, so data with embedded
// zeros needs an explicit length, as the reader cases below do with ByteArrayOf.
mr::Array<uint8_t> StreamTestBytes(std::string_view bytes)
{
    return mr::ByteArrayOf(bytes.data(), bytes.size());
}

// A negative count means the whole array. The length is given explicitly, so zero bytes inside the
// data are kept.
std::string StreamTestText(mr::Array<uint8_t> a, int32_t count = -1)
{
    return std::string(reinterpret_cast<const char*>(a.Data()), static_cast<size_t>(count < 0 ? a.get_Length() : count));
}

// The bytes a stream holds, read from its start.
std::string StreamContents(mr::Ref<Stream> s)
{
    // The position is saved and put back, so the contract can look at the contents in mid-course
    // without disturbing the steps that follow.
    int64_t at = s->get_Position();
    s->Seek(0, SeekOrigin::Begin);
    mr::Array<uint8_t> all = mr::Array<uint8_t>::New(s->get_Length());
    int32_t n = s->Read(all, 0, all.get_Length());
    s->set_Position(at);
    return StreamTestText(all, n);
}

// Each step builds on the length and position left by the one before, so the order matters. The
// factory must return a new, empty stream that can be read, written and sought.
void RunStreamContract(const std::function<mr::Ref<Stream>()>& make)
{
    mr::Ref<Stream> s = make();
    // Fatal, unlike the checks below, because without these three abilities the remaining steps
    // make no sense.
    ASSERT_TRUE(s->get_CanRead() && s->get_CanWrite() && s->get_CanSeek());
    s->Write(StreamTestBytes("hello world"), 0, 11);
    EXPECT_EQ(s->get_Length(), 11);
    EXPECT_EQ(s->get_Position(), 11);
    // Counted from the end: 11 - 5 = 6, the offset of "world".
    EXPECT_EQ(s->Seek(-5, SeekOrigin::End), 6);
    mr::Array<uint8_t> buffer = mr::Array<uint8_t>::New(16);
    // Ten bytes are asked for and five are left, so a short count is returned and no error is
    // raised. The bytes land at buffer offset 2, not 0.
    EXPECT_EQ(s->Read(buffer, 2, 10), 5);
    EXPECT_EQ(StreamTestText(buffer).substr(2, 5), "world");
    // At the end, Read reports 0 and ReadByte reports -1, which no byte value can be mistaken for.
    EXPECT_EQ(s->Read(buffer, 0, 4), 0);
    EXPECT_EQ(s->ReadByte(), -1);
    s->set_Position(0);
    EXPECT_EQ(s->ReadByte(), 'h');
    // Writing after a seek past the end fills the gap with zeros.
    EXPECT_EQ(s->Seek(3, SeekOrigin::End), 14);
    // The position is 11 + 3 = 14. Seeking alone doesn't lengthen the stream; this write fills
    // indexes 11 to 13 with zeros and makes the length 15.
    s->WriteByte('!');
    EXPECT_EQ(StreamContents(s), std::string("hello world\0\0\0!", 15));
    // The position was 15, beyond the new end, so shortening has to pull it back to 5.
    s->SetLength(5);
    EXPECT_EQ(s->get_Length(), 5);
    EXPECT_EQ(s->get_Position(), 5);
    s->SetLength(7);
    // The two bytes gained must be zeros and not the " w" that stood there before the cut, so a
    // stream that keeps its old buffer has to clear them.
    EXPECT_EQ(StreamContents(s), std::string("hello\0\0", 7));
    EXPECT_TRUE(Raises<IOException>([&] { s->Seek(-1, SeekOrigin::Begin); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { s->Seek(0, static_cast<SeekOrigin>(7)); }));
    // Argument checks of Read and Write.
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { s->Read(mr::Array<uint8_t>(), 0, 1); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { s->Read(buffer, -1, 1); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { s->Write(buffer, 0, -1); }));
    // Offset and count are each valid, but 10 + 7 goes past the 16 bytes of the buffer, which is a
    // different error from a negative argument.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { s->Write(buffer, 10, 7); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { s->SetLength(-1); }));
    // After disposal everything but Dispose throws.
    s->Dispose();
    // A second Dispose must do nothing.
    s->Dispose();
    // The ability queries still answer after disposal, with false, where the operations below
    // throw.
    EXPECT_FALSE(s->get_CanRead());
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { s->ReadByte(); }));
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { s->Write(buffer, 0, 1); }));
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { s->get_Length(); }));
}

}  // namespace

TEST(Streams, ContractOnMemoryAndFileStreams)
{
    {
        // The trace names the stream kind in any failure inside the shared contract; the braces
        // end it before the next kind runs.
        SCOPED_TRACE("MemoryStream");
        RunStreamContract([] { return mr::Ref<Stream>(mr::New<MemoryStream>()); });
    }
    TemporaryFolder folder;
    {
        SCOPED_TRACE("FileStream");
        // Create starts from an empty file, as the contract requires, and without an access
        // argument the file is open for both reading and writing.
        RunStreamContract([&] { return mr::Ref<Stream>(mr::New<FileStream>(Text((folder / "contract.bin").c_str()), FileMode::Create)); });
    }
    // Unsupported operations of a read-only file and of a fixed read-only memory stream.
    File::WriteAllBytes(Text((folder / "ro.bin").c_str()), StreamTestBytes("abc"));
    auto readOnly = mr::New<FileStream>(Text((folder / "ro.bin").c_str()), FileMode::Open, FileAccess::Read);
    // Disposes the reader at the end of the test. It is declared after the folder, so the file is
    // closed before the folder object is destroyed.
    mr::Using<FileStream> closeReadOnly(readOnly);
    EXPECT_FALSE(readOnly->get_CanWrite());
    EXPECT_TRUE(Raises<System::NotSupportedException>([&] { readOnly->WriteByte(1); }));
    EXPECT_TRUE(Raises<System::NotSupportedException>([&] { readOnly->SetLength(0); }));
    // The false makes the stream read-only. A stream built over a given array this way also
    // refuses to hand that array out, hence the access error from GetBuffer.
    auto fixedStream = mr::New<MemoryStream>(StreamTestBytes("abc"), false);
    EXPECT_TRUE(Raises<System::NotSupportedException>([&] { fixedStream->WriteByte(1); }));
    EXPECT_TRUE(Raises<System::UnauthorizedAccessException>([&] { fixedStream->GetBuffer(); }));
}

TEST(Streams, MemoryStreamGrowthAndFixedArrays)
{
    auto m = mr::New<MemoryStream>();
    EXPECT_EQ(m->get_Capacity(), 0);
    m->WriteByte(1);
    EXPECT_EQ(m->get_Capacity(), 256);
    // Brings the total to 301 bytes. The first byte raised the capacity from 0 to 256; passing 256
    // doubles it to 512.
    for (int i = 0; i < 300; ++i)
        m->WriteByte(static_cast<uint8_t>(i));
    EXPECT_EQ(m->get_Capacity(), 512);
    EXPECT_EQ(m->ToArray().get_Length(), 301);
    // GetBuffer returns the whole backing array, so its length is the capacity. Only the first 301
    // bytes are data.
    EXPECT_EQ(m->GetBuffer().get_Length(), 512);
    mr::Array<uint8_t> copy = m->ToArray();
    copy[0] = 99;
    EXPECT_EQ(m->GetBuffer()[0], 1);  // ToArray copies
    // A byte written inside the data replaces one and keeps the length; a closed stream refuses.
    m->set_Position(1);
    m->WriteByte(77);
    EXPECT_EQ(m->get_Length(), 301);
    EXPECT_EQ(m->get_Position(), 2);
    EXPECT_EQ(m->GetBuffer()[1], 77);
    m->Dispose();
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { m->WriteByte(1); }));
    // The argument sets the room reserved, not the length: the stream is still empty.
    auto sized = mr::New<MemoryStream>(1024);
    EXPECT_EQ(sized->get_Capacity(), 1024);
    EXPECT_EQ(sized->get_Length(), 0);
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { mr::New<MemoryStream>(-1); }));
    // 2^31 is one more than the largest int32_t, and positions in memory are limited to that type.
    // The cast comes before the shift because shifting a 32-bit int this far would overflow.
    EXPECT_TRUE(Raises<IOException>([&] { sized->Seek(int64_t(1) << 31, SeekOrigin::Begin); }));
    EXPECT_TRUE(Raises<IOException>([&] { sized->SetLength(int64_t(1) << 31); }));

    // Over a given array: writable in place, never growing.
    mr::Array<uint8_t> backing = StreamTestBytes("abcd");
    auto over = mr::New<MemoryStream>(backing);
    over->Seek(1, SeekOrigin::Begin);
    // Writes at indexes 1 and 2 and leaves the position at 3. The change shows in backing, so the
    // stream works on the given array itself and not on a copy.
    over->Write(StreamTestBytes("XY"), 0, 2);
    EXPECT_EQ(StreamTestText(backing), "aXYd");
    // From position 3, three bytes would end at 6, past the fixed four.
    EXPECT_TRUE(Raises<System::NotSupportedException>([&] { over->Write(StreamTestBytes("123"), 0, 3); }));
    EXPECT_TRUE(Raises<System::NotSupportedException>([&] { over->SetLength(5); }));
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { mr::New<MemoryStream>(mr::Array<uint8_t>()); }));
    over->Dispose();
    EXPECT_EQ(StreamTestText(over->ToArray()), "aXYd");  // ToArray works after disposal
}

TEST(Streams, WritersWritePreambleOnceAndFilesNone)
{
    auto m = mr::New<MemoryStream>();
    auto w = mr::New<StreamWriter>(mr::Ref<Stream>(m), System::Text::Encoding::get_UTF8());
    w->Write(Text("a"));
    w->Flush();
    w->WriteLine(Text("\xC3\xA9"));
    w->Flush();
    // The mark appears once although the writer was flushed twice, and a line ends with a single
    // "\n". The literal is split before the a because that letter is a hex digit and would
    // otherwise be read as part of the \xBF escape.
    EXPECT_EQ(StreamTestText(m->ToArray()), "\xEF\xBB\xBF" "a\xC3\xA9\n");
    // A surrogate pair split across the writer's buffer boundary is encoded whole.
    auto m2 = mr::New<MemoryStream>();
    // The last argument is a buffer of three characters: a, b and the first half of the pair fill
    // it, and the second half arrives with the next fill. The encoder has to carry the half over.
    // The false turns the preamble off.
    auto small = mr::New<StreamWriter>(mr::Ref<Stream>(m2), mr::Ref<System::Text::Encoding>(mr::New<System::Text::UTF8Encoding>(false)), 3);
    // The count is in UTF-16 units: a, b, two for the emoji, and c.
    small->Write(mr::String::FromUtf16(u"ab\U0001F600c", 5));
    small->Dispose();
    EXPECT_EQ(StreamTestText(m2->ToArray()), "ab\xF0\x9F\x98\x80" "c");
    EXPECT_FALSE(m2->get_CanRead());  // disposing the writer closed the stream
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { small->Write(u'x'); }));

    TemporaryFolder folder;
    mr::String path = Text((folder / "log.txt").c_str());
    for (const char* line : {"one", "two"}) {
        auto file = mr::New<StreamWriter>(path, true);
        // Closes the writer at the end of each pass, so the first line is in the file before the
        // second pass opens it again to append.
        mr::Using<StreamWriter> done(file);
        file->WriteLine(Text(line));
    }
    EXPECT_EQ(folder.Read("log.txt"), "one\ntwo\n");
    // With a preamble-writing encoding, appending to a file that has text adds no second one.
    File::WriteAllText(path, Text("x"), System::Text::Encoding::get_UTF8());
    File::AppendAllText(path, Text("y"), System::Text::Encoding::get_UTF8());
    EXPECT_EQ(folder.Read("log.txt"), "\xEF\xBB\xBFxy");
    // The constructor itself refuses a stream that can't be written; the error doesn't wait for
    // the first write.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { mr::New<StreamWriter>(mr::Ref<Stream>(mr::New<MemoryStream>(StreamTestBytes("a"), false))); }));

    auto sw = mr::New<StringWriter>();
    sw->Write(Text("a"));
    sw->WriteLine(mr::Box<int32_t>(5));
    sw->Write(u'z');
    EXPECT_EQ(Utf8(sw->ToString()), "a5\nz");
}

TEST(Streams, ReaderLineEndingsMarksAndRefills)
{
    // "\n", "\r\n" and a lone "\r" each end a line. A break at the very end opens no further line,
    // so "\r\n" gives one empty line and empty input gives none. The last column is the encoding
    // the reader should report.
    const struct {
        const char* bytes;
        std::vector<std::string> lines;
        const char* encoding;
    } cases[] = {
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}, "utf-8"},
        {"a\n\nb\n", {"a", "", "b"}, "utf-8"},
        {"\r\n", {""}, "utf-8"},
        {"\xEF\xBB\xBFx\xC3\xA9", {"x\xC3\xA9"}, "utf-8"},
        {"\xFF\xFEh\0i\0", {"hi"}, "utf-16"},
        {"\xFE\xFF\0h\0i", {"hi"}, "utf-16BE"},
        {"", {}, "utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        size_t length = std::strlen(c.bytes);
        // strlen stops at the first zero byte, which UTF-16 text is full of. Both such cases are
        // six bytes long, two for the mark and two for each letter; a UTF-16 case of another
        // length would need its own value here.
        if (c.bytes[0] == '\xFF' || c.bytes[0] == '\xFE')
            length = 6;
        auto reader = mr::New<StreamReader>(mr::Ref<Stream>(mr::New<MemoryStream>(mr::ByteArrayOf(c.bytes, length))));
        std::vector<std::string> lines;
        // Null ends the loop. An empty line is a non-null string, so it doesn't stop the reading
        // early.
        for (mr::String line; (line = reader->ReadLine());)
            lines.push_back(Utf8(line));
        EXPECT_EQ(lines, c.lines);
        // Checked after reading, since the encoding in use follows from the mark at the start of
        // the data.
        EXPECT_EQ(Utf8(reader->get_CurrentEncoding()->get_WebName()), c.encoding);
        EXPECT_TRUE(reader->get_EndOfStream());
        EXPECT_EQ(reader->Read(), -1);
    }
    // Without detection a UTF-16 mark is text, but the given encoding's own preamble is skipped.
    auto plain = mr::New<StreamReader>(mr::Ref<Stream>(mr::New<MemoryStream>(StreamTestBytes("\xEF\xBB\xBF" "a"))), false);
    EXPECT_EQ(Utf8(plain->ReadToEnd()), "a");

    // Multi-byte characters and "\r\n" cut by the smallest buffer refills still read whole.
    std::string text;
    // Each line takes 14 bytes: 3 for the euro sign, 4 for the emoji, 5 for " line" and 2 for the
    // break. A refill size that isn't a multiple of 14 therefore cuts successive lines at
    // different places.
    for (int i = 0; i < 200; ++i)
        text += "\xE2\x82\xAC\xF0\x9F\x98\x80 line\r\n";
    auto m = mr::New<MemoryStream>(mr::ByteArrayOf(text.data(), text.size()));
    auto r = mr::New<StreamReader>(mr::Ref<Stream>(m), System::Text::Encoding::get_UTF8(), true, 1);
    int lines = 0;
    for (mr::String line; (line = r->ReadLine()); ++lines)
        ASSERT_EQ(Utf8(line), "\xE2\x82\xAC\xF0\x9F\x98\x80 line");
    // Together with the check in the loop this covers both errors at a cut: a "\r\n" taken as two
    // breaks would show as an empty line, a lost break as a wrong text or count.
    EXPECT_EQ(lines, 200);

    auto chars = mr::New<StreamReader>(mr::Ref<Stream>(mr::New<MemoryStream>(StreamTestBytes("abcdef"))));
    mr::Array<char16_t> buffer = mr::Array<char16_t>::New(4);
    EXPECT_EQ(chars->Peek(), 'a');
    // Peek took nothing, so this read starts with a again. It fills indexes 1 to 3 and leaves
    // "def" for ReadToEnd.
    EXPECT_EQ(chars->Read(buffer, 1, 3), 3);
    EXPECT_EQ(buffer[1], u'a');
    EXPECT_EQ(buffer[3], u'c');
    EXPECT_EQ(Utf8(chars->ReadToEnd()), "def");
    // Index 2 plus count 3 is 5, past the four characters of the buffer.
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { chars->Read(buffer, 2, 3); }));
    chars->Dispose();
    EXPECT_TRUE(Raises<System::ObjectDisposedException>([&] { chars->Read(); }));

    auto sr = mr::New<StringReader>(Text("x\r\ny\rz"));
    EXPECT_EQ(Utf8(sr->ReadLine()), "x");
    EXPECT_EQ(Utf8(sr->ReadLine()), "y");
    EXPECT_EQ(sr->Peek(), 'z');
    EXPECT_EQ(Utf8(sr->ReadToEnd()), "z");
    // At the end ReadLine gives null, not an empty string.
    EXPECT_TRUE(sr->ReadLine() == nullptr);
}

namespace {
// Overrides only the character and the string write, so whatever else the console is asked to
// print has to arrive through one of these two. The bar added after each string write makes the
// borders between calls visible in the recorded text.
class ConsoleCapture : public TextWriter {
    MR_CLASS(ConsoleCapture, TextWriter)
public:
    mr::Ref<System::Text::StringBuilder> seen;
    void ctor()
    {
        Base::ctor();
        // Created after the base constructor has run and before the object is handed to the
        // console, since both writes use it without a null check.
        seen = mr::New<System::Text::StringBuilder>();
    }
    void Write(char16_t c) override { seen->Append(c); }
    void Write(mr::String s) override { seen->Append(s).operator->()->Append(u'|'); }
    mr::Ref<System::Text::Encoding> get_Encoding() override { return System::Text::Encoding::get_UTF8(); }
};
}  // namespace

MR_DESCRIBE(ConsoleCapture, c)
{
    c.Name("Fixture.dll", "CorlibTests", "ConsoleCapture");
    MR_FIELD(c, seen, mr::Private);
}

TEST(Streams, ConsoleOutIsReplaceable)
{
    // The console writer is shared by the whole process, so it is kept here and put back below
    // before any result is checked.
    mr::Ref<TextWriter> original = System::Console::get_Out();
    ASSERT_TRUE(original);
    EXPECT_EQ(Utf8(original->get_Encoding()->get_WebName()), "utf-8");
    // The console's encoding is UTF-8 without a preamble, so no byte-order mark goes out ahead of
    // the text. The instance from get_UTF8, used for the writers above, does have one.
    EXPECT_EQ(original->get_Encoding()->GetPreamble().get_Length(), 0);
    auto capture = mr::New<ConsoleCapture>();
    System::Console::SetOut(mr::Ref<TextWriter>(capture));
    System::Console::Write(Text("a"));
    System::Console::WriteLine(Text("b"));
    System::Console::Write(mr::Box<int32_t>(7));
    System::Console::Write(u'c');
    System::Console::SetOut(original);
    // WriteLine comes through as two string writes, "b" and the line break, and the boxed 7
    // arrives as text. The c has no bar because it goes through the character overload.
    EXPECT_EQ(Utf8(capture->seen->ToString()), "a|b|\n|7|c");
    EXPECT_TRUE(Raises<System::ArgumentNullException>([] { System::Console::SetOut(nullptr); }));
    // The refused null must leave the current writer in place.
    EXPECT_TRUE(System::Console::get_Out() == original);
}
