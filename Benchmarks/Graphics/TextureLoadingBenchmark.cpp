// Textures made from bytes or code beside the plain work they stand for:
//  - Png: LoadImageIntoTexture of a 2048 x 2048 RGB PNG (decode into the texture, rebuild mips,
//    upload on the recording device) against libpng's simplified reader into an RGBA buffer.
//  - Jpeg: the same for a 2048 x 2048 JPEG against a plain jpeg_read_scanlines loop.
//  - BuiltinTextures: CreateBuiltinTextures on the recording device against filling a buffer
//    of the same bytes and uploading it directly.
//  - CustomTextureZones: one custom render texture update of 16 zones against issuing the same
//    DrawNullGeometry call with a pre-built batch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Graphics/ImageLoading.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Graphics/PictureWriters.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// Four pairs of benchmark bodies share one fixture that is built on first use, before the asking
// body enters its timed loop. It holds the recording device, both encoded pictures, the texture
// they load into, and a custom render texture with its manager. An engine body drives the runtime
// against that fixture, and its baseline does comparable work by hand with the same input or
// sizes. Bodies that reach the device clear its recorded calls in every pass. The built-in texture
// pair also needs each pass undone before the next one, which happens with the clock paused.
constexpr int kSize = 2048;

// Each channel is cut to its low 8 bits, so the ramps wrap across the picture. At x = 300, y = 2
// red is 2102 mod 256 = 54, green is 6, and blue is 300 ^ 2 = 302, masked to 46. Alpha stays at
// 255.
PictureWriters::PictureRgba Gradient(int x, int y)
{
    return PictureWriters::PictureRgba{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3), static_cast<uint8_t>((x ^ y) & 0xFF), 255};
}

// Draws without recording: the baseline and the engine both reach this one call.
class DrawOnlyBackend : public CustomRenderTextureBackend
{
public:
    void SetActive(RenderTexture*, int, int) override {}
    RenderTexture* GetActive() override { return nullptr; }
    void SetViewport(int, int) override {}
    void SetDepthState(DeviceDepthState*) override {}
    DeviceDepthState* CreateDepthState() override { return nullptr; }
    Material* CreateBlitMaterial() override { return nullptr; }
    int32_t Hash(Material&) override { return 0; }
};

// The constructor hands out the addresses of its own members (device to SetGfxDevice, backend to
// the manager), so an instance must stay where it was built and outlive their use. The static in
// Env() gives it that lifetime.
struct Environment
{
    RecordingGfxDevice device;
    std::vector<uint8_t> png, jpeg;
    Texture2D* target = nullptr;
    DrawOnlyBackend backend;
    CustomRenderTextureManager* manager = nullptr;
    CustomRenderTexture* custom = nullptr;

    Environment()
    {
        // Order matters here: classes are registered, then their types are initialized, and only
        // after that can Object::Produce and the CreateFromCode call below make objects.
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        GetTypeManager()->InitializeAllTypes();
        Texture::InitializeClass();
        InitializePropertyNames(nullptr);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        // The limits sit well above the sizes used here: 2048 for the pictures and 256 for the
        // custom render texture.
        caps.maxTextureSize = 16384;
        caps.maxRenderTextureSize = 4096;
        for (bool& supported : caps.supportsTextureFormat)
            supported = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        SetGfxDevice(&device);
        // Both pictures are encoded here from the same gradient, so encoding cost stays out of the
        // timings and the two decoders work on the same image content.
        png = PictureWriters::WriteTestPng(kSize, kSize, {PNG_COLOR_TYPE_RGB, 8, false}, &Gradient);
        jpeg = PictureWriters::WriteTestJpeg(kSize, kSize, {JCS_RGB, 3, false}, &Gradient, 90);
        // One texture takes every load of both the PNG and the JPEG body, so object creation is
        // not part of what they time.
        target = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        manager = new CustomRenderTextureManager(&backend);
        custom = CustomRenderTexture::CreateFromCode(0);
        custom->SetWidth(256);
        custom->SetHeight(256);
        custom->m_UpdateMaterial = Material::CreateMaterial(nullptr, 61);
        std::vector<CustomRenderTextureUpdateZone> zones(16);
        for (int i = 0; i < 16; ++i)
        {
            // Lays the zones out as a 4 x 4 grid of cell centers, with the remainder as column and
            // the integer quotient as row. Zone 6 gets x = 2 * 0.25 + 0.125 = 0.625 and y = 1 *
            // 0.25 + 0.125 = 0.375. A size of 0.2 in cells of 0.25 keeps neighbors 0.05 apart, so
            // no two zones overlap.
            zones[i].centerX = (i % 4) * 0.25f + 0.125f;
            zones[i].centerY = (i / 4) * 0.25f + 0.125f;
            zones[i].sizeX = zones[i].sizeY = 0.2f;
        }
        // The zones have to be on the texture before RebuildZones works from them. Doing it here
        // leaves just the update itself to the timed loop.
        custom->SetUpdateZones(zones.data(), 16);
        manager->AddTexture(custom);
        manager->RebuildZones(*custom);
    }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

void BM_Png_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        if (!LoadImageIntoTexture(*env.target, env.png.data(), static_cast<uint32_t>(env.png.size()), false, false))
            state.SkipWithError("the PNG did not load");
        // Cleared in every pass so that the recorded calls do not pile up with the iteration
        // count. The clearing is inside the timed region.
        env.device.ClearCalls();
    }
}

void BM_Png_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    // Allocated once outside the loop: 2048 * 2048 * 4 = 16,777,216 bytes. The cast makes the
    // product size_t from the first factor on.
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 4);
    for (auto _ : state)
    {
        png_image image;
        // libpng's simplified reader requires a zeroed struct with its version set before the
        // first call.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, env.png.data(), env.png.size());
        // Must follow the begin call, which stores the picture's own format in this field.
        // Overwriting it asks for RGBA, so the RGB source is expanded while it is read. The row
        // stride of 0 passed below means tightly packed rows.
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Jpeg_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        if (!LoadImageIntoTexture(*env.target, env.jpeg.data(), static_cast<uint32_t>(env.jpeg.size()), false, false))
            state.SkipWithError("the JPEG did not load");
        env.device.ClearCalls();
    }
}

void BM_Jpeg_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    std::vector<uint8_t> out(static_cast<size_t>(kSize) * kSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct d;
        jpeg_error_mgr errors;
        // The error manager is attached before jpeg_create_decompress, because creation can
        // already report through it.
        d.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, env.jpeg.data(), static_cast<unsigned long>(env.jpeg.size()));
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height)
        {
            // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out
            // afresh on each turn. Rows are 2048 * 3 = 6144 bytes apart, which puts row 2 at byte
            // 12,288.
            JSAMPROW row = out.data() + static_cast<size_t>(d.output_scanline) * kSize * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(out.data());
    }
}

// Undoes one CreateBuiltinTextures so that the next pass builds everything again. The textures are
// gathered into an array first and deleted afterwards, picked by the two hide flag values; those
// with other flags stay. The reset comes last, once the objects are gone.
void DeleteBuiltins()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Texture, textures);
    for (Object* object : textures)
        if (object->GetHideFlags() == 125 || object->GetHideFlags() == 61)
            DeleteObjectInternal(object);
    ResetBuiltinTextures();
}

void BM_BuiltinTextures_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        CreateBuiltinTextures();
        // Teardown runs with the clock stopped, so the result covers creation alone.
        state.PauseTiming();
        DeleteBuiltins();
        env.device.ClearCalls();
        state.ResumeTiming();
    }
}

// The same bytes filled in place and uploaded by the device directly: fourteen textures of the
// same sizes, each filled with a computed value per texel.
void BM_BuiltinTextures_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    const struct
    {
        int width, height, bytesPerPixel, images;
    } sizes[] = {{4, 4, 4, 1}, {4, 4, 4, 1}, {4, 4, 4, 1}, {16, 16, 4, 1}, {4, 4, 4, 1}, {4, 4, 4, 1}, {256, 2, 4, 1}, {64, 64, 1, 1},
        {1024, 1, 2, 1}, {1, 1, 4, 6}, {16, 16, 4, 1}, {1, 1, 4, 6}, {4, 64, 1, 1}, {256, 64, 2, 1}};
    std::vector<std::vector<uint8_t>> buffers;
    // One buffer per row of the table, sized width * height * bytes * images: the last takes 256 *
    // 64 * 2 = 32,768 bytes, and a six-image row takes 1 * 1 * 4 * 6 = 24.
    for (const auto& s : sizes)
        buffers.emplace_back(static_cast<size_t>(s.width) * s.height * s.bytesPerPixel * s.images);
    for (auto _ : state)
    {
        int index = 0;
        for (const auto& s : sizes)
        {
            std::vector<uint8_t>& b = buffers[static_cast<size_t>(index)];
            // A fourth-root curve over the low 8 bits of the byte index, rounded to nearest, so
            // the pattern repeats every 256 bytes. Index 0 gives 0, 16 gives 128 and 255 gives
            // 255.
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = static_cast<uint8_t>(std::floor(std::pow(static_cast<float>(i & 255) / 255.0f, 0.25f) * 255.0f + 0.5f));
            env.device.UploadTexture2D(TextureID(static_cast<uint32_t>(1000 + index)), 2, b.data(), b.size(), s.width, s.height, 4, 1, 0);
            ++index;
        }
        env.device.ClearCalls();
        benchmark::DoNotOptimize(buffers.data());
    }
}

void BM_CustomTextureZones_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        // Relies on the zones having been rebuilt in the fixture; the material and zones stay the
        // same from pass to pass.
        env.manager->UpdateTexture(*env.custom);
        env.device.ClearCalls();
    }
}

void BM_CustomTextureZones_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        // Six vertices, two triangles, for each of the 16 zones: 96 in one instance.
        env.device.DrawNullGeometry(0, 16 * 6, 1);
        env.device.ClearCalls();
    }
}

// The picture pairs report in milliseconds; the pairs below keep the library's default of
// nanoseconds.
BENCHMARK(BM_Png_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinTextures_Engine);
BENCHMARK(BM_BuiltinTextures_Baseline);
BENCHMARK(BM_CustomTextureZones_Engine);
BENCHMARK(BM_CustomTextureZones_Baseline);
} // namespace
