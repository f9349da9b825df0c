// The common ground of the Metal-shaped stand-in: the object base with per-class live counters
// and labels, the strict validation every encoder and queue reports through, the configurable
// device profile, and the descriptor classes found by name. The stand-in records and validates
// GPU work and performs memory operations (uploads, load and store actions, resolves, blits,
// mips, read-back); it runs no shader and rasterises nothing. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Foundation/NSObject.h"

/// Base of every stand-in Metal object: counts the live objects of its class.
class MTLObject : public NSObject
{
public:
    explicit MTLObject(const char* className);
    const char* ClassName() const override { return m_ClassName; }

    void SetLabel(const std::string& label) { m_Label = label; }
    const std::string& Label() const { return m_Label; }

protected:
    ~MTLObject() override;

private:
    const char* m_ClassName;
    std::string m_Label;
};

/// Live stand-in objects of one class (by class name), and of every class.
int MTLLiveObjectCount(const char* className);
int MTLLiveObjectTotal();
/// "Class=count" of every class with live objects, for messages.
std::string MTLDescribeLiveObjects();

/// Receives each validation failure instead of the default (log the message and count it).
using MTLValidationHandler = void (*)(const char* message);
void SetMTLValidationHandler(MTLValidationHandler handler);
void MTLReportValidationError(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Failures reported since the last reset (counted whichever handler is installed).
int MTLValidationErrorCount();
void ResetMTLValidationErrorCount();

/// What the stand-in device claims to be.
struct MTLStandInProfile
{
    std::string name = "Stand-in GPU";
    std::vector<int> featureSets = {1, 4, 7};
    std::vector<int> sampleCounts = {1, 2, 4};
    std::string osVersion = "12.0.0";
    bool hasSetVertexBufferOffset = true;  // MTLRenderCommandEncoder setVertexBufferOffset:atIndex:
    bool hasDepthClipMode = true;          // MTLRenderCommandEncoder setDepthClipMode:
    bool hasTextureViewSliceLevel = true;  // MTLTexture newTextureViewWithPixelFormat:textureType:levels:slices:
    bool supportsMemoryless = true;
    bool answersSampleCounts = true;         // MTLDevice supportsTextureSampleCount: (older systems lack it)
    bool textureDescriptorHasUsage = true;   // MTLTextureDescriptor's "usage" property (older systems lack it)
    int maxThreadsPerThreadgroup = 1024;
    std::vector<std::string> missingClasses; // descriptor classes `MTLClassNamed` does not find
    bool refuseCommandBuffers = false;       // `commandBuffer` answers null
    bool refuseEncoders = false;             // the encoder factories answer null
};
const MTLStandInProfile& GetMTLStandInProfile();
void SetMTLStandInProfile(const MTLStandInProfile& profile);
void ResetMTLStandInProfile();

/// A descriptor class found by name; descriptors of the backend are made through it.
struct MTLClass
{
    const char* name;
};
/// One of the sixteen descriptor classes, or null for an unknown or removed one.
const MTLClass* MTLClassNamed(const char* name);
/// Whether a protocol declares a required instance method (the two the profile answers).
bool MTLProtocolHasInstanceMethod(const char* protocol, const char* selector);
