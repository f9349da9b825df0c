#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include "Platform/ManagedRuntime/MetadataFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace RuntimeTests {

namespace {

std::string g_DataFolder;
std::mutex g_ErrorsMutex;
std::vector<std::string> g_Errors;
std::vector<std::string> g_StartupErrors;

void CaptureError(const char* message)
{
    std::lock_guard lock(g_ErrorsMutex);
    g_Errors.emplace_back(message);
}

// Starts the runtime once for the whole program, on the main thread, with a metadata file
// written for this executable.
class RuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirrak-tests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        g_DataFolder = pattern;
        CapturedErrors startup;
        mr::GcHeap::Initialize();
        ASSERT_TRUE(mr::WriteMetadataFile(g_DataFolder + "/Metadata/global-metadata.dat", {"mscorlib.dll", "Fixture.dll"}));
        mirrak_set_data_dir(g_DataFolder.c_str());
        ASSERT_TRUE(mirrak_init("Tests"));
        g_StartupErrors = startup.Messages();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(g_DataFolder, ec);
    }
};

[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

}  // namespace

const std::vector<std::string>& StartupErrors()
{
    return g_StartupErrors;
}

const std::string& DataFolder()
{
    return g_DataFolder;
}

CapturedErrors::CapturedErrors()
{
    std::lock_guard lock(g_ErrorsMutex);
    g_Errors.clear();
    mr::SetErrorSink(&CaptureError);
}

CapturedErrors::~CapturedErrors()
{
    mr::SetErrorSink(nullptr);
}

std::vector<std::string> CapturedErrors::Messages()
{
    std::lock_guard lock(g_ErrorsMutex);
    return g_Errors;
}

bool CapturedErrors::Contains(const std::string& part)
{
    for (const std::string& m : Messages())
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

// Left uninstrumented on purpose: under AddressSanitizer an instrumented frame puts redzones
// around the buffer, which the clearing never writes, and an earlier call's pointer left in one
// kept its object alive through the conservative scan.
__attribute__((noinline, no_sanitize_address)) void ScrubStack()
{
    volatile char buffer[16384];
    for (size_t i = 0; i < sizeof(buffer); ++i)
        buffer[i] = 0;
    asm volatile("" : : "r"(buffer) : "memory");
}

}  // namespace RuntimeTests
