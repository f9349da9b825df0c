# Shared build settings and the helpers every folder's CMakeLists uses.
# Sources are gathered by glob (CONFIGURE_DEPENDS) so that adding a file needs no CMake edit.

add_library(OndrelBuildSettings INTERFACE)
target_include_directories(OndrelBuildSettings INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(OndrelBuildSettings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<BOOL:${ONDREL_WARNINGS_AS_ERRORS}>:-Werror>)
target_link_libraries(OndrelBuildSettings INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
# GCC reports a class whose base or field has internal linkage unless the class lies in the main
# source file; in a batch no source is the main file, so a test fixture in an anonymous namespace
# would be reported. The per-file build keeps the check.
target_compile_options(OndrelBuildSettings INTERFACE
  $<$<AND:$<BOOL:${ONDREL_UNITY_BUILD}>,$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX>>:-Wno-subobject-linkage>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # 128-bit compare-and-swap for the tagged lock-free structures.
  target_compile_options(OndrelBuildSettings INTERFACE -mcx16)
endif()
# No fused multiply-adds unless the code asks for them: a compiler that fuses a*b+c on its own
# (any target with FMA, x86-64 with -march=haswell included) would give the animation kernels'
# scalar path other bits than the SIMD path, and managed value types other bits than the engine's.
target_compile_options(OndrelBuildSettings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-ffp-contract=off>)

if(ONDREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis over sanitizer-instrumented code reports "may be used uninitialized" in
  # library headers it cannot see through (std::regex's automaton, sparsehash's empty-key set-up);
  # the release build keeps the check for our own code.
  add_compile_options($<$<AND:$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX>>:-Wno-maybe-uninitialized>)
endif()
if((ONDREL_SANITIZE OR ONDREL_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/cmake/sanitizer-ignorelist.txt)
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
  # would drop them. Every program links the whole engine library (and the modules) instead.
  foreach(lib OndrelModules OndrelRuntime OndrelNewDelete OndrelManagedRuntime OndrelPlatform)
    if(TARGET ${lib})
      if(lib STREQUAL "OndrelRuntime" OR lib STREQUAL "OndrelModules")
        list(APPEND libs "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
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

# ondrel_batch_sources()
# Called once, after every target is defined. In the batched build each target's sources are
# grouped by folder (the folder below Runtime/, Platform/, Tests/Runtime/, … with its subfolders)
# and a folder with more than ONDREL_UNITY_BATCH_SIZE sources is split evenly into batches of at
# most that many. Batches never cross folders, so a file added to one folder only regroups that
# folder's files, and two files' file-local names can only meet when they share a folder.
# A source with the SKIP_UNITY_BUILD_INCLUSION property keeps its own translation unit.
function(ondrel_batch_sources)
  if(NOT ONDREL_UNITY_BUILD)
    return()
  endif()
  set(cap ${ONDREL_UNITY_BATCH_SIZE})
  if(cap LESS 1)
    set(cap 1000000)
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${dir_targets})
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    set(keys)
    foreach(src IN LISTS sources)
      if(NOT src MATCHES "\\.(cpp|c)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${target_dir} NORMALIZE OUTPUT_VARIABLE abs)
      get_source_file_property(skip ${abs} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
      if(skip)
        continue()
      endif()
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      # The group: two folders deep (three below Tests/), and the language, which CMake
      # batches apart anyway.
      string(REPLACE "/" ";" parts ${rel})
      list(REMOVE_AT parts -1)
      set(depth 2)
      if(rel MATCHES "^Tests/")
        set(depth 3)
      endif()
      list(LENGTH parts n)
      if(n GREATER depth)
        list(SUBLIST parts 0 ${depth} parts)
      endif()
      list(JOIN parts "_" key)
      if(key STREQUAL "")
        set(key "top")
      endif()
      if(abs MATCHES "\\.c$")
        string(APPEND key "_c")
      endif()
      string(MAKE_C_IDENTIFIER ${key} key)
      if(NOT key IN_LIST keys)
        list(APPEND keys ${key})
        set(files_${key})
      endif()
      list(APPEND files_${key} ${abs})
    endforeach()
    # Folders smaller than a batch share batches with the next folders in name order, up to the
    # cap: most folders hold a few files, and a batch of one or two files pays for parsing and
    # instantiating the engine's headers as a full one does. A folder of a batch or more keeps
    # batches of its own.
    list(SORT keys)
    set(packs)
    set(pack "")
    set(pack_count 0)
    foreach(key IN LISTS keys)
      list(LENGTH files_${key} count)
      if(NOT count LESS cap)
        list(APPEND packs ${key})
        continue()
      endif()
      set(language cxx)
      if(key MATCHES "_c$")
        set(language c)
      endif()
      math(EXPR total "${pack_count} + ${count}")
      if(pack STREQUAL "" OR total GREATER cap OR NOT language STREQUAL pack_language)
        set(pack ${key})
        set(pack_language ${language})
        set(pack_count 0)
        list(APPEND packs ${pack})
        set(members_${pack})
      endif()
      list(APPEND members_${pack} ${files_${key}})
      math(EXPR pack_count "${pack_count} + ${count}")
      if(NOT key STREQUAL pack)
        set(files_${pack} ${members_${pack}})
      endif()
    endforeach()
    set(single_sources TRUE)
    foreach(key IN LISTS packs)
      list(SORT files_${key})
      list(LENGTH files_${key} count)
      if(count GREATER 1)
        set(single_sources FALSE)
      endif()
      # ceil(count / cap) batches of nearly equal size.
      math(EXPR batches "(${count} + ${cap} - 1) / ${cap}")
      set(index 0)
      foreach(file IN LISTS files_${key})
        math(EXPR batch "${index} * ${batches} / ${count}")
        set_source_files_properties(${file} TARGET_DIRECTORY ${target}
          PROPERTIES UNITY_GROUP "${key}_${batch}")
        math(EXPR index "${index} + 1")
      endforeach()
    endforeach()
    if(single_sources)
      # Nothing to share: a one-file group compiles as itself.
      set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    else()
      set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    endif()
  endforeach()
endfunction()


# ondrel_add_test_shards(<target> <sources> [<cases per shard>])
# Registers a GoogleTest program with CTest as a few tests that each run one shard of its cases
# (GoogleTest's own sharding: every case runs exactly once over the shards). A program then starts
# a few times instead of once per case, which under the sanitizers costs more than most cases
# themselves; CTest runs the shards, and the programs, in parallel. About 80 cases per shard, at
# most 8 shards; a program whose cases each run whole programs for seconds passes its own number
# of cases per shard. ONDREL_TEST_EACH_CASE=ON registers every case on its own instead (ctest -R).
# Each shard runs its cases in an order shuffled with the fixed seed ONDREL_TEST_SHUFFLE_SEED
# (GoogleTest prints it at the start of each shard's output), so that a case depending on what
# ran before it fails the same way on every run; 0 keeps the source order.
set(ONDREL_TEST_SHUFFLE_SEED 1 CACHE STRING "Seed of the shuffled case order of the test shards (1 to 99999; 0 keeps the source order)")
function(ondrel_add_test_shards target sources)
  set(per_shard 80)
  if(ARGC GREATER 2)
    set(per_shard ${ARGV2})
  endif()
  set(cases 0)
  foreach(src IN LISTS sources)
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH lines n)
    math(EXPR cases "${cases} + ${n}")
  endforeach()
  math(EXPR shards "(${cases} + ${per_shard} - 1) / ${per_shard}")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER 8)
    set(shards 8)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${target}.Shard${index}of${shards})
    add_test(NAME ${name} COMMAND ${target})
    set(environment "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    if(NOT ONDREL_TEST_SHUFFLE_SEED EQUAL 0)
      list(APPEND environment "GTEST_SHUFFLE=1" "GTEST_RANDOM_SEED=${ONDREL_TEST_SHUFFLE_SEED}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}")
  endforeach()
endfunction()

# ondrel_link_engine_before_cases()
# For the programs of the calling folder: when their own sources (test cases, fuzz targets) are
# compiled with other optimisation than the engine (ONDREL_TEST_OPTIMIZATION), the linker keeps the
# first copy it meets of each inline function that several objects define, and the default rule
# puts a program's own objects before the engine's archives. The cases' unoptimised copies of the
# engine's inline and template code would then replace the engine's own, and the engine would run
# partly unoptimised. Linking the libraries first keeps the engine's copies; lld resolves symbols
# whatever the order of archives and objects, so only the choice of copies changes.
macro(ondrel_link_engine_before_cases)
  if(ONDREL_TEST_OPTIMIZATION AND ONDREL_LLD)
    set(CMAKE_CXX_LINK_EXECUTABLE
      "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -o <TARGET> <LINK_LIBRARIES> <OBJECTS>")
  endif()
endmacro()
