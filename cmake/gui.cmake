# The GTK layer: the screens (timetable_ui), the application library loaded by the runner
# (lib/libtimetable_app.so) and the desktop runner (morvalen_timetable). The build tree is laid
# out as installed: the runner, lib/ with the app library and libmvsolver.so, and assets/.

find_package(PkgConfig REQUIRED)
pkg_check_modules(GTKMM REQUIRED IMPORTED_TARGET gtkmm-3.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

file(GLOB_RECURSE MV_UI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/*.cpp)
# The keyring adapter is its own target (timetable_keyring), linked in here.
list(FILTER MV_UI_SOURCES EXCLUDE REGEX "/src/ui/platform/(secret_service_token_store|protected_token_store)\\.cpp$")
add_library(timetable_ui STATIC ${MV_UI_SOURCES})
target_link_libraries(timetable_ui PUBLIC timetable_core timetable_keyring PkgConfig::GTKMM)
# The two-factor enrolment's QR code (libqrencode needs no compile flags).
pkg_check_modules(MV_QRENCODE REQUIRED libqrencode)
target_link_libraries(timetable_ui PUBLIC ${MV_QRENCODE_LINK_LIBRARIES})
set_target_properties(timetable_ui PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_precompile_headers(timetable_ui PRIVATE <gtkmm.h> <nlohmann/json.hpp> <string> <vector> <memory> <functional>)
mv_apply_warnings(timetable_ui)
if(MV_UNITY_UI)
  # As the core's batches: file-local types in lambdas no longer sit in the main file.
  set_target_properties(timetable_ui PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(timetable_ui PRIVATE -Wno-subobject-linkage)
endif()

add_library(timetable_app SHARED ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(timetable_app PRIVATE timetable_ui)
# One exported symbol; the static libraries' symbols stay inside.
set_target_properties(timetable_app PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_options(timetable_app PRIVATE -Wl,--exclude-libs,ALL)
mv_apply_warnings(timetable_app)

file(GLOB MV_RUNNER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/runner/*.cpp)
# The allocator's settings come with the allocator (mv_link_allocator).
list(FILTER MV_RUNNER_SOURCES EXCLUDE REGEX "/allocator_settings\\.cpp$")
add_executable(morvalen_timetable ${MV_RUNNER_SOURCES})
target_include_directories(morvalen_timetable PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(morvalen_timetable PRIVATE PkgConfig::GTK3 ${CMAKE_DL_LIBS})
mv_link_allocator(morvalen_timetable)
set_target_properties(morvalen_timetable PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  BUILD_RPATH "$ORIGIN/lib"
  INSTALL_RPATH "$ORIGIN/lib")
mv_apply_warnings(morvalen_timetable)
add_dependencies(morvalen_timetable timetable_app)

# assets/ beside the runner, and the native solver library in lib/.
add_custom_target(mv_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/assets
  COMMENT "Copying assets beside the program")
add_dependencies(morvalen_timetable mv_assets)
if(TARGET mvsolver)
  add_custom_command(TARGET timetable_app POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:mvsolver> ${CMAKE_BINARY_DIR}/lib/
    COMMENT "Copying the native solver library into lib/")
  add_dependencies(timetable_app mvsolver)
endif()
