/*
 * Parses an uncompressed video stream held in memory and converts its frames to BGRA pixels. Open
 * does all the checking: it reads the header fields, works out the fixed byte size of a frame,
 * then walks the data from marker to marker, recording where each frame's pixels start.
 * DecodeFrame relies on those offsets and sizes and reads the planes without further bounds
 * checks, so it needs a successful Open first. The movie shares ownership of the bytes, which must
 * not change while it is in use.
 */
#include "Platform/AVFoundation/Y4MReader.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr size_t kY4MHeaderLimit = 4096;      // the stream header line
constexpr size_t kY4MFrameHeaderLimit = 1024; // a frame's "FRAME ..." line

// A decimal number of at most nine digits, all of the text.
bool ParseY4MNumber(const std::string& text, int64_t& value)
{
    // Nine digits keep the result at or below 999,999,999, so the multiplication below cannot
    // overflow. Empty text fails too, which makes a bare "W" tag malformed.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

uint8_t Y4MClampToByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}
} // namespace

void ConvertYUVToBGRA(int y, int u, int v, uint8_t* bgra)
{
    const int c = y - 16;
    const int d = u - 128;
    const int e = v - 128;
    // Fixed-point arithmetic: coefficients are scaled by 256, 128 rounds, and >> 8 scales back.
    // White (235, 128, 128) gives 298 * 219 + 128 = 65390, and >> 8 makes 255. The clamp is needed
    // for inputs outside the studio range: y = 255 comes to 278, and y = 0 falls below zero.
    bgra[0] = Y4MClampToByte((298 * c + 516 * d + 128) >> 8);
    bgra[1] = Y4MClampToByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    bgra[2] = Y4MClampToByte((298 * c + 409 * e + 128) >> 8);
    bgra[3] = 255;
}

bool Y4MMovie::Open(std::shared_ptr<const std::string> bytes, std::string& reason)
{
    m_Bytes = std::move(bytes);
    // Cleared before any check, so a refused header leaves no offsets from an earlier movie
    // pointing into the new bytes.
    m_FrameOffsets.clear();
    if (!m_Bytes)
    {
        reason = "no movie data";
        return false;
    }
    const std::string& data = *m_Bytes;
    static const char kSignature[] = "YUV4MPEG2";
    if (data.size() < 10 || data.compare(0, 9, kSignature) != 0 || data[9] != ' ')
    {
        reason = "not a YUV4MPEG2 stream";
        return false;
    }
    const size_t headerEnd = data.find('\n');
    if (headerEnd == std::string::npos || headerEnd > kY4MHeaderLimit)
    {
        reason = "the stream header has no end";
        return false;
    }
    int64_t width = 0, height = 0, rateNumerator = 0, rateDenominator = 0;
    bool haveRate = false;
    m_Chroma = Chroma::k420;
    size_t position = 10;
    while (position < headerEnd)
    {
        size_t end = data.find(' ', position);
        // The search can run past the header into frame data, so the token is cut at the newline.
        if (end == std::string::npos || end > headerEnd)
            end = headerEnd;
        const std::string token = data.substr(position, end - position);
        position = end + 1;
        // Two spaces in a row give an empty token, on which substr(1) would throw.
        if (token.empty())
            continue;
        const std::string value = token.substr(1);
        switch (token[0])
        {
        case 'W':
            if (!ParseY4MNumber(value, width))
                return reason = "malformed width", false;
            break;
        case 'H':
            if (!ParseY4MNumber(value, height))
                return reason = "malformed height", false;
            break;
        case 'F':
        {
            // "F30000:1001" splits into 30000 and 1001. Zero on either side is refused, which
            // keeps Duration's division valid.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !ParseY4MNumber(value.substr(0, colon), rateNumerator)
                || !ParseY4MNumber(value.substr(colon + 1), rateDenominator) || rateNumerator == 0 || rateDenominator == 0)
                return reason = "malformed frame rate", false;
            haveRate = true;
            break;
        }
        case 'C':
            if (value == "420jpeg" || value == "420" || value == "420paldv" || value == "420mpeg2")
                m_Chroma = Chroma::k420;
            else if (value == "444")
                m_Chroma = Chroma::k444;
            else
                return reason = "unsupported colour format C" + value, false;
            break;
        case 'I':
        case 'A':
        case 'X':
            break; // interlacing, pixel aspect and extensions do not change the decoding
        default:
            return reason = "unknown header field", false;
        }
    }
    if (width <= 0 || height <= 0)
        return reason = "missing width or height", false;
    // Checked before the casts and products below: the largest frame is 4096 * 4096 * 3 =
    // 50,331,648 bytes, so none of them can overflow.
    if (width > kY4MMaximumDimension || height > kY4MMaximumDimension)
        return reason = "the picture is larger than 4096 x 4096", false;
    if (!haveRate)
        return reason = "missing frame rate", false;
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);
    m_RateNumerator = rateNumerator;
    m_RateDenominator = rateDenominator;
    const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Odd sizes round up in 4:2:0. A 5 x 3 picture has 15 luma bytes and 3 * 2 = 6 per chroma
    // plane, 27 in all.
    const size_t chroma = m_Chroma == Chroma::k444 ? luma : static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    m_FrameSize = luma + 2 * chroma;

    position = headerEnd + 1;
    while (position < data.size())
    {
        if (data.size() - position < 5 || data.compare(position, 5, "FRAME") != 0)
            return reason = "malformed frame marker", false;
        const size_t lineEnd = data.find('\n', position);
        if (lineEnd == std::string::npos || lineEnd - position > kY4MFrameHeaderLimit)
            return reason = "the frame header has no end", false;
        // The marker must end at once or be followed by a space: "FRAME Ip" passes, "FRAMES" does
        // not.
        if (lineEnd != position + 5 && data[position + 5] != ' ')
            return reason = "malformed frame marker", false;
        const size_t start = lineEnd + 1;
        // start is at most data.size(), because the newline lies inside the data, so the
        // subtraction cannot wrap.
        if (data.size() - start < m_FrameSize)
            return reason = "a frame runs past the end of the file", false;
        m_FrameOffsets.push_back(start);
        position = start + m_FrameSize;
    }
    if (m_FrameOffsets.empty())
        return reason = "the movie has no frames", false;
    return true;
}

double Y4MMovie::Duration() const
{
    // 300 frames at 30000:1001 last 300 * 1001 / 30000 = 10.01 seconds; before a movie is opened
    // the numerator is 0 and so is the result.
    return m_RateNumerator > 0 ? static_cast<double>(FrameCount()) * static_cast<double>(m_RateDenominator) / static_cast<double>(m_RateNumerator)
                               : 0.0;
}

bool Y4MMovie::DecodeFrame(size_t index, uint8_t* bgra) const
{
    // With no movie opened the offsets are empty, so this also returns before m_Bytes is
    // dereferenced. The caller's buffer must hold Width() * Height() * 4 bytes.
    if (index >= m_FrameOffsets.size() || bgra == nullptr)
        return false;
    const uint8_t* frame = reinterpret_cast<const uint8_t*>(m_Bytes->data()) + m_FrameOffsets[index];
    const size_t width = static_cast<size_t>(m_Width);
    const size_t height = static_cast<size_t>(m_Height);
    const bool subsampled = m_Chroma == Chroma::k420;
    const size_t chromaWidth = subsampled ? (width + 1) / 2 : width;
    const size_t chromaHeight = subsampled ? (height + 1) / 2 : height;
    const uint8_t* planeY = frame;
    const uint8_t* planeU = planeY + width * height;
    const uint8_t* planeV = planeU + chromaWidth * chromaHeight;
    for (size_t row = 0; row < height; ++row)
    {
        // Rows 0 and 1 share chroma row 0. With a height of 3, row 2 uses chroma row 1, the last
        // of (3 + 1) / 2 = 2.
        const size_t chromaRow = subsampled ? row / 2 : row;
        const uint8_t* y = planeY + row * width;
        const uint8_t* u = planeU + chromaRow * chromaWidth;
        const uint8_t* v = planeV + chromaRow * chromaWidth;
        uint8_t* out = bgra + row * width * 4;
        for (size_t column = 0; column < width; ++column)
        {
            const size_t chromaColumn = subsampled ? column / 2 : column;
            ConvertYUVToBGRA(y[column], u[chromaColumn], v[chromaColumn], out + column * 4);
        }
    }
    return true;
}
