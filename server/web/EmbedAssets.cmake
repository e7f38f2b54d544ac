# Compiles the clients' pages' templates, style sheet and script into the web library, so the
# server serves them from its own binary. Re-run whenever one of them changes.
file(GLOB _web_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/server/web/assets/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_web_assets})
set(_entries "")
set(_arrays "")
set(_n 0)
foreach(_file ${_web_assets})
  get_filename_component(_name ${_file} NAME)
  file(READ ${_file} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  string(APPEND _arrays "const char a${_n}[] = {${_bytes}};\n")
  string(APPEND _entries "    {\"${_name}\", std::string_view(a${_n}, sizeof a${_n})},\n")
  math(EXPR _n "${_n} + 1")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/WebAssets.cpp CONTENT
"// Generated from server/web/assets/; do not edit.
#include <map>
#include <string>
#include <string_view>
namespace caldrin::web {
namespace {
@_arrays@
} // namespace
const std::map<std::string, std::string_view> &embeddedAssets()
{
    static const std::map<std::string, std::string_view> files = {
@_entries@    };
    return files;
}
} // namespace caldrin::web
" @ONLY)
target_sources(caldrin_web PRIVATE ${CMAKE_BINARY_DIR}/generated/WebAssets.cpp)
