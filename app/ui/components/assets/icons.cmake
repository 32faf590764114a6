# Writes OUT, a C++ source holding the Lucide SVG files that TABLE
# (icons.def) names, read from LUCIDE_DIR/icons, as the program's icon
# table. The files' leading licence comment is dropped (the licence is
# LUCIDE_DIR/LICENSE); the SVG text is kept as it is.
file(STRINGS "${TABLE}" lines REGEX "^APP_ICON\\(")
set(body "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^APP_ICON\\(\"([a-z0-9-]+)\"\\)$")
    message(FATAL_ERROR "icons.def: cannot read \"${line}\"")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(file "${LUCIDE_DIR}/icons/${name}.svg")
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
#include \"app/ui/components/assets/assets.hpp\"

namespace assets::detail {

const std::pair<std::string_view, std::string_view> own_icons[] = {
${body}};
const std::size_t own_icon_count = std::size(own_icons);

}  // namespace assets::detail
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
