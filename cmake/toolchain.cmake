# Compiler launcher, linker and warning flags shared by every target.
find_program(MV_CCACHE ccache)
if(MV_CCACHE)
  # Paths relative to the checkout let a fresh clone reuse the cache; precompiled headers are
  # only cached when ccache may ignore their timestamps and defines.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${MV_CCACHE})
endif()

find_program(MV_MOLD mold)
if(MV_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
endif()

if(MV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test files are mostly assertion macros: full optimisation triples their compile time for no gain
# in what they check, and -Og compiles them a fifth faster than -O1. Not -O0: the inline code a
# test shares with the layers (the solver's headers, the containers) would then often run
# unoptimised in the layers too, as the linker keeps one copy, and the solver tests took three
# times as long; at -Og they run as fast as at -O1.
function(mv_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og> -g1)
endfunction()

# The test files of a sanitized build keep AddressSanitizer but leave out the undefined-behaviour
# checks and the use-after-scope checks, which made files that are mostly assertion macros compile
# 2.5 times as long; the layers they test keep every check. The code a test file shares with the
# layers (templates, inline functions, of which the linker keeps one copy) stays checked for
# memory faults.
function(mv_sanitized_test_files target)
  if(MV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
  endif()
endfunction()

# Registers a test binary's tests (their names after `prefix`), labelled as part of the default sanitizer run
# (scripts/test). Sanitized, the binary runs as `shards` processes (target.0, target.1, …) rather than one a test: each
# sanitized process spends about half a second starting and looking for leaks at its end, which
# came to three of the five minutes of those tests on two cores. The two suites that only look at
# exports in LibreOffice and Chromium stay out of the sanitized runs.
function(mv_sanitized_suite target prefix shards)
  if(NOT MV_SANITIZE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${prefix}" PROPERTIES LABELS sanitized)
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.${shard} COMMAND ${target} --gtest_filter=-WorkbookInCalc.*:WebViewerInBrowser.*)
    set_tests_properties(${target}.${shard} PROPERTIES LABELS sanitized TIMEOUT 1200
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

function(mv_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual)
  if(MV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
