# Writes OUT, a C++ source holding the Lucide SVG files that TABLE
# (icons.def) names, read from LUCIDE_DIR/icons, as the pack's asset
# table. The files' leading licence comment is dropped (the licence is
# LUCIDE_DIR/LICENSE); the SVG text is kept as it is.
file(STRINGS "${TABLE}" lines REGEX "^FW_ICON\\(")
set(body "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^FW_ICON\\(([A-Za-z]+), \"([a-z-]+)\", \"([a-z0-9-]+)\"\\)$")
    message(FATAL_ERROR "icons.def: cannot read \"${line}\"")
  endif()
  set(name "${CMAKE_MATCH_2}")
  set(file "${LUCIDE_DIR}/icons/${CMAKE_MATCH_3}.svg")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/setup")
  endif()
  file(READ "${file}" svg)
  string(REGEX REPLACE "^<!--[^>]*-->[ \t\r\n]*" "" svg "${svg}")
  if(svg MATCHES "\\)svg\"")
    message(FATAL_ERROR "${file} holds the raw-string delimiter")
  endif()
  string(APPEND body "    {\"icons/${name}.svg\", R\"svg(${svg})svg\"},\n")
endforeach()
file(WRITE "${OUT}.new" "// Generated from icons.def and lucide-static; do not edit.
#include \"framework/pack/icons.hpp\"

namespace fw::pack::detail {

const std::pair<std::string_view, std::string_view> lucide_files[] = {
${body}};
const std::size_t lucide_file_count = std::size(lucide_files);

}  // namespace fw::pack::detail
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
