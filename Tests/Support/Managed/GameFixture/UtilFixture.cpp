/*
 * Writes "Relay.Refresh" to the script record whenever the refresh hook runs, without calling the
 * base, and describes the class to the managed runtime.
 */
#include "Tests/Support/Managed/GameFixture/UtilFixture.h"

#include "Tests/Support/Managed/GameFixture/GameFixture.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
void RecordingRelay::Refresh()
{
    ScriptFixture::Record("Relay.Refresh");
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::RecordingRelay, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingRelay");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Refresh, mr::Public).Virtual();
}
