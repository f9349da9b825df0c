// The checkout's root folder, for tests that read the repository's own files (Tests/Data, golden
// images, the internal-call lists). Kept out of the compile flags of every test file so that
// checkouts in other folders share compiled objects. Any thread.
#pragma once

#include <string>

namespace TestSupport
{
// The root folder with no trailing slash.
const std::string& SourceDirectory();
// SourceDirectory() + "/" + relative.
std::string SourcePath(const std::string& relative);
}
