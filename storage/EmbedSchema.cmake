# Compiles the text of schema.sql into the storage library, so schemaSql() works without the
# source tree. Re-run whenever schema.sql changes (it is a configure dependency).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/storage/schema.sql)
file(READ ${CMAKE_SOURCE_DIR}/storage/schema.sql _schema)
string(REPLACE "\\" "\\\\" _schema "${_schema}")
string(REPLACE "\"" "\\\"" _schema "${_schema}")
# One literal per line keeps every piece far below the compilers' literal limits.
string(REPLACE "\n" "\\n\"\n  \"" _schema "${_schema}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/SchemaText.cpp CONTENT
"// Generated from storage/schema.sql; do not edit.
namespace caldrin { extern const char kSchemaText[]; const char kSchemaText[] =
  \"${_schema}\";
}
" @ONLY)
target_sources(caldrin_storage PRIVATE ${CMAKE_BINARY_DIR}/generated/SchemaText.cpp)
