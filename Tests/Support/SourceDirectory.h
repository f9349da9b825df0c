// The checkout's root folder, for tests that read the repository's own files (Tests/Data, golden
// images, the internal-call lists), and the build folder, for tests that run the built programs.
// Kept out of the compile flags of every test file so that checkouts in other folders share
// compiled objects. Any thread.
#pragma once

#include <string>

namespace TestSupport
{
// The root folder with no trailing slash.
const std::string& SourceDirectory();
// SourceDirectory() + "/" + relative.
std::string SourcePath(const std::string& relative);
// The build folder (build/<preset>) + "/" + relative.
std::string BuildPath(const std::string& relative);
}
