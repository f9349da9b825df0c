/*
 * Decodes JPEG and PNG bytes into texture pixels by driving libjpeg and libpng through their C
 * callbacks. A decoder stores the input range, then reads the header, which creates the library
 * state and fixes the size; Decode continues from that same state, so the input bytes must stay
 * alive until it returns. PrepareTextureForDecodedImage sizes the destination between these two
 * steps. Library errors arrive by longjmp in the guarded function that is running and end up as
 * the decoder's error flag. When no decoder succeeds, DecodeImageToTexture fills the texture with
 * the built-in picture.
 */
#include "Runtime/Graphics/ImageLoading.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

// The library calls below run in frames without C++ destructors: both libraries report errors
// by longjmp, which must not pass over a frame that has objects to destroy.

namespace ImageLoadingDetail
{
// Lives in libjpeg's permanent pool, so the library frees it together with the decompressor.
struct JpegMemorySource
{
    // Must stay the first member: libjpeg hands back a jpeg_source_mgr pointer, which the
    // callbacks cast to JpegMemorySource.
    jpeg_source_mgr pub;
    // Borrowed from the decoder, which must outlive the decompressor.
    ImageDecoderInput* input;
    // Room for the two marker bytes behind a full fill, so the marker always fits.
    JOCTET buffer[kJpegMemorySourceBufferSize + 2];
};

// The jump buffer travels with the error manager, so JpegErrorExit can find it from the library's
// common pointer alone.
struct JpegErrorManager
{
    // Must stay first, because JpegErrorExit casts the address of this member to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Everything that must survive between the header step and the decode step. It is allocated
// zeroed, so a state whose setup stopped early has created false.
struct JpegState
{
    jpeg_decompress_struct decompressor;
    JpegErrorManager errors;
    // True while the decompressor exists and still has to be destroyed.
    bool created;
};

// libjpeg requires that error_exit never returns. The jump lands in whichever guarded function
// called setjmp last, so each of them sets the buffer anew before it calls the library.
void JpegErrorExit(j_common_ptr common)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(common->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr)
{
    // The loaders report through their result, not through the library's messages.
}

// Nothing to prepare here: SetJpegMemorySource has already filled the first buffer.
void JpegMemorySourceInit(j_decompress_ptr)
{
}

void JpegMemorySourceTerm(j_decompress_ptr)
{
}

// Replaces the whole buffer and always returns TRUE, so the library never suspends. An input of
// 70,000 bytes gives a fill of 65,536, then one of 4,464 + 2 = 4,466. Once the input is used up,
// each further fill is just the two marker bytes, so a truncated picture comes to an end.
boolean JpegMemorySourceFill(j_decompress_ptr decompressor)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(decompressor->src);
    size_t count = source->input->read(source->input->userData, source->buffer, kJpegMemorySourceBufferSize);
    if (count < kJpegMemorySourceBufferSize)
    {
        source->buffer[count] = 0xFF;
        source->buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    return TRUE;
}

// Skips forward across as many fills as needed. With 40 bytes buffered, a skip of 100 drops the
// 40, refills and moves 60 into the new buffer.
void JpegMemorySourceSkip(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompressor->src;
    size_t remaining = static_cast<size_t>(count);
    // Ends even when the skip runs past the input, because each refill supplies at least the two
    // marker bytes. An exact fit leaves the buffer empty, and the library asks for the next fill
    // itself.
    while (remaining > source->bytes_in_buffer)
    {
        remaining -= source->bytes_in_buffer;
        JpegMemorySourceFill(decompressor);
    }
    source->next_input_byte += remaining;
    source->bytes_in_buffer -= remaining;
}

// Creates the decompressor and stops after the header, leaving it ready for JpegDecodeGuarded. On
// false the caller releases the state, whatever stage was reached.
bool JpegReadHeaderGuarded(JpegState* state, ImageDecoderInput* input)
{
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // an error. jpeg_std_error fills in the defaults, so the two overrides come after it.
    state->decompressor.err = jpeg_std_error(&state->errors.pub);
    state->errors.pub.error_exit = &JpegErrorExit;
    state->errors.pub.output_message = &JpegOutputMessage;
    if (setjmp(state->errors.jump))
        return false;
    jpeg_create_decompress(&state->decompressor);
    // Set only once creation has returned; a jump out of creation leaves it false and
    // JpegDestroyGuarded then does nothing.
    state->created = true;
    SetJpegMemorySource(&state->decompressor, input);
    // TRUE makes a stream that holds only tables, without a picture, an error.
    if (jpeg_read_header(&state->decompressor, TRUE) != JPEG_HEADER_OK)
        return false;
    return state->decompressor.image_height != 0 && state->decompressor.image_width != 0;
}

// Runs the decompression that the header step left pending. Rows already written stay in the
// buffer when it fails, so the pixels are complete only on true.
bool JpegDecodeGuarded(JpegState* state, uint8_t* pixels, int32_t rowBytes, bool flip, J_COLOR_SPACE space, uint32_t width, uint32_t height)
{
    // The buffer set in the header step refers to a function that has returned, so it must be set
    // again here.
    if (setjmp(state->errors.jump))
        return false;
    jpeg_decompress_struct* decompressor = &state->decompressor;
    // Reading the header chose a default output space; this override must come after that and
    // before the decompression starts.
    decompressor->out_color_space = space;
    jpeg_start_decompress(decompressor);
    // The caller's buffer was sized from the header, so any other output size is refused before a
    // row is written.
    if (decompressor->output_width != width || decompressor->output_height != height)
        return false;
    while (decompressor->output_scanline < decompressor->output_height)
    {
        const uint32_t y = decompressor->output_scanline;
        // With flip and a height of 4, scanline 0 goes to row 3 and scanline 3 to row 0. The
        // 64-bit product keeps large pictures from overflowing.
        JSAMPROW row = pixels + static_cast<int64_t>(flip ? height - 1 - y : y) * rowBytes;
        if (jpeg_read_scanlines(decompressor, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(decompressor);
    return true;
}

// Destroying also frees the source manager, since that came from the decompressor's own pool.
void JpegDestroyGuarded(JpegState* state)
{
    if (!state->created)
        return;
    // Cleared first, so that an error during destruction cannot lead to a second attempt.
    state->created = false;
    if (setjmp(state->errors.jump))
        return;
    jpeg_destroy_decompress(&state->decompressor);
}

// The libpng counterpart of JpegState. The input is borrowed from the decoder that owns this
// state.
struct PngState
{
    png_structp png;
    png_infop info;
    ImageDecoderInput* input;
};

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    ImageDecoderInput* input = static_cast<ImageDecoderInput*>(png_get_io_ptr(png));
    // A short read is an error: the decoder never reads past the input.
    if (input->read(input->userData, data, length) != length)
        png_error(png, "Read Error");
}

// libpng requires that the error function does not return; the message text is dropped, as the
// loaders report through their result.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

// The version text the decoder was written against: libpng takes any 1.6 release for it.
constexpr char kPngVersionText[] = "1.6.10";

// Creates both libpng structures and reads the chunks ahead of the image data. A failure part way
// leaves the structures in the state for PngDestroy to free.
bool PngReadHeaderGuarded(PngState* state, uint32_t* width, uint32_t* height)
{
    state->png = png_create_read_struct(kPngVersionText, nullptr, &PngError, &PngWarning);
    if (state->png == nullptr)
        return false;
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr)
        return false;
    // The jump buffer belongs to the png structure, so it can be set only now; the two creation
    // calls above report failure by returning null instead.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    // Chunk checksums are checked while the header is read (a damaged header is refused); the
    // decode step relaxes them for the image data.
    png_set_read_fn(state->png, state->input, &PngRead);
    png_read_info(state->png, state->info);
    *width = png_get_image_width(state->png, state->info);
    *height = png_get_image_height(state->png, state->info);
    return *width != 0 && *height != 0;
}

// Chooses the transforms that bring any PNG layout to four bytes a pixel, then reads the rows
// through the pointer table. The transforms must all be chosen before png_read_update_info, which
// fixes the output layout.
bool PngDecodeGuarded(PngState* state, png_bytep* rows, uint32_t width, uint32_t height, int32_t format, bool checkChecksums)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_structp png = state->png;
    png_infop info = state->info;
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    const bool colorTypeAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // The libraries apply their transforms in a fixed order of their own; these calls only choose
    // which ones run. The added alpha of a picture without one is 255.
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!colorTypeAlpha)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        if (!colorTypeAlpha)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (format == kTexFormatRGBA32)
    {
        if (!colorTypeAlpha)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    else
        return false;
    // Brings samples to one byte each: 16-bit samples are reduced to 8, and samples of 1, 2 or 4
    // bits are unpacked to a byte apiece.
    png_set_strip_16(png);
    png_set_packing(png);
    if (!checkChecksums)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Expansion turns palette indices into RGB, widens grey samples of fewer than 8 bits to the
    // full range, and makes real alpha out of a tRNS chunk.
    if (colorType == PNG_COLOR_TYPE_PALETTE || ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth <= 7) ||
        png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma) != 0)
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 for an interlaced picture and 1 otherwise.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Every transform above ends in four bytes a pixel; anything else would overrun the rows.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return false;
    // Each pass gets the same row pointers, because a later pass fills in pixels between those
    // that earlier passes wrote.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // Reads the chunks behind the image data; an error there still fails the decode although all
    // rows are written.
    png_read_end(png, nullptr);
    return true;
}

// Copes with a state where either structure is missing. Clearing both pointers makes a second call
// harmless.
void PngDestroy(PngState* state)
{
    if (state->png != nullptr)
        png_destroy_read_struct(&state->png, state->info != nullptr ? &state->info : nullptr, nullptr);
    state->png = nullptr;
    state->info = nullptr;
}

// The JCS_EXT values are libjpeg-turbo extensions that write the texture's byte order directly,
// with 255 in the alpha byte, so no conversion pass follows.
J_COLOR_SPACE JpegColorSpaceForFormat(int32_t format, bool& supported)
{
    supported = true;
    switch (format)
    {
        case kTexFormatRGB24: return JCS_RGB;
        case kTexFormatRGBA32: return JCS_EXT_RGBA;
        case kTexFormatARGB32: return JCS_EXT_ARGB;
        case kTexFormatBGR24: return JCS_EXT_BGR;
        case kTexFormatBGRA32: return JCS_EXT_BGRA;
        default: supported = false; return JCS_UNKNOWN;
    }
}

// The flow shared by both formats: read the header, size the texture, decode into the prepared
// view. A failed header needs no check of its own, since Decode does nothing once the error flag
// is set and the test after it catches both cases. By then the texture may already have been
// resized.
template<class Decoder>
bool DecodeToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary)
{
    Decoder decoder;
    if (bytes == nullptr)
        decoder.SetError();
    else
        decoder.SetInputAndReadHeader(bytes, size);
    const int target = compress ? kTexFormatDXT5 : format;
    ImageRef view;
    if (!PrepareTextureForDecodedImage(texture, target, decoder.GetWidth(), decoder.GetHeight(), compress, view, temporary))
        return false;
    // Takes the format from the view, not from target: with compress the texture is DXT5 while the
    // view is an RGBA32 buffer. The flip puts the picture's top row into the last row of the
    // texture.
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    if (decoder.HasError())
    {
        temporary.clear_and_free();
        return false;
    }
    return true;
}
} // namespace ImageLoadingDetail

// A red question mark on white, upright with row 0 at the bottom.
const uint8_t kQuestionMarkImage[192] = {
#define ONDREL_QM_WHITE 255, 255, 255
#define ONDREL_QM_RED 255, 0, 0
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 0
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 1
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 2
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 3
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 4
    ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, // row 5
    ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, // row 6
    ONDREL_QM_WHITE, ONDREL_QM_WHITE, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_RED, ONDREL_QM_WHITE, ONDREL_QM_WHITE, // row 7
#undef ONDREL_QM_WHITE
#undef ONDREL_QM_RED
};

// With 10 bytes left, a request for 16 copies 10 and returns 10, and the next one returns 0. The
// minimum is taken in 64 bits so that a large range is not cut to size_t first.
size_t ReadFromMemoryRange(void* rangePointer, void* destination, size_t n)
{
    MemoryRange* range = static_cast<MemoryRange*>(rangePointer);
    const size_t count = static_cast<size_t>(std::min<uint64_t>(range->remaining, n));
    // An exhausted or empty range may hold a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (count != 0)
        std::memcpy(destination, range->bytes, count);
    range->bytes += count;
    range->remaining -= count;
    return count;
}

// Must run under a guarded setjmp, because the pool allocation can report an error.
void SetJpegMemorySource(jpeg_decompress_struct* decompressor, ImageDecoderInput* input)
{
    using namespace ImageLoadingDetail;
    // Allocated once per decompressor; a later call reuses the block and only sets its members
    // again.
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>(
            (*decompressor->mem->alloc_large)(reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(decompressor->src);
    source->pub.init_source = &JpegMemorySourceInit;
    source->pub.fill_input_buffer = &JpegMemorySourceFill;
    source->pub.skip_input_data = &JpegMemorySourceSkip;
    source->pub.resync_to_restart = &jpeg_resync_to_restart;
    source->pub.term_source = &JpegMemorySourceTerm;
    source->input = input;
    // Fills the first buffer at once, so the input has to be stored before this.
    JpegMemorySourceFill(decompressor);
}

// Only the pointer to the bytes is kept. m_Input refers to m_Range inside this same object, which
// holds because decoders cannot be copied.
bool ImageDecoder::SetInputAndReadHeader(const uint8_t* bytes, uint64_t size)
{
    m_Range = MemoryRange{bytes, size};
    m_Input = ImageDecoderInput{&m_Range, &ReadFromMemoryRange};
    return ReadHeader();
}

JpegDecoder::~JpegDecoder()
{
    ReleaseState();
}

// Can be called repeatedly. The library frees its own memory first, while the state that describes
// it still exists.
void JpegDecoder::ReleaseState()
{
    using namespace ImageLoadingDetail;
    JpegState* state = static_cast<JpegState*>(m_LibraryState[0]);
    if (state == nullptr)
        return;
    JpegDestroyGuarded(state);
    ONDREL_FREE(kMemTexture, state);
    m_LibraryState[0] = nullptr;
}

bool JpegDecoder::ReadHeader()
{
    using namespace ImageLoadingDetail;
    ReleaseState();
    JpegState* state = static_cast<JpegState*>(ONDREL_MALLOC(kMemTexture, sizeof(JpegState)));
    // Zeroing leaves created false, which ReleaseState relies on when the header step fails early.
    std::memset(static_cast<void*>(state), 0, sizeof(JpegState));
    // Stored before the library runs, so that ReleaseState and the destructor can reach the state
    // on every path.
    m_LibraryState[0] = state;
    if (!JpegReadHeaderGuarded(state, &m_Input))
    {
        ReleaseState();
        m_Error = true;
        m_Width = m_Height = 0;
        return false;
    }
    m_Width = state->decompressor.image_width;
    m_Height = state->decompressor.image_height;
    return true;
}

void JpegDecoder::Decode(uint8_t* pixels, int32_t rowBytes, bool flip, int32_t format)
{
    using namespace ImageLoadingDetail;
    if (m_Error)
        return;
    bool supported = false;
    const J_COLOR_SPACE space = JpegColorSpaceForFormat(format, supported);
    JpegState* state = static_cast<JpegState*>(m_LibraryState[0]);
    // The tests run left to right, so a bad format, a missing state or null pixels set the error
    // without entering the library.
    if (!supported || state == nullptr || pixels == nullptr || !JpegDecodeGuarded(state, pixels, rowBytes, flip, space, m_Width, m_Height))
        m_Error = true;
}

PngDecoder::~PngDecoder()
{
    ReleaseState();
}

void PngDecoder::ReleaseState()
{
    using namespace ImageLoadingDetail;
    PngState* state = static_cast<PngState*>(m_LibraryState[0]);
    if (state == nullptr)
        return;
    PngDestroy(state);
    ONDREL_FREE(kMemTexture, state);
    m_LibraryState[0] = nullptr;
}

bool PngDecoder::ReadHeader()
{
    using namespace ImageLoadingDetail;
    ReleaseState();
    // The address of m_Input goes into the state, and PngRead later gets it back from libpng.
    PngState* state = static_cast<PngState*>(ONDREL_MALLOC(kMemTexture, sizeof(PngState)));
    *state = PngState{nullptr, nullptr, &m_Input};
    m_LibraryState[0] = state;
    uint32_t width = 0, height = 0;
    if (!PngReadHeaderGuarded(state, &width, &height))
    {
        ReleaseState();
        m_Error = true;
        m_Width = m_Height = 0;
        return false;
    }
    m_Width = width;
    m_Height = height;
    return true;
}

// Takes only formats of four bytes a pixel, unlike the JPEG decoder, which also writes three.
void PngDecoder::Decode(uint8_t* pixels, int32_t rowBytes, bool flip, int32_t format)
{
    using namespace ImageLoadingDetail;
    if (m_Error)
        return;
    PngState* state = static_cast<PngState*>(m_LibraryState[0]);
    const bool supported = format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatBGRA32;
    if (!supported || state == nullptr || pixels == nullptr)
    {
        m_Error = true;
        return;
    }
    // The table is built here and not in PngDecodeGuarded, because its destructor has to run and a
    // longjmp must not pass over it.
    dynamic_array<png_bytep> rows(kMemTempAlloc);
    rows.resize_uninitialized(m_Height);
    for (uint32_t y = 0; y < m_Height; ++y)
        rows[y] = pixels + static_cast<int64_t>(flip ? m_Height - 1 - y : y) * rowBytes;
    if (!PngDecodeGuarded(state, rows.data(), m_Width, m_Height, format, m_CheckChunkChecksums))
        m_Error = true;
}

// Keeps the texture's existing pixels when size and format already match, and reallocates
// otherwise. The view borrows its memory: without compress from the texture, with it from
// temporary, so it is valid only until that storage is resized or freed.
bool PrepareTextureForDecodedImage(Texture2D& texture, int format, uint32_t width, uint32_t height, bool compress, ImageRef& view,
    dynamic_array<uint8_t>& temporary)
{
    const bool mipmaps = (texture.GetAllocationFlags() & Texture2D::kAllocateMipMaps) != 0 || texture.HasMipMap();
    // Sizes past the texture limit go to Reallocate as they are, which refuses them with its message.
    const int w = static_cast<int>(std::min<uint32_t>(width, 0x7FFFFFFFu));
    const int h = static_cast<int>(std::min<uint32_t>(height, 0x7FFFFFFFu));
    const Texture2D::TextureRepresentation* pixels = texture.GetPixelData();
    const bool reuse = pixels != nullptr && !pixels->data.empty() && texture.GetDataWidth() == w && texture.GetDataHeight() == h &&
        texture.GetTextureFormat() == format;
    if (!reuse && !texture.Reallocate(w, h, format, (mipmaps ? Texture2D::kAllocateMipMaps : 0) | Texture2D::kAllocateLeaveUnfilled, 1, -1, 0, 2))
        return false;
    if (!compress)
        return texture.GetImageRef(0, 0, view);
    // With mips the buffer is sized for the whole chain, although the view covers only the first
    // level at its start.
    const size_t size = mipmaps ? MipChainSizeInBytes(w, h, kTexFormatRGBA32) : ImageSizeInBytes(w, h, kTexFormatRGBA32);
    temporary.reserve(size);
    temporary.resize_uninitialized(size);
    view = ImageRef(w, h, w * 4, kTexFormatRGBA32, temporary.data());
    return true;
}

bool DecodeJpegToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary)
{
    return ImageLoadingDetail::DecodeToTexture<JpegDecoder>(texture, bytes, size, compress, format, temporary);
}

bool DecodePngToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, int format, dynamic_array<uint8_t>& temporary)
{
    return ImageLoadingDetail::DecodeToTexture<PngDecoder>(texture, bytes, size, compress, format, temporary);
}

// Picks the decoder by the first byte and replaces anything undecodable with the question mark.
// That fallback still returns true when its allocation succeeds, so the result does not tell a
// caller whether the file was good.
bool DecodeImageToTexture(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, bool markNonReadable)
{
    compress = compress && IsTextureFormatSupportedOnDevice(kTexFormatDXT5);
    texture.UnshareImageData();
    dynamic_array<uint8_t> temporary(kMemTexture);
    bool decoded = false;
    if (bytes != nullptr && size != 0)
    {
        // A JPEG stream begins with a marker, whose first byte is 0xFF; 0x89 is the first byte of
        // the PNG signature.
        if (bytes[0] == 0xFF)
            decoded = DecodeJpegToTexture(texture, bytes, size, compress, kTexFormatRGB24, temporary);
        if (!decoded && bytes[0] == 0x89)
            decoded = DecodePngToTexture(texture, bytes, size, compress, kTexFormatARGB32, temporary);
    }
    if (!decoded)
    {
        // A failed decode may have left the texture in another size or format, so it is set to 8 x
        // 8 RGB24 here, to which the 8 x 8 x 3 = 192 bytes of the picture belong.
        if (!texture.Reallocate(8, 8, kTexFormatRGB24, 0, 1, -1, 0, 0))
            return false;
        texture.UnshareImageData();
        ImageRef view;
        if (texture.GetImageRef(0, 0, view))
            std::memcpy(view.GetImageData(), kQuestionMarkImage, sizeof(kQuestionMarkImage));
    }
    const int format = texture.GetTextureFormat();
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return false;
    temporary.clear_and_free();
    if (markNonReadable)
        texture.MarkNonReadable();
    return true;
}

bool DecodeImageToTextureAndApply(Texture2D& texture, const uint8_t* bytes, uint32_t size, bool compress, bool markNonReadable)
{
    if (!DecodeImageToTexture(texture, bytes, size, compress, markNonReadable))
        return false;
    const int format = texture.GetTextureFormat();
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        texture.ApplyWithoutMipMaps();
    else
        texture.ApplyWithMipMaps();
    return true;
}
