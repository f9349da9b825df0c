/*
 * Checks per-eye rendering state by recording, in order, what it sends to its backend and to the
 * device's constant buffers. A StereoDevice installs a recording backend, a test drives the public
 * device calls, and the recorded list is then compared with expected blocks, offsets, bytes or
 * rectangles. Installing already records calls, so tests that care about later traffic first empty
 * the list with Take. Block 0 is the shared image and block 1 holds the left and right eyes
 * together. The draw tests flatten the list into a short string, because there the order of calls
 * is what matters.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/StereoSupport.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// One call the stereo support made on its backend side, or on the device's constant buffers.
struct StereoCall
{
    // One record serves every kind of call, so a field that a call doesn't set keeps its default.
    // The default of -1 can't be confused with block 0, eye 0 or flag 0.
    explicit StereoCall(std::string o, int b = -1, uint32_t off = 0) : op(std::move(o)), block(b), offset(off) {}
    std::string op;
    int block = -1;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
    RectInt rect{};
    int eye = -1;
    int flag = -1;
};

StereoCall RectCall(const char* op, const RectInt& rect)
{
    StereoCall c(op);
    c.rect = rect;
    return c;
}

// Shared by eye changes and draws. A draw passes -1 as the eye and keeps its eye flag in flag; an
// eye change stores 1 there when it is a switch.
StereoCall EyeCall(const char* op, int eye, int flag)
{
    StereoCall c(op);
    c.eye = eye;
    c.flag = flag;
    return c;
}

// Does no rendering and appends one record per call, so the order of the list is the order in
// which the stereo support acted. Data is copied during the call, so later changes to the caller's
// image don't alter a record.
class RecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    std::vector<StereoCall> calls;

    void SetViewport(const RectInt& rect) override { calls.push_back(RectCall("viewport", rect)); }
    void OnScissorRectsChanged() override { calls.push_back(StereoCall("scissorsChanged")); }
    void SetScissorRect(const RectInt& rect) override { calls.push_back(RectCall("scissor", rect)); }
    void SetCurrentEye(int eye, bool switching) override { calls.push_back(EyeCall("eye", eye, switching ? 1 : 0)); }
    // Creation has no offset, so the name id is kept in that field. The set-up test casts it back
    // to a signed value before comparing.
    void CreateConstantBuffer(int block, int32_t nameId, uint32_t size, const void* data) override
    {
        StereoCall c("create", block, static_cast<uint32_t>(nameId));
        c.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        calls.push_back(c);
    }
    // No size is passed, so data must point to a whole image of kStereoImageSize bytes.
    void UpdateConstantBuffer(int block, const void* data) override
    {
        StereoCall c("buffer", block);
        c.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + kStereoImageSize);
        calls.push_back(c);
    }
    void UpdateMatrix(int block, uint32_t offset, const Matrix4x4f& m) override
    {
        StereoCall c("matrix", block, offset);
        c.bytes.assign(reinterpret_cast<const uint8_t*>(m.GetPtr()), reinterpret_cast<const uint8_t*>(m.GetPtr()) + 64);
        calls.push_back(c);
    }
    void UpdateVector(int block, uint32_t offset, const float v[4]) override
    {
        StereoCall c("vector", block, offset);
        c.bytes.assign(reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(v) + 16);
        calls.push_back(c);
    }
    // Keeps just the flag: the tests draw with null buffers and look at the number, order and flag
    // of the draws.
    void Draw(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int, void*, uint32_t, uint8_t flag) override
    {
        calls.push_back(EyeCall("draw", -1, flag));
    }

    // Returns the recorded calls, filtered by op if one is given, and empties the whole list.
    // Calls that don't match the filter are dropped too, so two kinds from the same stretch of
    // work can't be taken one after the other.
    std::vector<StereoCall> Take(const char* op = nullptr)
    {
        std::vector<StereoCall> out;
        for (const StereoCall& c : calls)
            if (op == nullptr || c.op == op)
                out.push_back(c);
        calls.clear();
        return out;
    }
};

// A recording device that installs a recording stereo implementation and records the constant
// buffers and links that the stereo set-up writes.
class StereoDevice final : public RecordingGfxDevice
{
public:
    // left and right may be the same name, as when one buffer holds both eyes.
    struct Link
    {
        int32_t left, right, shared;
        uint32_t size;
    };
    struct Buffer
    {
        int32_t name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Link> links;
    std::vector<Buffer> buffers;
    RecordingStereoImpl impl;

    // The flag has to be set before InitStereoSupport, which chooses by it between eye index
    // arrays and one small index buffer per eye.
    void Install(bool eyeIndexArrays)
    {
        impl.m_UsesEyeIndexArrays = eyeIndexArrays ? 1 : 0;
        InitStereoSupport(&impl);
    }
    void LinkStereoConstantBuffers(int32_t left, int32_t right, int32_t shared, uint32_t size) override
    {
        links.push_back({left, right, shared, size});
    }
    // Unpacks the name from the key, copies the data, and checks that the size packed in the key
    // is the size passed. The using-declaration below keeps the base class overloads visible,
    // which this override would otherwise hide.
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, size_t size) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        buffers.push_back({GetConstantBufferKeyName(key), std::vector<uint8_t>(p, p + size)});
        EXPECT_EQ(GetConstantBufferKeySize(key), size);
    }
    using RecordingGfxDevice::UpdateConstantBuffer;
};

// Buffers are compared by the name index of the builtin table, the same integer that keys and
// links carry.
int32_t NameOf(int index)
{
    return g_BuiltinConstantBuffers[index].name.index;
}

// Elements 12 to 14 hold the translation of a column-major matrix.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// count is in elements, not bytes: 8 floats give 32 bytes, and a count of 1 on an image gives the
// whole image.
template <typename T>
std::vector<uint8_t> BytesOf(const T* values, size_t count)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(values);
    return std::vector<uint8_t>(p, p + count * sizeof(T));
}

// Runs the set-up in both index layouts. The active eye mask is set to 1 beforehand to show that
// initialisation puts it back to 3, both eyes.
TEST(StereoSupport, InitBuildsTheImagesBuffersAndLinks)
{
    for (bool arrays : {false, true})
    {
        StereoDevice device;
        device.SetStereoActiveEye(1);
        device.Install(arrays);
        const StereoSupport& stereo = device.GetStereoSupport();

        const std::vector<StereoCall> created = device.impl.Take("create");
        ASSERT_EQ(created.size(), 2u);
        EXPECT_EQ(created[0].block, 0);
        EXPECT_EQ(static_cast<int32_t>(created[0].offset), NameOf(kBuiltinCBStereoGlobals));
        EXPECT_EQ(created[1].block, 1);
        EXPECT_EQ(static_cast<int32_t>(created[1].offset), NameOf(kBuiltinCBStereoGlobalsLeftRight));
        EXPECT_EQ(created[0].bytes.size(), 1088u);
        // Each eye has four floats, a scale and then an offset. In the left-right image an eye
        // covers half the width, so the right eye maps 0..1 to 0.5..1 (x * 0.5 + 0.5). The 32
        // bytes end the image: 1056 + 32 = 1088.
        const float shared[8] = {1, 1, 0, 0, 1, 1, 0, 0}, leftRight[8] = {0.5f, 1, 0, 0, 0.5f, 1, 0.5f, 0};
        EXPECT_EQ(std::vector<uint8_t>(created[0].bytes.begin() + 1056, created[0].bytes.end()), BytesOf(shared, 8));
        EXPECT_EQ(std::vector<uint8_t>(created[1].bytes.begin() + 1056, created[1].bytes.end()), BytesOf(leftRight, 8));
        EXPECT_EQ(std::memcmp(stereo.GetImage(1)->scaleOffset, leftRight, 32), 0);

        ASSERT_EQ(device.links.size(), 2u);
        // The left-right buffer is the source for both eyes, because it contains the data of both.
        EXPECT_EQ(device.links[0].left, NameOf(kBuiltinCBStereoGlobalsLeftRight));
        EXPECT_EQ(device.links[0].right, NameOf(kBuiltinCBStereoGlobalsLeftRight));
        EXPECT_EQ(device.links[0].shared, NameOf(kBuiltinCBStereoGlobals));
        EXPECT_EQ(device.links[0].size, 1088u);
        if (arrays)
        {
            ASSERT_EQ(device.buffers.size(), 2u);
            EXPECT_EQ(device.buffers[0].name, NameOf(kBuiltinCBStereoEyeIndices));
            EXPECT_EQ(device.buffers[0].bytes, std::vector<uint8_t>(32, 0));
            // In the array layout an eye's index fills a whole vector of four floats, so the right
            // eye's ones begin at byte 16 of 32.
            const float indices[8] = {0, 0, 0, 0, 1, 1, 1, 1};
            EXPECT_EQ(device.buffers[1].name, NameOf(kBuiltinCBStereoEyeIndicesLeftRight));
            EXPECT_EQ(device.buffers[1].bytes, BytesOf(indices, 8));
            EXPECT_EQ(device.links[1].shared, NameOf(kBuiltinCBStereoEyeIndices));
            EXPECT_EQ(device.links[1].size, 32u);
        }
        else
        {
            ASSERT_EQ(device.buffers.size(), 3u);
            // Without arrays each eye has its own 16-byte buffer with the index as an integer in
            // the first component, so this link names two different sources.
            const int32_t left[4] = {0, 0, 0, 0}, right[4] = {1, 0, 0, 0};
            EXPECT_EQ(device.buffers[0].name, NameOf(kBuiltinCBStereoEyeIndex));
            EXPECT_EQ(device.buffers[0].bytes, std::vector<uint8_t>(16, 0));
            EXPECT_EQ(device.buffers[1].name, NameOf(kBuiltinCBEyeIndexLeft));
            EXPECT_EQ(device.buffers[1].bytes, BytesOf(left, 4));
            EXPECT_EQ(device.buffers[2].name, NameOf(kBuiltinCBEyeIndexRight));
            EXPECT_EQ(device.buffers[2].bytes, BytesOf(right, 4));
            EXPECT_EQ(device.links[1].left, NameOf(kBuiltinCBEyeIndexLeft));
            EXPECT_EQ(device.links[1].right, NameOf(kBuiltinCBEyeIndexRight));
            EXPECT_EQ(device.links[1].shared, NameOf(kBuiltinCBStereoEyeIndex));
            EXPECT_EQ(device.links[1].size, 16u);
        }
        // Set-up ends with stereo off and eye 2 current, the index that addresses the shared block
        // instead of a left or right eye.
        EXPECT_EQ(device.GetSinglePassStereo(), 0);
        EXPECT_EQ(stereo.GetCurrentEye(), 2);
        EXPECT_EQ(device.GetStereoActiveEye(), 3);
        EXPECT_FALSE(stereo.IsSaved());
    }
}

// Each row sets one matrix and lists the uploads it must cause, in order. The right eye's matrix
// lies 64 bytes after the left one, so a view goes to 128, 256 and 384 for eye 0 and to 192, 320
// and 448 for eye 1. Eye 2 uses the left offsets, but in block 0.
TEST(StereoSupport, SetStereoMatrixUploadsPerKind)
{
    StereoDevice device;
    device.Install(false);
    device.impl.Take();
    const Matrix4x4f view = Translation(1, 2, 3);
    Matrix4x4f projection;
    projection.SetPerspective(60, 1.5f, 0.1f, 100);
    struct Case
    {
        int eye, kind;
        Matrix4x4f matrix;
        std::vector<std::pair<int, uint32_t>> uploads; // block, offset
    };
    // Kind 5 uploads its matrix and also a 16-byte eye position, whose slots are 16 bytes apart:
    // eye 1 gets 896 + 64 = 960 and 1024 + 16 = 1040.
    const Case cases[] = {
        {0, 1, view, {{1, 128}, {1, 256}, {1, 384}}},
        {1, 1, view, {{1, 192}, {1, 320}, {1, 448}}},
        {2, 1, view, {{0, 128}, {0, 256}, {0, 384}}},
        {1, 0, projection, {{1, 64}}},
        {0, 16, projection, {{1, 512}}},
        {1, 17, projection, {{1, 704}}},
        {0, 4, view, {{1, 768}}},
        {1, 5, Translation(4, 5, 6), {{1, 960}, {1, 1040}}},
        {2, 5, Translation(7, 8, 9), {{0, 896}, {0, 1024}}},
    };
    // The rows share one device, so the matrices add up in the images, while Take limits each
    // comparison to the uploads of its own row.
    for (const Case& c : cases)
    {
        device.SetStereoMatrix(c.eye, c.kind, c.matrix);
        std::vector<std::pair<int, uint32_t>> uploads;
        for (const StereoCall& call : device.impl.Take())
            uploads.push_back({call.block, call.offset});
        EXPECT_EQ(uploads, c.uploads) << "eye " << c.eye << " kind " << c.kind;
    }

    const StereoConstantBufferImage& image = *device.GetStereoSupport().GetImage(1);
    EXPECT_EQ(std::memcmp(&image.view[0], &view, 64), 0);
    // The expected inverse comes from the affine kernel, since another way of inverting could
    // differ in the last bits and fail the byte comparison.
    Matrix4x4f inverse;
    InvertMatrix4x4Affine(view, inverse);
    EXPECT_EQ(std::memcmp(&image.inverseView[0], &inverse, 64), 0);
    // The translation of the kind 5 matrix set for eye 1, with 1 as the fourth component.
    const float eye[4] = {4, 5, 6, 1};
    EXPECT_EQ(std::memcmp(image.eyePosition[1], eye, 16), 0) << "the float4 at 1040";

    // A view set after the projection: the view-projection is the device projection times it,
    // in the stored matrices and in the image.
    device.SetStereoMatrix(1, kStereoMatrixView, view);
    // Eye 1 still has the projection from the fourth row; the kind 17 row went to a different
    // slot. The product uses the projection converted for the device's depth range, so multiplying
    // the unconverted matrix would not give the expected bytes.
    Matrix4x4f deviceProjection = projection, expected, stored;
    device.CalculateDeviceProjectionMatrix(deviceProjection, GetGraphicsCaps().usesOpenGLDepthRange, false);
    MultiplyMatrices4x4(deviceProjection, view, expected);
    device.GetStereoMatrix(1, kStereoMatrixViewProjection, stored);
    EXPECT_EQ(std::memcmp(&stored, &expected, 64), 0);
    EXPECT_EQ(std::memcmp(&image.viewProjection[1], &expected, 64), 0);
    device.GetStereoMatrix(1, kStereoMatrixProjection, stored);
    EXPECT_EQ(std::memcmp(&stored, &projection, 64), 0) << "kind 0 answers the projection as given";
}

// Kind 3 is refused when set and kind 2 when read. The whole image is compared before and after,
// so even a partial write would show.
TEST(StereoSupport, UnsupportedKindsAndEyesAreReportedAndChangeNothing)
{
    StereoDevice device;
    device.Install(false);
    device.impl.Take();
    const std::vector<uint8_t> before = BytesOf(device.GetStereoSupport().GetImage(1), 1);
    LogCapture log;
    device.SetStereoMatrix(0, 3, Translation(1, 1, 1));
    EXPECT_EQ(log.Count("Trying to set an unsupported stereo matrix."), 1u);
    EXPECT_EQ(log.Count("Invalid param to SetStereoMatrix()"), 1u);
    EXPECT_TRUE(device.impl.Take().empty());
    EXPECT_EQ(BytesOf(device.GetStereoSupport().GetImage(1), 1), before);

    Matrix4x4f out = Translation(9, 9, 9);
    device.GetStereoMatrix(0, 2, out);
    EXPECT_EQ(log.Count("Trying to get an unsupported stereo matrix."), 1u);
    EXPECT_EQ(out[12], 9.0f) << "the output is left as it was";

    // Eyes 3, -1 and 7 give one message each, two from the matrix setter and one from the viewport
    // setter.
    device.SetStereoMatrix(3, 1, Translation(1, 1, 1));
    device.SetStereoMatrix(-1, 1, Translation(1, 1, 1));
    device.SetStereoViewport(7, RectInt{1, 2, 3, 4});
    EXPECT_EQ(log.CountContaining("Invalid stereo eye index"), 3u);
    EXPECT_TRUE(device.impl.Take().empty());
}

// While stereo is active, a view or projection set on the device goes to both eyes. Switching it
// off ends the copying but clears nothing: x stays 3 although the device's view now has 0.
TEST(StereoSupport, FollowMonoSetsBothEyes)
{
    StereoDevice device;
    device.Install(false);
    device.SetStereoActive(true);
    const Matrix4x4f view = Translation(3, 2, 1);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.5f, 10);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    for (int eye : {0, 1})
    {
        Matrix4x4f v, p;
        device.GetStereoMatrix(eye, kStereoMatrixView, v);
        device.GetStereoMatrix(eye, kStereoMatrixProjection, p);
        EXPECT_EQ(std::memcmp(&v, &view, 64), 0) << eye;
        EXPECT_EQ(std::memcmp(&p, &projection, 64), 0) << eye;
    }
    device.SetStereoActive(false);
    device.SetViewMatrix(Translation(0, 0, 0));
    Matrix4x4f v;
    device.GetStereoMatrix(0, kStereoMatrixView, v);
    EXPECT_EQ(v[12], 3.0f) << "without follow-mono the eyes keep their views";
}

// Takes one device through stereo off, mode 1 and off again, so each step relies on the rectangles
// and the current eye left by the earlier ones.
TEST(StereoSupport, ViewportsAndScissorsFollowTheCurrentEye)
{
    StereoDevice device;
    device.Install(false);
    device.impl.Take();
    const RectInt left{0, 0, 50, 100}, right{50, 0, 50, 100};
    device.SetStereoViewport(0, left);
    device.SetStereoViewport(1, right);
    EXPECT_TRUE(device.impl.Take().empty()) << "mode 0 stores only";

    // Stereo off: the rectangles are stored, nothing indexes an eye.
    const RectInt scissors[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    device.SetStereoScissorRects(scissors);
    std::vector<StereoCall> calls = device.impl.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "scissorsChanged");
    EXPECT_EQ(device.GetStereoSupport().GetEyeScissorRect(1).x, 5);

    // Entering mode 1 makes eye 0 current and applies the viewport stored for it earlier, 50 wide.
    device.SetSinglePassStereo(1);
    calls = device.impl.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect.width, 50);
    EXPECT_EQ(device.GetStereoSupport().GetCurrentEye(), 0);
    device.SetStereoViewport(0, RectInt{0, 0, 40, 100});
    EXPECT_EQ(device.impl.Take("viewport").size(), 1u) << "the current eye's viewport applies at once";
    device.SetStereoViewport(1, right);
    EXPECT_TRUE(device.impl.Take().empty());
    // With eye 0 current, just the first rectangle is sent to the backend. The second is held for
    // eye 1.
    device.SetStereoScissorRects(scissors);
    calls = device.impl.Take("scissor");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect.x, 1);

    // The width of 100 differs from the eyes' 40 and 50, so the check after leaving mode 1 can
    // tell which rectangle was applied.
    device.SetViewport(RectInt{0, 0, 100, 100});
    device.impl.Take();
    device.SetSinglePassStereo(0);
    calls = device.impl.Take("viewport");
    ASSERT_EQ(calls.size(), 1u) << "leaving mode 1 reapplies the device's viewport";
    EXPECT_EQ(calls[0].rect.width, 100);
    EXPECT_EQ(device.GetStereoSupport().GetCurrentEye(), 2);
}

// The three calls belong together and in this order: a masked eye's matrices and the viewport are
// changed for the draw and put back after it.
void DrawOnce(StereoDevice& device)
{
    StereoSupport& stereo = device.GetStereoSupport();
    stereo.BeforeDraw();
    stereo.Draw(nullptr, 2, nullptr, 0, nullptr, 0, nullptr, 0);
    stereo.AfterDraw();
}

// Writes each op with the value that matters for it: a switch to eye 1 becomes eye1s, offset 64 in
// block 1 becomes matrix1@64, and a rectangle shows its x, here 0 for the left eye and 50 for the
// right. Every item ends in a space, so the expected strings do too.
std::string Script(const std::vector<StereoCall>& calls)
{
    std::string s;
    for (const StereoCall& c : calls)
    {
        s += c.op;
        if (c.op == "draw")
            s += std::to_string(c.flag);
        else if (c.op == "eye")
            s += std::to_string(c.eye) + (c.flag != 0 ? "s" : "");
        else if (c.op == "matrix")
            s += std::to_string(c.block) + "@" + std::to_string(c.offset);
        else if (c.op == "viewport" || c.op == "scissor")
            s += std::to_string(c.rect.x);
        s += " ";
    }
    return s;
}

// Agrees to a single draw for both eyes and answers false to any other code.
bool AnswerYes(int code, void*)
{
    return code == kStereoCallbackSingleDrawBothEyes;
}

// Every case draws twice, because the current eye carries over. In mode 1 with both eyes the first
// draw ends on eye 1, so the second begins there and ends on eye 0, with one switch per draw.
TEST(StereoSupport, DrawBracketByModeAndMask)
{
    struct Case
    {
        int mode, mask;
        bool callback;
        const char* first;
        const char* second;
    };
    // Mask 1 is the left eye, 2 the right and 3 both. Mode 1 draws once per enabled eye, or once
    // in all if the callback agrees. Modes 2 and 3 issue one draw and hide a masked eye by
    // overwriting two of its matrices, at 64 and 448 for the right eye or 0 and 384 for the left,
    // then uploading them again. With the left eye masked, the draw also runs in the right eye's
    // viewport.
    const Case cases[] = {
        {0, 3, false, "eye2 draw0 ", "eye2 draw0 "},
        {1, 3, false, "eye0 draw0 viewport50 eye1s draw0 ", "eye1 draw0 viewport0 eye0s draw0 "},
        {1, 2, false, "eye0 viewport50 eye1s draw0 ", "eye1 draw0 "},
        {1, 1, false, "eye0 draw0 ", "eye0 draw0 "},
        {1, 3, true, "eye0 draw0 ", "eye0 draw0 "},
        {2, 3, false, "eye0 draw1 ", "eye0 draw1 "},
        {2, 1, false, "matrix1@64 matrix1@448 eye0 draw0 matrix1@64 matrix1@448 ", "matrix1@64 matrix1@448 eye0 draw0 matrix1@64 matrix1@448 "},
        {2, 2, false, "matrix1@0 matrix1@384 viewport50 eye0 draw1 matrix1@0 matrix1@384 viewport0 ",
            "matrix1@0 matrix1@384 viewport50 eye0 draw1 matrix1@0 matrix1@384 viewport0 "},
        {3, 2, false, "matrix1@0 matrix1@384 viewport50 eye0 draw0 matrix1@0 matrix1@384 viewport0 ",
            "matrix1@0 matrix1@384 viewport50 eye0 draw0 matrix1@0 matrix1@384 viewport0 "},
    };
    for (const Case& c : cases)
    {
        // A new device per case keeps the current eye of one case out of the next. The mask must
        // be set after Install, which resets it to 3.
        StereoDevice device;
        device.Install(false);
        device.SetStereoViewport(0, RectInt{0, 0, 50, 100});
        device.SetStereoViewport(1, RectInt{50, 0, 50, 100});
        device.SetSinglePassStereo(c.mode);
        device.SetStereoActiveEye(c.mask);
        if (c.callback)
            RegisterStereoCallback(&AnswerYes, nullptr);
        device.impl.Take();
        DrawOnce(device);
        EXPECT_EQ(Script(device.impl.Take()), c.first) << c.mode << " " << c.mask;
        DrawOnce(device);
        EXPECT_EQ(Script(device.impl.Take()), c.second) << c.mode << " " << c.mask;
        // The registration isn't tied to a device, so it would otherwise stay in force for the
        // cases that follow.
        if (c.callback)
            UnregisterStereoCallback(&AnswerYes, nullptr);
    }
}

// Masks the left eye in mode 2. A position multiplied by an all-zero matrix becomes zero in every
// component, so the hidden eye's triangles have no area.
TEST(StereoSupport, MaskedInstanceIsZeroedThenRestored)
{
    StereoDevice device;
    device.Install(false);
    Matrix4x4f projection;
    projection.SetPerspective(60, 1, 1, 10);
    // Gives the left eye a projection known not to be zero, so that the restored bytes can be told
    // from the zeroed ones.
    device.SetStereoMatrix(0, 0, projection);
    device.SetSinglePassStereo(2);
    device.SetStereoActiveEye(kStereoActiveEyeRight);
    device.impl.Take();
    DrawOnce(device);
    const std::vector<StereoCall> matrices = device.impl.Take("matrix");
    ASSERT_EQ(matrices.size(), 4u);
    EXPECT_EQ(matrices[0].bytes, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(matrices[1].bytes, std::vector<uint8_t>(64, 0));
    // The restored bytes equal the image, so the zeros must go to the backend alone and leave the
    // image untouched.
    EXPECT_EQ(matrices[2].bytes, BytesOf(&device.GetStereoSupport().GetImage(1)->projection[0], 1));
    EXPECT_NE(matrices[2].bytes, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(device.GetStereoSupport().GetDrawEyeFlag(), 1);
}

// Changes one matrix of each eye after saving, then expects a single upload of the whole
// left-right image instead of one upload per matrix.
TEST(StereoSupport, RestoreBringsBackTheSavedImageInOneUpload)
{
    StereoDevice device;
    device.Install(false);
    device.SetStereoMatrix(0, 1, Translation(1, 2, 3));
    device.SetStereoMatrix(1, 5, Translation(4, 5, 6));
    // The test's own copy, so the comparison doesn't depend on the one the stereo support keeps.
    const std::vector<uint8_t> saved = BytesOf(device.GetStereoSupport().GetImage(1), 1);
    device.SaveStereoMatrices();
    EXPECT_TRUE(device.GetStereoSupport().IsSaved());
    device.SetStereoMatrix(0, 1, Translation(7, 8, 9));
    device.SetStereoMatrix(1, 16, Translation(1, 1, 1));
    device.impl.Take();
    device.RestoreStereoMatrices();
    const std::vector<StereoCall> calls = device.impl.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "buffer");
    EXPECT_EQ(calls[0].block, 1);
    EXPECT_EQ(calls[0].bytes, saved);
    EXPECT_EQ(BytesOf(device.GetStereoSupport().GetImage(1), 1), saved);
    EXPECT_FALSE(device.GetStereoSupport().IsSaved());
}
} // namespace
