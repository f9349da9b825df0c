# Shared build settings and the helpers every folder's CMakeLists uses.
# Sources are gathered by glob (CONFIGURE_DEPENDS) so that adding a file needs no CMake edit.

add_library(OndrelBuildSettings INTERFACE)
target_include_directories(OndrelBuildSettings INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(OndrelBuildSettings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<BOOL:${ONDREL_WARNINGS_AS_ERRORS}>:-Werror>)
target_link_libraries(OndrelBuildSettings INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # 128-bit compare-and-swap for the tagged lock-free structures.
  target_compile_options(OndrelBuildSettings INTERFACE -mcx16)
endif()

if(ONDREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ONDREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ONDREL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ondrel_glob_sources(<out-var> <dir> [EXCLUDE <regex>...])
# All .cpp/.c files under <dir>, recursively, minus those matching any EXCLUDE regex.
function(ondrel_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${rx}")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The libraries a test, tool or benchmark links by default: everything that exists.
function(ondrel_all_libraries out)
  set(libs)
  # The engine registers its classes, modules and start-up steps from static initialisers in the
  # files that define them; nothing else references most of those files, so a plain archive link
  # would drop them. Every program links the whole engine library instead.
  foreach(lib OndrelRuntime OndrelNewDelete OndrelManagedRuntime OndrelPlatform)
    if(TARGET ${lib})
      if(lib STREQUAL "OndrelRuntime")
        list(APPEND libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,OndrelRuntime>")
      else()
        list(APPEND libs ${lib})
      endif()
    endif()
  endforeach()
  get_property(assemblies GLOBAL PROPERTY ONDREL_MANAGED_ASSEMBLIES)
  list(APPEND libs ${assemblies})
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# The libraries of a test or benchmark program: everything a program links, the test support
# library and the fixture assemblies.
function(ondrel_test_libraries out)
  ondrel_all_libraries(libs)
  if(TARGET OndrelTestSupport)
    list(APPEND libs OndrelTestSupport)
  endif()
  get_property(assemblies GLOBAL PROPERTY ONDREL_TEST_MANAGED_ASSEMBLIES)
  list(APPEND libs ${assemblies})
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# ondrel_managed_assembly(<target> <source-dir> [TEST_ONLY])
# One managed assembly written in C++ on the managed runtime: an OBJECT library, since its class
# descriptions register themselves from static initialisers that an archive link would drop.
# Managed arithmetic wraps, hence -fwrapv. Shipped assemblies join every program
# (ondrel_all_libraries, so the metadata writer and the player agree on the class records);
# TEST_ONLY assemblies (fixtures) join only the test and benchmark programs.
function(ondrel_managed_assembly target dir)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "" ${ARGN})
  ondrel_glob_sources(srcs ${dir})
  add_library(${target} OBJECT ${srcs})
  target_link_libraries(${target} PUBLIC OndrelBuildSettings)
  target_compile_options(${target} PRIVATE -fwrapv)
  if(ARG_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY ONDREL_TEST_MANAGED_ASSEMBLIES ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY ONDREL_MANAGED_ASSEMBLIES ${target})
  endif()
endfunction()
