// The movie reader of the AVFoundation stand-in: uncompressed YUV4MPEG2 streams ("C420jpeg",
// "C420" and its siting variants, "C444"; no colour tag means 4:2:0), checked whole when opened
// and decoded frame by frame to 32-bit BGRA with the BT.601 studio-range matrix. A malformed
// header, frame marker or size, a frame that runs past the end of the data, no frame at all or a
// picture larger than 4,096 × 4,096 is refused with a reason. Any thread; one movie per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kY4MMaximumDimension = 4096;

class Y4MMovie
{
public:
    enum class Chroma { k420, k444 };

    /// Reads the stream's header and finds every frame. False, with the reason, when it is not a
    /// movie this reader plays. The bytes are shared, not copied.
    bool Open(std::shared_ptr<const std::string> bytes, std::string& reason);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    /// Frames per second as a fraction.
    int64_t RateNumerator() const { return m_RateNumerator; }
    int64_t RateDenominator() const { return m_RateDenominator; }
    Chroma ChromaFormat() const { return m_Chroma; }
    size_t FrameCount() const { return m_FrameOffsets.size(); }
    /// The movie's length in seconds.
    double Duration() const;

    /// Writes frame `index` as Width() × Height() BGRA pixels (rows of Width() × 4 bytes).
    bool DecodeFrame(size_t index, uint8_t* bgra) const;

private:
    std::shared_ptr<const std::string> m_Bytes;
    int m_Width = 0;
    int m_Height = 0;
    int64_t m_RateNumerator = 0;
    int64_t m_RateDenominator = 1;
    Chroma m_Chroma = Chroma::k420;
    size_t m_FrameSize = 0;
    std::vector<size_t> m_FrameOffsets; // where each frame's planes begin
};

/// One BT.601 studio-range pixel to B, G, R, A.
void ConvertYUVToBGRA(int y, int u, int v, uint8_t* bgra);
