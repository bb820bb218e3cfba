# The CP-SAT messages: protoc turns proto/cp_model.proto into C++ in the build tree
# (code includes "proto/cp_model.pb.h"). Position-independent, because the native solver
# library links it as well as the core.
find_package(Protobuf REQUIRED)

set(MV_PROTO_OUTPUT_DIR ${PROJECT_BINARY_DIR}/proto)
set(MV_PROTO_SOURCES ${MV_PROTO_OUTPUT_DIR}/cp_model.pb.cc)
set(MV_PROTO_HEADERS ${MV_PROTO_OUTPUT_DIR}/cp_model.pb.h)

add_custom_command(
  OUTPUT ${MV_PROTO_SOURCES} ${MV_PROTO_HEADERS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MV_PROTO_OUTPUT_DIR}
  COMMAND protobuf::protoc --proto_path=${PROJECT_SOURCE_DIR}/proto --cpp_out=${MV_PROTO_OUTPUT_DIR}
          ${PROJECT_SOURCE_DIR}/proto/cp_model.proto
  DEPENDS ${PROJECT_SOURCE_DIR}/proto/cp_model.proto protobuf::protoc
  COMMENT "Generating the CP-SAT messages"
  VERBATIM)

add_library(mv_cp_model_proto STATIC ${MV_PROTO_SOURCES})
set_target_properties(mv_cp_model_proto PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(mv_cp_model_proto SYSTEM PUBLIC ${PROJECT_BINARY_DIR})
target_link_libraries(mv_cp_model_proto PUBLIC protobuf::libprotobuf)
