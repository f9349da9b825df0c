/*
 * Turns files, callbacks and sound banks into decoders that deliver interleaved float frames. A
 * ByteView is a window onto a reference-counted ByteFile; the decoder classes take over a view and
 * close it when destroyed. OpenDecoder looks at the first bytes to choose between vorbisfile and
 * libsndfile, while raw PCM and user callbacks are chosen by the request. A sound bank is read
 * with ReadSoundBank, which checks each entry, and OpenSoundBankEntry then opens one entry as a
 * view inside the container. The library callbacks remember the first read error, so a broken file
 * is told apart from a wrong format.
 */
#include "Platform/AudioKit/AudioKitDecoders.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/AudioKitPCM.h"

namespace audiokit
{
// One open file shared by the views made from it; the last view to close also closes the handle.
// The reference count and the position are plain values, so views of the same file must not be
// used on two threads at once.
struct ByteFile
{
    FileCallbacks callbacks;
    void* handle = nullptr;
    void* userdata = nullptr;
    uint64_t size = 0;
    uint64_t position = 0; ///< where the file's read position is now
    int references = 1;
};

namespace
{
// The layer's own file reading, when no callbacks are installed.
AudioKitResult StdioOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    // A null name is answered like a file that does not exist.
    FILE* file = name ? std::fopen(name, "rb") : nullptr;
    if (!file)
        return AUDIOKIT_ERR_FILE_NOTFOUND;
    // Seeking to the end is how the size is measured. The rewind afterwards matters, because a new
    // ByteFile assumes that its read position is 0.
    if (std::fseek(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return AUDIOKIT_ERR_FILE_BAD;
    }
    const long size = std::ftell(file);
    std::rewind(file);
    // The size is reported through an unsigned int, so a length above 0xFFFFFFFF cannot be
    // expressed and is refused.
    if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul)
    {
        std::fclose(file);
        return size < 0 ? AUDIOKIT_ERR_FILE_BAD : AUDIOKIT_ERR_FILE_TOO_LARGE;
    }
    *filesize = static_cast<unsigned int>(size);
    *handle = file;
    return AUDIOKIT_OK;
}

AudioKitResult StdioClose(void* handle, void*)
{
    return handle && std::fclose(static_cast<FILE*>(handle)) == 0 ? AUDIOKIT_OK : AUDIOKIT_ERR_FILE_BAD;
}

AudioKitResult StdioRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    if (!handle)
        return AUDIOKIT_ERR_INTERNAL;
    const size_t got = std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    *read = static_cast<unsigned int>(got);
    // A short read is either an I/O error or the end of the file, and ferror tells which. The
    // number of bytes read is reported before that, so a partial read still counts.
    if (got < size)
        return std::ferror(static_cast<FILE*>(handle)) ? AUDIOKIT_ERR_FILE_BAD : AUDIOKIT_ERR_FILE_EOF;
    return AUDIOKIT_OK;
}

AudioKitResult StdioSeek(void* handle, unsigned int position, void*)
{
    if (!handle)
        return AUDIOKIT_ERR_INTERNAL;
    return std::fseek(static_cast<FILE*>(handle), static_cast<long>(position), SEEK_SET) == 0 ? AUDIOKIT_OK : AUDIOKIT_ERR_FILE_BAD;
}

// Gives up one reference, and does nothing for null. The handle is closed with the same callbacks
// and userdata it was opened with.
void ReleaseByteFile(ByteFile* file)
{
    if (!file || --file->references > 0)
        return;
    if (file->handle)
        file->callbacks.close(file->handle, file->userdata);
    Delete(file);
}
} // namespace

bool ValidChannelsAndRate(int channels, int rate)
{
    return channels >= 1 && channels <= kAudioKitMaxChannels && rate >= 1 && rate <= kAudioKitMaxRate;
}

// Opens a file and makes the first view on it. A length of 0 means up to the end: offset 100 in a
// file of 1000 bytes gives a view of 900 bytes based at 100.
AudioKitResult OpenByteView(const FileCallbacks& given, const char* name, uint64_t offset, uint64_t length, ByteView* view)
{
    FileCallbacks callbacks = given;
    // Without an open callback the whole set is replaced, so a handle from stdio never meets
    // somebody else's read or seek. With one, close, read and seek are required too.
    if (!callbacks.open)
        callbacks = FileCallbacks{&StdioOpen, &StdioClose, &StdioRead, &StdioSeek, nullptr};
    if (!callbacks.close || !callbacks.read || !callbacks.seek)
        return AUDIOKIT_ERR_INVALID_PARAM;
    ByteFile* file = New<ByteFile>(AUDIOKIT_MEMORY_STREAM_FILE);
    if (!file)
        return AUDIOKIT_ERR_MEMORY;
    file->callbacks = callbacks;
    // Starts as the installed userdata; open gets its address and may replace it for this file,
    // and later calls pass the value kept here.
    file->userdata = callbacks.userdata;
    unsigned int size = 0;
    AudioKitResult result = callbacks.open(name, 0, &size, &file->handle, &file->userdata);
    if (result != AUDIOKIT_OK)
    {
        // A failed open leaves nothing to close, so the object is deleted directly instead of
        // going through ReleaseByteFile.
        file->handle = nullptr;
        Delete(file);
        return result;
    }
    file->size = size;
    // Compares the length with what remains after offset instead of adding the two, so huge values
    // cannot wrap around and pass.
    if (offset > file->size || (length != 0 && length > file->size - offset))
    {
        Log(AUDIOKIT_LOG_ERROR, "\"%s\": the byte range %llu+%llu lies past the file's end (%llu bytes)", name ? name : "",
            static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length), static_cast<unsigned long long>(file->size));
        ReleaseByteFile(file);
        return AUDIOKIT_ERR_DATA;
    }
    *view = ByteView{file, offset, length != 0 ? length : file->size - offset, 0};
    return AUDIOKIT_OK;
}

// Makes a window inside another view, with offset counted from the parent's start. The new view
// holds its own reference, so it may outlive the parent and has to be closed itself. Here a length
// of 0 is an empty view, not the rest of the file.
AudioKitResult SubView(const ByteView& parent, uint64_t offset, uint64_t length, ByteView* view)
{
    if (!parent.file || offset > parent.size || length > parent.size - offset)
        return AUDIOKIT_ERR_DATA;
    parent.file->references++;
    *view = ByteView{parent.file, parent.base + offset, length, 0};
    return AUDIOKIT_OK;
}

// Reads from the view's position, cut off at the view's end. At or past the end the answer is OK
// with 0 bytes; bytes missing from the file before the view's end give FILE_EOF. After a failure
// got may still be above 0, and both positions have moved by that much.
AudioKitResult ReadBytes(ByteView& view, void* buffer, uint64_t size, uint64_t* got)
{
    *got = 0;
    if (!view.file)
        return AUDIOKIT_ERR_INTERNAL;
    if (view.position >= view.size)
        return AUDIOKIT_OK;
    if (size > view.size - view.position)
        size = view.size - view.position;
    ByteFile& file = *view.file;
    const uint64_t absolute = view.base + view.position;
    if (absolute > 0xFFFFFFFFull)
        return AUDIOKIT_ERR_FILE_TOO_LARGE;
    // Views of one file share its read position, so a seek is issued only when another view or a
    // view seek has moved it. With base 1000 and position 20 the wanted byte is 1020; if the file
    // already stands there, no callback runs.
    if (file.position != absolute)
    {
        const AudioKitResult seek = file.callbacks.seek(file.handle, static_cast<unsigned int>(absolute), file.userdata);
        if (seek != AUDIOKIT_OK)
            return seek;
        file.position = absolute;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        // The read callback takes an unsigned int, so a large request is split into pieces of at
        // most 0x10000000 bytes (256 MiB).
        const unsigned int ask = size > 0x10000000u ? 0x10000000u : static_cast<unsigned int>(size);
        unsigned int read = 0;
        const AudioKitResult result = file.callbacks.read(file.handle, out, ask, &read, file.userdata);
        // A callback claiming more than was asked for is stopped before the claim can move the
        // pointers and counters.
        if (read > ask)
            return AUDIOKIT_ERR_INTERNAL;
        // Advanced before the result is looked at, because a failing read may have delivered some
        // bytes and the file then stands behind them.
        file.position += read;
        view.position += read;
        *got += read;
        out += read;
        size -= read;
        if (result == AUDIOKIT_ERR_FILE_EOF || (result == AUDIOKIT_OK && read == 0))
            // The file ends here: what arrived counts, but ending before the size the open
            // callback stated means the bytes were cut short.
            return size > 0 ? AUDIOKIT_ERR_FILE_EOF : AUDIOKIT_OK;
        if (result != AUDIOKIT_OK)
            return result;
    }
    return AUDIOKIT_OK;
}

// The view is reset afterwards, so closing it a second time finds no file and does nothing.
void CloseByteView(ByteView& view)
{
    ReleaseByteFile(view.file);
    view = ByteView{};
}

namespace
{
// ---- libsndfile over a view --------------------------------------------------------------------
class SndfileDecoder final : public Decoder
{
public:
    // Takes the file reference over and empties the caller's view, so exactly one of them closes
    // it.
    explicit SndfileDecoder(ByteView& view) : m_View(view) { view = ByteView{}; }
    ~SndfileDecoder() override
    {
        // libsndfile goes first, since it reads through callbacks that use m_View.
        if (m_File)
            sf_close(m_File);
        CloseByteView(m_View);
    }

    AudioKitResult Open()
    {
        // The table routes libsndfile's file access to m_View. The object's address is passed as
        // user data, so the decoder must stay where it is while the file is open.
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* self) -> sf_count_t { return static_cast<sf_count_t>(static_cast<SndfileDecoder*>(self)->m_View.size); };
        io.seek = [](sf_count_t offset, int whence, void* self) -> sf_count_t {
            ByteView& v = static_cast<SndfileDecoder*>(self)->m_View;
            sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<sf_count_t>(v.position) : static_cast<sf_count_t>(v.size);
            const sf_count_t target = base + offset;
            // A target before the start is refused. One past the end is accepted, and ReadBytes
            // then delivers 0 bytes there.
            if (target < 0)
                return -1;
            v.position = static_cast<uint64_t>(target);
            return target;
        };
        io.read = [](void* buffer, sf_count_t count, void* self) -> sf_count_t {
            auto* decoder = static_cast<SndfileDecoder*>(self);
            uint64_t got = 0;
            const AudioKitResult result = ReadBytes(decoder->m_View, buffer, count > 0 ? static_cast<uint64_t>(count) : 0, &got);
            // libsndfile sees nothing but a short count, so the cause is kept here. The first
            // error stays, because later ones tend to follow from it.
            if (result != AUDIOKIT_OK && decoder->m_IOError == AUDIOKIT_OK)
                decoder->m_IOError = result;
            return static_cast<sf_count_t>(got);
        };
        // The file is opened for reading, so nothing is ever written.
        io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
        io.tell = [](void* self) -> sf_count_t { return static_cast<sf_count_t>(static_cast<SndfileDecoder*>(self)->m_View.position); };
        SF_INFO info{};
        m_File = sf_open_virtual(&io, SFM_READ, &info, this);
        // An I/O error wins even when libsndfile managed to open the file, and it replaces the
        // FORMAT answer that a failed open would otherwise give.
        if (!m_File || m_IOError != AUDIOKIT_OK)
            return m_IOError != AUDIOKIT_OK ? m_IOError : AUDIOKIT_ERR_FORMAT;
        // The callbacks above capture nothing; libsndfile keeps its own copy of the table.
        const int major = info.format & SF_FORMAT_TYPEMASK;
        const int minor = info.format & SF_FORMAT_SUBMASK;
        m_Format.channels = info.channels;
        m_Format.rate = info.samplerate;
        m_Format.type = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ? AUDIOKIT_SOUND_TYPE_WAV
                        : major == SF_FORMAT_AIFF                                                    ? AUDIOKIT_SOUND_TYPE_AIFF
                        : major == SF_FORMAT_FLAC                                                    ? AUDIOKIT_SOUND_TYPE_FLAC
                        : major == SF_FORMAT_MPEG                                                    ? AUDIOKIT_SOUND_TYPE_MPEG
                                                                                                     : AUDIOKIT_SOUND_TYPE_UNKNOWN;
        // Describes how the samples are stored, not what Read delivers, which is always float.
        // Encodings without a plain PCM width are reported as 32-bit float.
        switch (minor)
        {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: m_Format.format = AUDIOKIT_SOUND_FORMAT_PCM8; m_Format.bits = 8; break;
        case SF_FORMAT_PCM_16: m_Format.format = AUDIOKIT_SOUND_FORMAT_PCM16; m_Format.bits = 16; break;
        case SF_FORMAT_PCM_24: m_Format.format = AUDIOKIT_SOUND_FORMAT_PCM24; m_Format.bits = 24; break;
        case SF_FORMAT_PCM_32: m_Format.format = AUDIOKIT_SOUND_FORMAT_PCM32; m_Format.bits = 32; break;
        default: m_Format.format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT; m_Format.bits = 32; break;
        }
        // 0xFFFFFFFF is kept free, because as a frame count it stands for an unlimited length in
        // UserDecoder.
        if (info.frames < 0 || info.frames >= 0xFFFFFFFF)
            return AUDIOKIT_ERR_DATA;
        m_Format.frames = static_cast<uint32_t>(info.frames);
        m_Format.seekable = info.seekable != 0;
        return AUDIOKIT_OK;
    }

    long Read(float* destination, uint32_t frames) override
    {
        const sf_count_t got = sf_readf_float(m_File, destination, frames);
        // The stored error is never cleared, so after one failed read every later Read answers -1
        // as well.
        if (m_IOError != AUDIOKIT_OK)
            return -1;
        return got < 0 ? -1 : static_cast<long>(got);
    }

    // Succeeds only when libsndfile lands exactly on the requested frame.
    bool Seek(uint32_t frame) override { return sf_seek(m_File, frame, SEEK_SET) == static_cast<sf_count_t>(frame); }

private:
    ByteView m_View;
    SNDFILE* m_File = nullptr;
    AudioKitResult m_IOError = AUDIOKIT_OK;
};

// ---- libvorbisfile over a view ------------------------------------------------------------------
class VorbisDecoder final : public Decoder
{
public:
    explicit VorbisDecoder(ByteView& view) : m_View(view) { view = ByteView{}; }
    ~VorbisDecoder() override
    {
        // Only a successful open sets m_Open, so ov_clear is not called on a file that vorbisfile
        // never opened.
        if (m_Open)
            ov_clear(&m_File);
        CloseByteView(m_View);
    }

    AudioKitResult Open()
    {
        ov_callbacks callbacks{};
        callbacks.read_func = [](void* buffer, size_t size, size_t count, void* self) -> size_t {
            auto* decoder = static_cast<VorbisDecoder*>(self);
            uint64_t got = 0;
            // Keeps the division in the return value from dividing by zero.
            if (size == 0)
                return 0;
            const AudioKitResult result = ReadBytes(decoder->m_View, buffer, uint64_t(size) * count, &got);
            if (result != AUDIOKIT_OK)
            {
                if (decoder->m_IOError == AUDIOKIT_OK)
                    decoder->m_IOError = result;
                // vorbisfile takes a return of 0 for the end of the data unless errno is set, so a
                // real error has to be announced this way.
                errno = EIO;
            }
            // The callback answers in items, as fread does, so the byte count is divided by the
            // item size.
            return static_cast<size_t>(got / size);
        };
        callbacks.seek_func = [](void* self, ogg_int64_t offset, int whence) -> int {
            ByteView& v = static_cast<VorbisDecoder*>(self)->m_View;
            const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(v.position) : static_cast<int64_t>(v.size);
            const int64_t target = base + offset;
            // Refuses targets past the end, unlike the libsndfile callback above; the end itself
            // is allowed, since vorbisfile seeks there to learn the length.
            if (target < 0 || static_cast<uint64_t>(target) > v.size)
                return -1;
            v.position = static_cast<uint64_t>(target);
            return 0;
        };
        callbacks.close_func = nullptr; // the view is closed by the decoder
        callbacks.tell_func = [](void* self) -> long { return static_cast<long>(static_cast<VorbisDecoder*>(self)->m_View.position); };
        const int opened = ov_open_callbacks(this, &m_File, nullptr, 0, callbacks);
        // The most exact cause comes first: the error stored by the read callback, then
        // vorbisfile's own read error, and otherwise the data is simply not Vorbis it can open.
        if (opened < 0)
            return m_IOError != AUDIOKIT_OK ? m_IOError : opened == OV_EREAD ? AUDIOKIT_ERR_FILE_BAD : AUDIOKIT_ERR_FORMAT;
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        if (!info)
            return AUDIOKIT_ERR_FORMAT;
        m_Format.channels = info->channels;
        m_Format.rate = static_cast<int>(info->rate);
        m_Format.format = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
        m_Format.bits = 32;
        m_Format.type = AUDIOKIT_SOUND_TYPE_OGGVORBIS;
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        m_Format.seekable = ov_seekable(&m_File) != 0;
        if (total >= 0xFFFFFFFF)
            return AUDIOKIT_ERR_DATA;
        // ov_pcm_total is negative when the length cannot be known, for instance on an unseekable
        // stream; that becomes 0 frames.
        m_Format.frames = total > 0 ? static_cast<uint32_t>(total) : 0;
        return AUDIOKIT_OK;
    }

    long Read(float* destination, uint32_t frames) override
    {
        long done = 0;
        // vorbisfile returns at most one decoded packet's worth per call, often less than asked
        // for, so the loop goes on until the request is filled or the data ends.
        while (done < static_cast<long>(frames))
        {
            float** pcm = nullptr;
            int section = 0;
            const long got = ov_read_float(&m_File, &pcm, static_cast<int>(frames - done), &section);
            if (got == OV_HOLE && m_IOError == AUDIOKIT_OK)
                continue; // a gap in the data: decoding goes on after it
            // An error drops the frames already gathered in this call: the caller gets -1 and not
            // a partial count.
            if (got < 0 || m_IOError != AUDIOKIT_OK)
                return -1;
            // The end of the stream; the count so far is returned and may be 0.
            if (got == 0)
                break;
            vorbis_info* info = ov_info(&m_File, section);
            if (!info || info->channels != m_Format.channels)
                return -1; // a chained stream that changes its layout
            const int channels = m_Format.channels;
            // vorbisfile delivers one array per channel and the destination is interleaved. In
            // stereo with done at 100, sample i = 2 of channel 1 lands at (100 + 2) * 2 + 1 = 205.
            for (long i = 0; i < got; ++i)
                for (int c = 0; c < channels; ++c)
                    destination[(done + i) * channels + c] = pcm[c][i];
            done += got;
        }
        return done;
    }

    bool Seek(uint32_t frame) override { return ov_pcm_seek(&m_File, frame) == 0; }

private:
    ByteView m_View;
    OggVorbis_File m_File{};
    bool m_Open = false;
    AudioKitResult m_IOError = AUDIOKIT_OK;
};

// ---- headerless PCM ------------------------------------------------------------------------------
class RawDecoder final : public Decoder
{
public:
    // Needs at least 1 channel and a format with a known sample size, since both divide the view's
    // size; callers check them beforehand.
    RawDecoder(ByteView& view, AudioKitSoundFormat format, int channels, int rate) : m_View(view)
    {
        view = ByteView{};
        m_Format.channels = channels;
        m_Format.rate = rate;
        m_Format.format = format;
        m_Format.bits = PCMBytes(format) * 8;
        m_Format.type = AUDIOKIT_SOUND_TYPE_RAW;
        // Only whole frames count: 1003 bytes of 16-bit stereo, at 4 bytes a frame, are 250
        // frames, and the last 3 bytes are ignored. Larger counts stop at 0xFFFFFFFE, below the
        // value that means unlimited.
        const uint64_t frames = m_View.size / (uint64_t(channels) * PCMBytes(format));
        m_Format.frames = frames >= 0xFFFFFFFFull ? 0xFFFFFFFEu : static_cast<uint32_t>(frames);
    }
    ~RawDecoder() override { CloseByteView(m_View); }

    long Read(float* destination, uint32_t frames) override
    {
        const uint32_t frameBytes = m_Format.channels * PCMBytes(m_Format.format);
        uint8_t chunk[8192];
        long done = 0;
        while (done < static_cast<long>(frames))
        {
            uint32_t want = (frames - done) * frameBytes;
            // Rounds the chunk down to whole frames, so no frame is split between two reads. With
            // 12 bytes a frame, 8192 / 12 gives 682 frames, or 8184 bytes.
            if (want > sizeof(chunk))
                want = sizeof(chunk) / frameBytes * frameBytes;
            uint64_t got = 0;
            if (ReadBytes(m_View, chunk, want, &got) != AUDIOKIT_OK)
                return -1;
            const uint32_t whole = static_cast<uint32_t>(got / frameBytes);
            PCMToFloat(m_Format.format, chunk, destination + done * m_Format.channels, whole * m_Format.channels);
            done += whole;
            // Fewer bytes than asked for without an error means that the view has ended.
            if (got < want)
                break;
        }
        return done;
    }

    bool Seek(uint32_t frame) override
    {
        const uint64_t position = uint64_t(frame) * m_Format.channels * PCMBytes(m_Format.format);
        // A position equal to the size is allowed: it is the end, where Read then returns 0.
        if (position > m_View.size)
            return false;
        m_View.position = position;
        return true;
    }

private:
    ByteView m_View;
};

// ---- PCM from the sound's read callback -----------------------------------------------------------
class UserDecoder final : public Decoder
{
public:
    // Copies the description struct, so later changes to the caller's exinfo have no effect.
    // OpenUserDecoder has already made sure that exinfo, the read callback and the format are
    // usable.
    explicit UserDecoder(const DecoderRequest& request) : m_Request(request), m_Info(*request.exinfo)
    {
        m_Format.channels = m_Info.numchannels;
        m_Format.rate = m_Info.defaultfrequency;
        m_Format.format = m_Info.format;
        m_Format.bits = PCMBytes(m_Info.format) * 8;
        m_Format.type = AUDIOKIT_SOUND_TYPE_USER;
        const uint32_t frameBytes = m_Format.channels * PCMBytes(m_Format.format);
        // The length is given in bytes, so 176400 bytes of 16-bit stereo become 44100 frames. The
        // value 0xFFFFFFFF is passed through unchanged and means that the sound has no end.
        m_Format.frames = m_Info.length == 0xFFFFFFFFu ? 0xFFFFFFFFu : m_Info.length / frameBytes;
        m_Format.seekable = m_Info.pcmsetposcallback != nullptr;
    }

    long Read(float* destination, uint32_t frames) override
    {
        const uint32_t frameBytes = m_Format.channels * PCMBytes(m_Format.format);
        // A sound with a fixed length is cut off at its last frame; an unlimited one is read as
        // far as asked.
        if (m_Format.frames != 0xFFFFFFFFu && m_Position + frames > m_Format.frames)
            frames = m_Format.frames - m_Position;
        uint8_t chunk[8192];
        long done = 0;
        while (done < static_cast<long>(frames))
        {
            uint32_t count = frames - done;
            // The callback is asked for at most one chunk of whole frames at a time, which is 2048
            // frames at 4 bytes a frame.
            if (count * frameBytes > sizeof(chunk))
                count = sizeof(chunk) / frameBytes;
            std::memset(chunk, 0, count * frameBytes);
            // A callback that has nothing yet (NOTREADY) leaves silence for this part.
            m_Info.pcmreadcallback(m_Request.sound, chunk, count * frameBytes);
            PCMToFloat(m_Format.format, chunk, destination + done * m_Format.channels, count * m_Format.channels);
            done += count;
        }
        m_Position += static_cast<uint32_t>(done);
        return done;
    }

    bool Seek(uint32_t frame) override
    {
        // Without a position callback the source can only run forward, which is also why seekable
        // is false for it.
        if (!m_Info.pcmsetposcallback)
            return false;
        m_Info.pcmsetposcallback(m_Request.sound, 0, frame, AUDIOKIT_TIMEUNIT_PCM);
        m_Position = frame;
        return true;
    }

private:
    DecoderRequest m_Request;
    AudioKitCreateSoundExInfo m_Info;
    uint32_t m_Position = 0;
};

// Compares text, without its terminator, with the bytes at the given place. Data too short to hold
// it counts as no match, so callers need no length checks of their own.
bool HasBytes(const uint8_t* head, uint64_t size, uint64_t at, const char* text)
{
    const size_t n = std::strlen(text);
    return size >= at + n && std::memcmp(head + at, text, n) == 0;
}

bool IsTrackerType(AudioKitSoundType type)
{
    return type == AUDIOKIT_SOUND_TYPE_IT || type == AUDIOKIT_SOUND_TYPE_XM || type == AUDIOKIT_SOUND_TYPE_S3M || type == AUDIOKIT_SOUND_TYPE_MOD;
}

// Tracker modules and AAC have no decoder here; they are told apart so they answer FORMAT at once.
bool LooksUndecodable(const uint8_t* head, uint64_t size)
{
    if (HasBytes(head, size, 0, "IMPM") || HasBytes(head, size, 0, "Extended Module: ") || HasBytes(head, size, 44, "SCRM"))
        return true;
    // These tags lie at offset 1080, which is why OpenDecoder reads 1084 bytes.
    for (const char* tag : {"M.K.", "M!K!", "FLT4", "4CHN", "6CHN", "8CHN"})
        if (HasBytes(head, size, 1080, tag))
            return true;
    // The mask skips the version and checksum bits but requires the two layer bits to be 0. A
    // second byte of 0xF1 gives 0xF0 and matches; 0xFB, as in MP3, gives 0xF2 and does not, so MP3
    // still reaches libsndfile.
    if (size >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
        return true; // AAC in ADTS frames
    // The first box of an MP4 file carries this tag after its 4 size bytes.
    return HasBytes(head, size, 4, "ftyp");
}

// The one line every unsupported channel count or rate gives, whoever finds it.
AudioKitResult RefuseChannelsAndRate(long long channels, long long rate)
{
    Log(AUDIOKIT_LOG_ERROR, "the data has %lld channels at %lld Hz; 1 to %d channels at 1 to %d Hz are supported", channels, rate,
        kAudioKitMaxChannels, kAudioKitMaxRate);
    return AUDIOKIT_ERR_DATA;
}

// A RIFF (or RF64) WAVE file's channel count and rate from its "fmt " chunk, when the chunk lies
// in the first bytes. libsndfile refuses some absurd headers (0 channels) before the layer sees
// them, silently; reading them here gives those the same answer and line as any other.
bool ReadWavFormat(const uint8_t* head, uint64_t size, uint32_t* channels, uint32_t* rate)
{
    if (!(HasBytes(head, size, 0, "RIFF") || HasBytes(head, size, 0, "RF64")) || !HasBytes(head, size, 8, "WAVE"))
        return false;
    // Chunks start after the 12 bytes of RIFF tag, size and WAVE tag.
    uint64_t at = 12;
    while (at + 8 <= size)
    {
        const uint32_t chunkSize = uint32_t(head[at + 4]) | uint32_t(head[at + 5]) << 8 | uint32_t(head[at + 6]) << 16 | uint32_t(head[at + 7]) << 24;
        if (HasBytes(head, size, at, "fmt "))
        {
            // The rate ends at byte 16 of the chunk: 8 bytes of chunk header, 2 of format tag, 2
            // of channel count and 4 of rate. False means that nothing was learned, and the file
            // then goes on to libsndfile.
            if (at + 16 > size)
                return false;
            *channels = uint32_t(head[at + 10]) | uint32_t(head[at + 11]) << 8;
            *rate = uint32_t(head[at + 12]) | uint32_t(head[at + 13]) << 8 | uint32_t(head[at + 14]) << 16 | uint32_t(head[at + 15]) << 24;
            return true;
        }
        at += 8 + uint64_t(chunkSize) + (chunkSize & 1); // chunks are padded to even sizes
    }
    return false;
}

// Owns the decoder from here on: it is either handed out or deleted, and deleting it closes the
// view it took over. The channel and rate check sits here so that both library decoders pass it.
template <class T>
AudioKitResult FinishOpen(T* decoder, AudioKitResult result, Decoder** out)
{
    if (result == AUDIOKIT_OK && !ValidChannelsAndRate(decoder->Format().channels, decoder->Format().rate))
        result = RefuseChannelsAndRate(decoder->Format().channels, decoder->Format().rate);
    if (result != AUDIOKIT_OK)
    {
        Delete(decoder);
        return result;
    }
    *out = decoder;
    return AUDIOKIT_OK;
}
} // namespace

// Takes the view over in every case: on success the decoder holds it, on failure it has been
// closed, so the caller must not use it again.
AudioKitResult OpenDecoder(ByteView& view, const DecoderRequest& request, Decoder** decoder)
{
    *decoder = nullptr;
    // Raw data has no header to examine, so format, channels and rate must all come from the
    // request.
    if (request.mode & AUDIOKIT_OPENRAW)
    {
        const AudioKitCreateSoundExInfo* info = request.exinfo;
        if (!info || PCMBytes(info->format) == 0 || !ValidChannelsAndRate(info->numchannels, info->defaultfrequency))
        {
            CloseByteView(view);
            return AUDIOKIT_ERR_INVALID_PARAM;
        }
        auto* raw = New<RawDecoder>(AUDIOKIT_MEMORY_NORMAL, view, info->format, info->numchannels, info->defaultfrequency);
        if (!raw)
        {
            CloseByteView(view);
            return AUDIOKIT_ERR_MEMORY;
        }
        *decoder = raw;
        return AUDIOKIT_OK;
    }
    uint8_t head[1084] = {};
    uint64_t got = 0;
    AudioKitResult result = ReadBytes(view, head, sizeof(head), &got);
    // The chosen decoder has to see the data from its first byte again.
    view.position = 0;
    if (result != AUDIOKIT_OK)
    {
        CloseByteView(view);
        return result;
    }
    // The type suggested by the caller is enough for a refusal, even when the bytes do not give
    // the format away.
    if (IsTrackerType(request.suggested) || request.suggested == AUDIOKIT_SOUND_TYPE_AAC || LooksUndecodable(head, got))
    {
        CloseByteView(view);
        return AUDIOKIT_ERR_FORMAT;
    }
    if (HasBytes(head, got, 0, "OggS"))
    {
        auto* vorbis = New<VorbisDecoder>(AUDIOKIT_MEMORY_NORMAL, view);
        if (!vorbis)
        {
            CloseByteView(view);
            return AUDIOKIT_ERR_MEMORY;
        }
        return FinishOpen(vorbis, vorbis->Open(), decoder);
    }
    uint32_t wavChannels = 0, wavRate = 0;
    // A rate above 0x7FFFFFFF would not fit an int, so it is replaced with 0, which the check
    // refuses; the log line still shows the rate as stored.
    if (ReadWavFormat(head, got, &wavChannels, &wavRate) && !ValidChannelsAndRate(int(wavChannels), wavRate > 0x7FFFFFFFu ? 0 : int(wavRate)))
    {
        CloseByteView(view);
        return RefuseChannelsAndRate(wavChannels, wavRate);
    }
    // Whatever was not recognised above is left for libsndfile to accept or refuse.
    auto* sndfile = New<SndfileDecoder>(AUDIOKIT_MEMORY_NORMAL, view);
    if (!sndfile)
    {
        CloseByteView(view);
        return AUDIOKIT_ERR_MEMORY;
    }
    return FinishOpen(sndfile, sndfile->Open(), decoder);
}

// Works without a view, since the samples come from the sound's read callback. The out pointer is
// written only on success.
AudioKitResult OpenUserDecoder(const DecoderRequest& request, Decoder** decoder)
{
    const AudioKitCreateSoundExInfo* info = request.exinfo;
    if (!info || !info->pcmreadcallback || PCMBytes(info->format) == 0 || !ValidChannelsAndRate(info->numchannels, info->defaultfrequency))
        return AUDIOKIT_ERR_INVALID_PARAM;
    auto* user = New<UserDecoder>(AUDIOKIT_MEMORY_NORMAL, request);
    if (!user)
        return AUDIOKIT_ERR_MEMORY;
    *decoder = user;
    return AUDIOKIT_OK;
}

void DestroyDecoder(Decoder* decoder)
{
    Delete(decoder);
}

// ---- the sound-bank container --------------------------------------------------------------------
namespace
{
// Puts the value together byte by byte, so neither the host's byte order nor the alignment of p
// matters: 01 02 00 00 gives 513.
uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t ReadLE64(const uint8_t* p)
{
    return uint64_t(ReadLE32(p)) | uint64_t(ReadLE32(p + 4)) << 32;
}
} // namespace

// Peeks at the first 4 bytes and puts the view back at its start, so it can go on to either
// ReadSoundBank or OpenDecoder. The view stays open.
bool LooksLikeSoundBank(ByteView& view)
{
    uint8_t magic[4] = {};
    uint64_t got = 0;
    view.position = 0;
    const AudioKitResult result = ReadBytes(view, magic, 4, &got);
    view.position = 0;
    return result == AUDIOKIT_OK && got == 4 && ReadLE32(magic) == kSoundBankMagic;
}

// Reads the header and the entry table from the start of the view and checks them completely
// before handing anything out. On success the caller owns the array and releases it with Free; on
// failure it gets null and a count of 0. The view stays the caller's.
AudioKitResult ReadSoundBank(ByteView& view, const char* name, SoundBankEntry** entriesOut, uint32_t* countOut)
{
    *entriesOut = nullptr;
    *countOut = 0;
    name = name ? name : "";
    uint8_t header[kSoundBankHeaderBytes];
    uint64_t got = 0;
    view.position = 0;
    AudioKitResult result = ReadBytes(view, header, sizeof(header), &got);
    if (result != AUDIOKIT_OK)
        return result;
    // A different magic means that this is some other kind of file, so it answers FORMAT without a
    // log line. From here on the file claims to be a bank, and faults are logged as damaged data.
    if (got < 4 || ReadLE32(header) != kSoundBankMagic)
        return AUDIOKIT_ERR_FORMAT;
    if (got < sizeof(header))
    {
        Log(AUDIOKIT_LOG_ERROR, "sound bank \"%s\": the header is cut short (%llu of %u bytes)", name, static_cast<unsigned long long>(got), kSoundBankHeaderBytes);
        return AUDIOKIT_ERR_DATA;
    }
    const uint32_t version = ReadLE32(header + 4);
    const uint32_t count = ReadLE32(header + 8);
    if (version != kSoundBankVersion)
    {
        Log(AUDIOKIT_LOG_ERROR, "sound bank \"%s\": version %u is not supported (only %u)", name, version, kSoundBankVersion);
        return AUDIOKIT_ERR_DATA;
    }
    // The whole header was read, so the size is at least that large and the subtraction cannot
    // wrap. The claimed count is held against the room for entries before any memory is allocated
    // for it.
    const uint64_t room = (view.size - kSoundBankHeaderBytes) / kSoundBankEntryBytes;
    if (count > room || count > kSoundBankMaxEntries)
    {
        Log(AUDIOKIT_LOG_ERROR, "sound bank \"%s\": %u sub-sounds claimed, but the bytes hold at most %llu (limit %u)", name, count,
            static_cast<unsigned long long>(room), kSoundBankMaxEntries);
        return AUDIOKIT_ERR_DATA;
    }
    // An empty bank still gets room for one entry, so a successful call always returns a non-null
    // array.
    auto* entries = static_cast<SoundBankEntry*>(Allocate(sizeof(SoundBankEntry) * (count ? count : 1), AUDIOKIT_MEMORY_NORMAL));
    if (!entries)
        return AUDIOKIT_ERR_MEMORY;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t raw[kSoundBankEntryBytes];
        // Entries follow the header without a gap, and each read moves the view on to the next
        // one.
        result = ReadBytes(view, raw, sizeof(raw), &got);
        if (result == AUDIOKIT_OK && got != sizeof(raw))
            result = AUDIOKIT_ERR_DATA;
        if (result != AUDIOKIT_OK)
        {
            Free(entries);
            return result;
        }
        SoundBankEntry& e = entries[i];
        e.format = ReadLE32(raw);
        e.channels = ReadLE32(raw + 4);
        e.rate = ReadLE32(raw + 8);
        // Bytes 12 to 15 of an entry are not used. The offset counts from the start of the
        // container, not from the end of the table.
        e.offset = ReadLE64(raw + 16);
        e.size = ReadLE64(raw + 24);
        // The order of the tests matters. The overflow test comes before the sum that relies on
        // it, and the channel test before the division by the frame size, which would otherwise be
        // 0. For 3 channels of 16-bit PCM a frame has 6 bytes, so 1000 bytes leave a rest of 4 and
        // are refused.
        const char* fault = nullptr;
        if (e.format != kSoundBankPCM16 && e.format != kSoundBankPCMFloat && e.format != kSoundBankEncoded)
            fault = "an unknown format";
        else if (e.channels < 1 || e.channels > static_cast<uint32_t>(kAudioKitMaxChannels))
            fault = "a channel count outside 1 to 32";
        else if (e.rate < 1 || e.rate > static_cast<uint32_t>(kAudioKitMaxRate))
            fault = "a rate outside 1 to 384000 Hz";
        else if (e.offset > UINT64_MAX - e.size)
            fault = "a byte range whose end overflows 64 bits";
        else if (e.offset + e.size > view.size || e.size == 0)
            fault = "a byte range past the container's end (or empty)";
        else if (e.format != kSoundBankEncoded && e.size % (e.channels * (e.format == kSoundBankPCM16 ? 2u : 4u)) != 0)
            fault = "PCM bytes that are not whole frames";
        if (fault)
        {
            Log(AUDIOKIT_LOG_ERROR, "sound bank \"%s\": sub-sound %u has %s (format %u, %u channels, %u Hz, bytes %llu+%llu of %llu)", name, i, fault,
                e.format, e.channels, e.rate, static_cast<unsigned long long>(e.offset), static_cast<unsigned long long>(e.size),
                static_cast<unsigned long long>(view.size));
            // One bad entry refuses the whole bank, so callers never hold a partly checked table.
            Free(entries);
            return AUDIOKIT_ERR_DATA;
        }
    }
    *entriesOut = entries;
    *countOut = count;
    return AUDIOKIT_OK;
}

// Expects an entry that ReadSoundBank has checked. The sub-view keeps the file open by its own
// reference, so the decoder may outlive the container view, and several entries can be decoded
// from the same file handle.
AudioKitResult OpenSoundBankEntry(const ByteView& container, const SoundBankEntry& entry, const DecoderRequest& request, Decoder** decoder)
{
    ByteView view;
    AudioKitResult result = SubView(container, entry.offset, entry.size, &view);
    if (result != AUDIOKIT_OK)
        return result;
    if (entry.format == kSoundBankEncoded)
    {
        DecoderRequest inner = request;
        // The raw flag and the suggested type describe the container, not the sound inside. With
        // both cleared, OpenDecoder recognises the encoded bytes by their own header.
        inner.mode &= ~AUDIOKIT_OPENRAW;
        inner.suggested = AUDIOKIT_SOUND_TYPE_UNKNOWN;
        return OpenDecoder(view, inner, decoder);
    }
    const AudioKitSoundFormat format = entry.format == kSoundBankPCM16 ? AUDIOKIT_SOUND_FORMAT_PCM16 : AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
    // PCM entries carry format, channels and rate in the table, so they skip detection and use the
    // raw decoder directly.
    auto* raw = New<RawDecoder>(AUDIOKIT_MEMORY_NORMAL, view, format, static_cast<int>(entry.channels), static_cast<int>(entry.rate));
    if (!raw)
    {
        // The decoder was not built, so the view is still held here and its reference must be
        // given back.
        CloseByteView(view);
        return AUDIOKIT_ERR_MEMORY;
    }
    *decoder = raw;
    return AUDIOKIT_OK;
}
} // namespace audiokit
