/*
 * Checks bundles read from a folder and the bundles that stand for system frameworks. Folder
 * bundles are built in a temporary folder from an Info.plist, then asked for their identifier,
 * paths and resources; broken lists must leave an empty dictionary and one log line. Framework
 * bundles are found by their system path and give out function pointers after Load.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Metal/MTLDevice.h"
#include "Tests/Platform/Foundation/NSLogCapture.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"

namespace
{
TEST(NSBundle, InfoDictionaryAndResources)
{
    TemporaryFolder folder;
    folder.Write("App/Info.plist", "<plist><dict><key>CFBundleIdentifier</key><string>com.example.app</string>"
                                   "<key>CFBundleExecutable</key><string>app</string></dict></plist>");
    folder.Write("App/embedded.mobileprovision", "x");
    NSRef<NSBundle> bundle = NSBundle::BundleWithPath(folder / "App");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->BundleIdentifier(), "com.example.app");
    // The path is the bundle folder joined with the CFBundleExecutable value, here "app" inside
    // "App".
    EXPECT_EQ(bundle->ExecutablePath(), folder / "App/app");
    EXPECT_EQ(bundle->PathForResource("embedded", "mobileprovision"), folder / "App/embedded.mobileprovision");
    // A resource that is not there gives an empty path, while a bundle folder that is not there
    // gives a null bundle.
    EXPECT_EQ(bundle->PathForResource("missing", "mobileprovision"), "");
    EXPECT_EQ(bundle->PathForResource("../App/embedded", "mobileprovision"), "") << "names stay inside the bundle";
    EXPECT_FALSE(NSBundle::BundleWithPath(folder / "Nowhere"));
}

TEST(NSBundle, AMalformedInfoListIsReportedWithItsLineAndLeftEmpty)
{
    TemporaryFolder folder;
    const struct
    {
        const char* contents;
        const char* report;
    } rows[] = {
        {"<plist>\n<dict>\n<key>CFBundleIdentifier</key>\n<integer>x</integer>\n</dict></plist>", "/Info.plist: line 4: malformed or out-of-range integer"},
        {"<plist><array/></plist>", "/Info.plist:1: the property list is not a dictionary"},
    };
    for (const auto& row : rows)
    {
        folder.Write("App/Info.plist", row.contents);
        // Made anew for each row, before the bundle, because its constructor empties the shared
        // lines; the count of 1 below then covers this row alone.
        NSLogCapture log;
        NSRef<NSBundle> bundle = NSBundle::BundleWithPath(folder / "App");
        EXPECT_EQ(bundle->InfoDictionary().GetKind(), PropertyListValue::Kind::kDictionary);
        EXPECT_TRUE(bundle->InfoDictionary().GetDictionary().empty());
        EXPECT_EQ(bundle->BundleIdentifier(), "");
        ASSERT_EQ(NSLogCapture::Lines().size(), 1u) << row.contents;
        EXPECT_NE(NSLogCapture::Lines()[0].find(folder.path + "/App" + row.report), std::string::npos) << NSLogCapture::Lines()[0];
    }
}

TEST(NSBundle, SystemFrameworksAreOneBundleEachAndOfferFunctionsOnlyWhenLoaded)
{
    NSRef<NSBundle> metal = NSBundle::BundleWithPath(kMetalFrameworkPath);
    ASSERT_TRUE(metal);
    // Asking twice for one path must give the same object, so the loaded state belongs to the
    // framework and not to the caller.
    EXPECT_EQ(NSBundle::BundleWithPath(kMetalFrameworkPath), metal);
    EXPECT_FALSE(NSBundle::BundleWithPath("/System/Library/Frameworks/AdSupport.framework")) << "no stand-in, no bundle";
    // The name is one the framework offers, yet it gives null until Load. After Load a name it
    // does not offer still gives null.
    EXPECT_EQ(metal->FunctionPointerForName("MTLCreateSystemDefaultDevice"), nullptr);
    EXPECT_TRUE(metal->Load());
    EXPECT_NE(metal->FunctionPointerForName("MTLCreateSystemDefaultDevice"), nullptr);
    EXPECT_EQ(metal->FunctionPointerForName("MTLCopyAllDevices"), nullptr);
    metal->Unload();
    EXPECT_FALSE(metal->IsLoaded());
}
} // namespace
