// The URL rules of web requests: which URLs the local-file transport serves, the path such a
// URL names, and a URL's text for the log (without any user and password).
#pragma once

#include <string_view>

#include "Runtime/Core/String.h"

/// "file://" (any case) followed by "/" that is not a second "/", or by "localhost" or "127.0.0.1".
bool IsLocalFileUrl(std::string_view url);
/// The path a local URL reads: "file://" and a "localhost" or "127.0.0.1" host removed; any
/// other URL as it is.
core::string LocalFilePathOfUrl(std::string_view url);
/// The URL with the "user:password@" part of its authority removed.
core::string LoggableUrl(std::string_view url);
