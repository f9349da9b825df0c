# Debian libraries the engine core links, found through pkg-config.
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
target_link_libraries(OndrelRuntime PUBLIC PkgConfig::LZ4 PkgConfig::LZMA PkgConfig::XXHASH)
# The ASTC codec (its CMake package defines ASTCENC_DYNAMIC_LIBRARY, which linking needs).
find_package(astcenc REQUIRED)
target_link_libraries(OndrelRuntime PUBLIC astcenc::astcenc)
