/*
 * Joins the root and build folders, which the build supplies as macros, with relative paths by
 * plain string concatenation.
 */
#include "Tests/Support/SourceDirectory.h"

namespace TestSupport
{
const std::string& SourceDirectory()
{
    static const std::string directory = ONDREL_SOURCE_DIR;
    return directory;
}

std::string SourcePath(const std::string& relative)
{
    return SourceDirectory() + "/" + relative;
}

std::string BuildPath(const std::string& relative)
{
    return std::string(ONDREL_BUILD_DIR) + "/" + relative;
}
}
