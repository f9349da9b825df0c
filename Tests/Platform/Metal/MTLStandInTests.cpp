#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/CAMetalLayer.h"
#include "Platform/Metal/MTLDevice.h"

namespace MTLStandInTestsDetail
{
// Global because the validation handler is a plain function pointer and can carry no test object
// with it.
std::vector<std::string> g_Failures;
void CollectFailure(const char* message)
{
    g_Failures.push_back(message);
}

NSRef<MTLTexture> NewTexture(uint32_t format, uint32_t width, uint32_t height, uint32_t usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead,
    uint32_t levels = 1, uint32_t samples = 1)
{
    MTLTextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    d.usage = usage;
    d.mipmapLevelCount = levels;
    d.sampleCount = samples;
    d.textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
    // The texture comes from a throwaway device, not the fixture's, and outlives the reference
    // held here.
    return MakeNSRef<MTLDevice>()->NewTextureWithDescriptor(&d);
}

// Fills colour slot 0 alone. By default the old contents are loaded and the result stored; pass a
// clear action to start from a known colour.
NSRef<MTLRenderPassDescriptor> OneColorPass(MTLTexture* texture, uint32_t load = MTLLoadActionLoad, uint32_t store = MTLStoreActionStore)
{
    auto pass = MakeNSRef<MTLRenderPassDescriptor>();
    pass->colorAttachments[0] = MakeNSRef<MTLRenderPassColorAttachmentDescriptor>();
    pass->colorAttachments[0]->texture = NSRef<MTLTexture>(texture);
    pass->colorAttachments[0]->loadAction = load;
    pass->colorAttachments[0]->storeAction = store;
    return pass;
}
} // namespace MTLStandInTestsDetail

class MTLStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Profile and handler are in place before the device is made, so a setting left by an
        // earlier test cannot affect it and complaints during setup are collected too.
        ResetMTLStandInProfile();
        MTLStandInTestsDetail::g_Failures.clear();
        SetMTLValidationHandler(&MTLStandInTestsDetail::CollectFailure);
        m_Device = MakeNSRef<MTLDevice>();
        m_Queue = m_Device->NewCommandQueue();
    }
    void TearDown() override
    {
        // The order matters: the hold is lifted first so that waiting for idle does not depend on
        // completions a test kept back. The queue and device go next, because the live-object
        // count must reach 0 and would otherwise include them. The test body's own references are
        // gone by now, so whatever remains is a leak, and the message describes it.
        MTLStandInHoldCompletion(false);
        MTLStandInWaitIdle();
        m_Queue.Reset();
        m_Device.Reset();
        SetMTLValidationHandler(nullptr);
        EXPECT_EQ(MTLLiveObjectTotal(), 0) << MTLDescribeLiveObjects();
    }
    // Matches a fragment anywhere in any collected message, so tests need not repeat the full
    // wording.
    bool Reported(const char* text) const
    {
        for (const std::string& f : MTLStandInTestsDetail::g_Failures)
            if (f.find(text) != std::string::npos)
                return true;
        return false;
    }

    NSRef<MTLDevice> m_Device;
    NSRef<MTLCommandQueue> m_Queue;
};

TEST_F(MTLStandInTest, LibrariesFindEntryPointsAndRefuseBrokenSources)
{
    // The two commented-out functions must not be found, the struct is not an entry point, and the
    // nested braces in frag must not end its body early. That leaves vert, frag and compute,
    // listed in source order.
    const std::string source = "#define XLT_REMAP_I 1\n#define XLT_REMAP_O 2\n"
                               "// vertex float4 commented(int x) {}\n"
                               "/* fragment half4 alsoCommented() {} */\n"
                               "struct V { float4 p; };\n"
                               "vertex V vert(uint id [[vertex_id]]) { V v; return v; }\n"
                               "fragment half4 frag(V in [[stage_in]]) { if (1) { return half4(1); } }\n"
                               "kernel void compute(device float* b [[buffer(0)]]) {}\n";
    NSRef<MTLCompileError> error;
    NSRef<MTLLibrary> library = m_Device->NewLibraryWithSource(source, nullptr, &error);
    ASSERT_TRUE(library);
    EXPECT_FALSE(error);
    ASSERT_EQ(library->Functions().size(), 3u);
    EXPECT_EQ(library->Functions()[0].name, "vert");
    EXPECT_EQ(library->Functions()[1].type, uint32_t(MTLFunctionTypeFragment));
    EXPECT_EQ(library->Functions()[2].name, "compute");
    EXPECT_EQ(library->RemapDefines(), (std::vector<std::string>{"#define XLT_REMAP_I 1", "#define XLT_REMAP_O 2"}));
    EXPECT_TRUE(library->NewFunctionWithName("frag"));
    EXPECT_FALSE(library->NewFunctionWithName("commented"));
    EXPECT_FALSE(library->NewFunctionWithName("missing"));

    // Among the refused sources are an unclosed brace, a closing brace too many, a helper with no
    // entry point beside it, and one name shared by a vertex and a fragment function.
    const char* broken[] = {"vertex float4 v() { \n", "vertex float4 v() { } }\n", "float helper() { return 1; }\n", "",
                            "vertex float4 v() { }\nfragment half4 v() { }\n"};
    for (const char* text : broken)
    {
        // Cleared so that the error of the previous source cannot satisfy the check for this one.
        error.Reset();
        EXPECT_FALSE(m_Device->NewLibraryWithSource(text, nullptr, &error)) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_FALSE(error->LocalizedDescription().empty());
    }
}

TEST_F(MTLStandInTest, ValidationReportsMisuse)
{
    using MTLStandInTestsDetail::NewTexture;
    using MTLStandInTestsDetail::OneColorPass;
    struct Case
    {
        const char* expected;
        // A plain function pointer: the lambdas capture nothing, so the device and queue are
        // handed in as arguments.
        void (*run)(MTLDevice* device, MTLCommandQueue* queue);
    };
    const Case cases[] = {
        {"while another encoder", [](MTLDevice*, MTLCommandQueue* q) {
             auto b = q->CommandBuffer();
             auto blit = b->BlitCommandEncoder();
             // The second encoder is refused with null as well as reported; the first stays usable
             // and is ended normally.
             EXPECT_FALSE(b->BlitCommandEncoder());
             blit->EndEncoding();
         }},
        {"after endEncoding", [](MTLDevice*, MTLCommandQueue* q) {
             auto b = q->CommandBuffer();
             auto blit = b->BlitCommandEncoder();
             blit->EndEncoding();
             blit->GenerateMipmapsForTexture(nullptr);
         }},
        {"without a render pipeline", [](MTLDevice*, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto b = q->CommandBuffer();
             auto e = b->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             // The arguments are primitive type 3 (triangles), start 0 and three vertices. The
             // draw is well formed apart from the pipeline that was never set.
             e->DrawPrimitives(3, 0, 3);
             e->EndEncoding();
         }},
        {"buffer index 31", [](MTLDevice* d, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto buffer = d->NewBufferWithLength(16, 0);
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             // Metal has 31 buffer slots, 0 to 30, so 31 is the first index out of range.
             e->SetVertexBuffer(buffer.Get(), 0, 31);
             e->EndEncoding();
         }},
        {"texture index 31", [](MTLDevice*, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             e->SetFragmentTexture(t.Get(), 31);
             e->EndEncoding();
         }},
        {"sampler index 16", [](MTLDevice*, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             // With 16 sampler slots, 0 to 15, index 16 is one too far. The report is about the
             // index, so a null sampler will do.
             e->SetFragmentSamplerState(nullptr, 16);
             e->EndEncoding();
         }},
        {"outside buffer", [](MTLDevice* d, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto buffer = d->NewBufferWithLength(16, 0);
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             // The buffer holds bytes 0 to 15, so an offset equal to its length already lies
             // outside.
             e->SetVertexBuffer(buffer.Get(), 16, 0);
             e->EndEncoding();
         }},
        {"outside the index buffer", [](MTLDevice* d, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto indices = d->NewBufferWithLength(12, 0);
             auto pipeline = MakeNSRef<MTLRenderPipelineState>();
             pipeline->colorFormats[0] = MTLPixelFormatRGBA8Unorm;
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             e->SetRenderPipelineState(pipeline.Get());
             // Six indices of type 1 (32 bits) need 24 bytes and the buffer has 12. As 16-bit
             // indices they would fit exactly, so the check has to take the index type into
             // account.
             e->DrawIndexedPrimitives(3, 6, 1, indices.Get(), 0);
             e->EndEncoding();
         }},
        {"the pipeline was built for", [](MTLDevice*, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto pipeline = MakeNSRef<MTLRenderPipelineState>();
             // Same channels and size as the target but in another order: formats must be equal,
             // not merely alike.
             pipeline->colorFormats[0] = MTLPixelFormatBGRA8Unorm;
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             e->SetRenderPipelineState(pipeline.Get());
             e->DrawPrimitives(3, 0, 3);
             e->EndEncoding();
         }},
        {"lacks render-target usage", [](MTLDevice*, MTLCommandQueue* q) {
             auto t = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureUsageShaderRead);
             auto e = q->CommandBuffer()->RenderCommandEncoderWithDescriptor(OneColorPass(t.Get()).Get());
             e->EndEncoding();
         }},
        {"already committed", [](MTLDevice*, MTLCommandQueue* q) {
             auto b = q->CommandBuffer();
             b->Commit();
             b->Commit();
             // The first commit stands, so the buffer still completes and the wait returns.
             b->WaitUntilCompleted();
         }},
        {"presented twice", [](MTLDevice* d, MTLCommandQueue* q) {
             auto layer = MakeNSRef<CAMetalLayer>();
             layer->SetDevice(d);
             layer->SetDrawableSize(4, 4);
             auto drawable = layer->NextDrawable();
             auto b = q->CommandBuffer();
             b->PresentDrawable(drawable.Get());
             b->PresentDrawable(drawable.Get());
             b->Commit();
             b->WaitUntilCompleted();
         }},
        {"does not fit", [](MTLDevice*, MTLCommandQueue* q) {
             auto from = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4);
             auto to = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
             auto blit = q->CommandBuffer()->BlitCommandEncoder();
             blit->CopyFromTexture(from.Get(), 0, 0, MTLRegionMake2D(0, 0, 4, 4), to.Get(), 0, 0, 0, 0, 0);
             blit->EndEncoding();
         }},
    };
    for (const Case& c : cases)
    {
        // Starts each case with an empty list, so a message from an earlier one cannot count for
        // it. Further messages beside the expected one do not fail a case.
        MTLStandInTestsDetail::g_Failures.clear();
        c.run(m_Device.Get(), m_Queue.Get());
        EXPECT_TRUE(Reported(c.expected)) << c.expected;
    }
    MTLStandInWaitIdle();
}

TEST_F(MTLStandInTest, BlitsAndMipsMoveRealMemory)
{
    using MTLStandInTestsDetail::NewTexture;
    // Two levels: the 2×2 base and a 1×1 mip, which stays to be filled by the blit below.
    auto source = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureUsageShaderRead, 2);
    const uint8_t pixels[16] = {0, 0, 0, 255, 100, 0, 0, 255, 0, 200, 0, 255, 100, 200, 40, 255};
    source->ReplaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, pixels, 8);
    auto copy = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureUsageShaderRead, 1);
    auto buffer = m_Device->NewBufferWithLength(64, 0);
    auto other = m_Device->NewBufferWithLength(64, 0);
    auto commands = m_Queue->CommandBuffer();
    auto blit = commands->BlitCommandEncoder();
    blit->GenerateMipmapsForTexture(source.Get());
    // Takes the single pixel at (1, 1), the last of the four, which starts at byte 1 × 8 + 1 × 4 =
    // 12 of the source array.
    blit->CopyFromTexture(source.Get(), 0, 0, MTLRegionMake2D(1, 1, 1, 1), copy.Get(), 0, 0, 0, 0, 0);
    // Written from offset 8 with 8 bytes a row, the two rows land at bytes 8 and 16 and end at 24.
    // The next copy reads those 16 bytes, so it relies on the commands running in the order they
    // were encoded.
    blit->CopyFromTextureToBuffer(source.Get(), 0, 0, MTLRegionMake2D(0, 0, 2, 2), buffer.Get(), 8, 8, 0);
    blit->CopyFromBuffer(buffer.Get(), 8, other.Get(), 0, 16);
    blit->EndEncoding();
    commands->Commit();
    // The memory is inspected after this wait, since encoding alone does not promise that the
    // copies have run.
    commands->WaitUntilCompleted();
    EXPECT_TRUE(MTLStandInTestsDetail::g_Failures.empty());
    uint8_t mip[4];
    source->GetBytes(mip, 4, MTLRegionMake2D(0, 0, 1, 1), 1);
    EXPECT_EQ(mip[0], 50);  // (0 + 100 + 0 + 100) / 4
    EXPECT_EQ(mip[1], 100); // (0 + 0 + 200 + 200) / 4
    EXPECT_EQ(mip[2], 10);
    uint8_t copied[4];
    copy->GetBytes(copied, 8, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(std::memcmp(copied, pixels + 12, 4), 0);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(other->Contents()), pixels, 16), 0);
    ASSERT_EQ(commands->Log().size(), 6u); // the encoder, four commands and endEncoding
    EXPECT_EQ(commands->Log()[1].name, "generateMipmapsForTexture");
}

TEST_F(MTLStandInTest, DrawsChangeNoMemoryAndReadingThemBackWarnsOnce)
{
    using MTLStandInTestsDetail::NewTexture;
    auto target = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    auto pipeline = MakeNSRef<MTLRenderPipelineState>();
    pipeline->colorFormats[0] = MTLPixelFormatRGBA8Unorm;
    auto commands = m_Queue->CommandBuffer();
    auto pass = MTLStandInTestsDetail::OneColorPass(target.Get(), MTLLoadActionClear);
    pass->colorAttachments[0]->clearColor[0] = 1.0;
    auto encoder = commands->RenderCommandEncoderWithDescriptor(pass.Get());
    encoder->SetRenderPipelineState(pipeline.Get());
    encoder->DrawPrimitives(3, 0, 3);
    encoder->EndEncoding();
    commands->Commit();
    commands->WaitUntilCompleted();
    // Entry 0 is the encoder and entry 1 the pipeline call, which puts the draw at 2. Its state
    // records the pipeline that was bound when it was issued.
    const MTLCommandRecord& draw = commands->Log()[2];
    EXPECT_EQ(draw.name, "drawPrimitives");
    ASSERT_TRUE(draw.state);
    EXPECT_EQ(draw.state->pipeline, pipeline.Get());
    // The counter is global, so it is zeroed just before the two reads it should count.
    ResetMTLDrawnReadbackCount();
    uint8_t pixel[4];
    target->GetBytes(pixel, 8, MTLRegionMake2D(0, 0, 1, 1), 0);
    target->GetBytes(pixel, 8, MTLRegionMake2D(0, 0, 1, 1), 0);
    EXPECT_EQ(pixel[0], 255); // the clear, not a drawn colour
    EXPECT_EQ(MTLDrawnReadbackCount(), 2);
    EXPECT_TRUE(target->IsDrawn());
}

TEST_F(MTLStandInTest, CommandBuffersCompleteInEnqueueOrder)
{
    std::vector<int> order;
    auto first = m_Queue->CommandBuffer();
    auto second = m_Queue->CommandBuffer();
    // Enqueueing fixes the order here, first before second, whatever the order of the commits
    // below.
    first->Enqueue();
    second->Enqueue();
    first->AddCompletedHandler([&](MTLCommandBuffer*) { order.push_back(1); });
    second->AddCompletedHandler([&](MTLCommandBuffer*) { order.push_back(2); });
    // With completions held, the status between commit and completion can be observed without a
    // race.
    MTLStandInHoldCompletion(true);
    second->Commit();
    EXPECT_EQ(second->Status(), int(MTLCommandBufferStatusCommitted));
    first->Commit();
    // Lets one completion through. It must go to first, although second was committed earlier.
    MTLStandInReleaseCompletions(1);
    first->WaitUntilCompleted();
    EXPECT_EQ(second->Status(), int(MTLCommandBufferStatusCommitted)); // still held
    MTLStandInReleaseCompletions(1);
    second->WaitUntilCompleted();
    // Safe to compare now that both buffers are done: the handlers write to this local by
    // reference.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(second->Status(), int(MTLCommandBufferStatusCompleted));

    // The order holds within a queue only: an open buffer of one queue holds up no other queue.
    MTLStandInHoldCompletion(false);
    auto open = m_Queue->CommandBuffer();
    // Enqueued but never committed, so it blocks its own queue. If the order were shared between
    // queues, the wait on the other buffer would never return.
    open->Enqueue();
    auto otherQueue = m_Device->NewCommandQueue();
    auto other = otherQueue->CommandBuffer();
    other->Commit();
    other->WaitUntilCompleted();
    EXPECT_EQ(other->Status(), int(MTLCommandBufferStatusCompleted));
    EXPECT_EQ(open->Status(), int(MTLCommandBufferStatusEnqueued));
}

TEST_F(MTLStandInTest, LayerHandsOutThreeDrawablesUntilPresented)
{
    auto layer = MakeNSRef<CAMetalLayer>();
    layer->SetDevice(m_Device.Get());
    layer->SetDrawableSize(8, 4);
    NSRef<MTLDrawable> drawables[3];
    for (auto& d : drawables)
        ASSERT_TRUE(d = layer->NextDrawable());
    EXPECT_FALSE(layer->NextDrawable());
    EXPECT_EQ(drawables[0]->Texture()->Width(), 8u);
    auto commands = m_Queue->CommandBuffer();
    // Presents the middle one, so the last presented texture cannot be mistaken for the first or
    // the last handed out.
    commands->PresentDrawable(drawables[1].Get());
    commands->Commit();
    commands->WaitUntilCompleted();
    EXPECT_TRUE(drawables[1]->IsPresented());
    EXPECT_EQ(layer->LastPresentedTexture().Get(), drawables[1]->Texture());
    // Presenting freed a place in the layer even though the test still holds its reference to that
    // drawable.
    EXPECT_TRUE(layer->NextDrawable());
    layer->SetForceNoDrawable(true);
    EXPECT_FALSE(layer->NextDrawable());
}

TEST(MTLStandInEntry, DeviceOnlyWhenTheProfileTurnsItOn)
{
    // Runs without the fixture and counts on the default profile, in which the system offers no
    // device. The tests get theirs by constructing MTLDevice directly.
    EXPECT_FALSE(MTLCreateSystemDefaultDevice());
    EXPECT_NE(MTLClassNamed("MTLRenderPassDescriptor"), nullptr);
    EXPECT_EQ(MTLClassNamed("MTLNoSuchDescriptor"), nullptr);
    MTLStandInProfile profile;
    // Naming a class here hides it from lookup, as on a system that lacks it.
    profile.missingClasses = {"MTLCompileOptions"};
    SetMTLStandInProfile(profile);
    EXPECT_EQ(MTLClassNamed("MTLCompileOptions"), nullptr);
    ResetMTLStandInProfile();
    // Calls that answer objects answer null for impossible requests.
    auto device = MakeNSRef<MTLDevice>();
    EXPECT_FALSE(device->NewBufferWithLength(0, 0));
    MTLTextureDescriptor d;
    d.width = 0;
    // Swallows any report, since the null result is what counts here; the handler is removed again
    // afterwards.
    SetMTLValidationHandler([](const char*) {});
    EXPECT_FALSE(device->NewTextureWithDescriptor(&d));
    SetMTLValidationHandler(nullptr);
}
