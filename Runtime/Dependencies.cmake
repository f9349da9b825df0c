# Debian libraries the engine core links, found through pkg-config.
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# Pictures decoded into textures at run time.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(OndrelRuntime PUBLIC PkgConfig::LZ4 PkgConfig::LZMA PkgConfig::XXHASH PkgConfig::LIBJPEG PkgConfig::LIBPNG)
# The ASTC codec (its CMake package defines ASTCENC_DYNAMIC_LIBRARY, which linking needs).
find_package(astcenc REQUIRED)
target_link_libraries(OndrelRuntime PUBLIC astcenc::astcenc)
# Glyph loading and rasterisation of dynamic fonts.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(OndrelRuntime PUBLIC PkgConfig::FREETYPE)
