# The two Roboto fonts of the PDF exports come from Debian's fonts-roboto-unhinted; they are copied
# with their licence into assets/fonts of the build tree (laid out as installed). Nothing is
# downloaded: without the package the configuration stops here.
find_path(MV_ROBOTO_DIR Roboto-Regular.ttf
  PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF
  NO_DEFAULT_PATH)
if(NOT MV_ROBOTO_DIR OR NOT EXISTS ${MV_ROBOTO_DIR}/Roboto-Bold.ttf)
  message(FATAL_ERROR "The PDF export fonts are missing: install the Debian package fonts-roboto-unhinted "
                      "(scripts/install-deps), which provides RobotoTTF/Roboto-Regular.ttf and Roboto-Bold.ttf.")
endif()
set(MV_ROBOTO_LICENSE /usr/share/doc/fonts-roboto-unhinted/copyright)
set(MV_FONT_OUTPUTS ${CMAKE_BINARY_DIR}/assets/fonts/Roboto-Regular.ttf ${CMAKE_BINARY_DIR}/assets/fonts/Roboto-Bold.ttf)
set(MV_FONT_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MV_ROBOTO_DIR}/Roboto-Regular.ttf ${MV_ROBOTO_DIR}/Roboto-Bold.ttf
          ${CMAKE_BINARY_DIR}/assets/fonts/)
if(EXISTS ${MV_ROBOTO_LICENSE})
  list(APPEND MV_FONT_OUTPUTS ${CMAKE_BINARY_DIR}/assets/fonts/Roboto-LICENSE.txt)
  list(APPEND MV_FONT_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MV_ROBOTO_LICENSE} ${CMAKE_BINARY_DIR}/assets/fonts/Roboto-LICENSE.txt)
endif()
add_custom_command(OUTPUT ${MV_FONT_OUTPUTS}
  ${MV_FONT_COMMANDS}
  DEPENDS ${MV_ROBOTO_DIR}/Roboto-Regular.ttf ${MV_ROBOTO_DIR}/Roboto-Bold.ttf
  COMMENT "Copying the PDF export fonts into assets/fonts")
add_custom_target(mv_pdf_fonts ALL DEPENDS ${MV_FONT_OUTPUTS})
