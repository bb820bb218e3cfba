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

function(mv_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual)
  if(MV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
