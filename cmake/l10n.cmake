# Localized text tables: tools/generate_l10n.py turns assets/l10n/<code>.json into the
# accessor S in the build tree (code includes "generated/s.h"). A faulty source fails the build.
# Prefer the distribution's interpreter: version-manager shims on PATH add seconds per call.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB MV_L10N_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/l10n/*.json)
set(MV_L10N_GENERATOR ${PROJECT_SOURCE_DIR}/tools/generate_l10n.py)
set(MV_L10N_OUTPUT_DIR ${PROJECT_BINARY_DIR}/generated)

set(MV_L10N_GENERATED_SOURCES ${MV_L10N_OUTPUT_DIR}/s.cpp ${MV_L10N_OUTPUT_DIR}/s_data.cpp)
set(MV_L10N_INCLUDE_DIR ${PROJECT_BINARY_DIR})

add_custom_command(
  OUTPUT ${MV_L10N_OUTPUT_DIR}/s.h ${MV_L10N_GENERATED_SOURCES}
  COMMAND Python3::Interpreter ${MV_L10N_GENERATOR}
          --source ${PROJECT_SOURCE_DIR}/assets/l10n --output ${MV_L10N_OUTPUT_DIR}
  DEPENDS ${MV_L10N_GENERATOR} ${MV_L10N_SOURCES}
  COMMENT "Generating the localized text tables"
  VERBATIM)

add_custom_target(mv_l10n_generate DEPENDS ${MV_L10N_OUTPUT_DIR}/s.h ${MV_L10N_GENERATED_SOURCES})
