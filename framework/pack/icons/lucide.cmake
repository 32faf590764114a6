# Writes OUT, a C++ source holding the Lucide SVG files that TABLE names,
# read from LUCIDE_DIR/icons, as the array ARRAY (with its length COUNT) in
# NAMESPACE, declared by HEADER. Each line of TABLE that begins with PREFIX
# must match ENTRY; its group NAME_GROUP gives the asset's name, FILE_GROUP
# the Lucide file. The files' leading licence comment is dropped (the
# licence is LUCIDE_DIR/LICENSE); the SVG text is kept as it is.
file(STRINGS "${TABLE}" lines REGEX "^${PREFIX}\\(")
set(body "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "${ENTRY}")
    message(FATAL_ERROR "${TABLE}: cannot read \"${line}\"")
  endif()
  set(name "${CMAKE_MATCH_${NAME_GROUP}}")
  set(file "${LUCIDE_DIR}/icons/${CMAKE_MATCH_${FILE_GROUP}}.svg")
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
file(WRITE "${OUT}.new" "// Generated from ${PREFIX} lines and lucide-static; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

const std::pair<std::string_view, std::string_view> ${ARRAY}[] = {
${body}};
const std::size_t ${COUNT} = std::size(${ARRAY});

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
