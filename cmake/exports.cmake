# The export lists, made from src/module/export_list.h at configure time:
#   LINTROW_EXPORT_NAMES          the names in ordinal order
#   ${CMAKE_BINARY_DIR}/Lintrow.map      the shared object's version script
#   ${CMAKE_BINARY_DIR}/Lintrow.def      the Windows .def: on 32-bit Windows
#       the names carry the __stdcall argument size, so that import libraries
#       map the decorated names a host links against (_GetLine@8) to the
#       exports, which the linker strips of decoration (--kill-at,
#       llvm-dlltool -k); 64-bit Windows has one calling convention and none.
set(lintrow_export_list ${CMAKE_CURRENT_SOURCE_DIR}/src/module/export_list.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lintrow_export_list})
file(READ ${lintrow_export_list} lintrow_export_text)
string(REGEX MATCHALL "X\\([A-Za-z_]+, [0-9]+\\)" lintrow_export_lines "${lintrow_export_text}")
set(LINTROW_EXPORT_NAMES)
set(lintrow_map_text "/* Made from src/module/export_list.h: the exports and nothing else. */\n{\n  global:\n")
set(lintrow_def_text "; Made from src/module/export_list.h: the exports and their ordinals.\nLIBRARY Lintrow.dll\nEXPORTS\n")
set(lintrow_ordinal 0)
foreach(line IN LISTS lintrow_export_lines)
  string(REGEX MATCH "X\\(([A-Za-z_]+), ([0-9]+)\\)" matched "${line}")
  set(name ${CMAKE_MATCH_1})
  set(argument_bytes ${CMAKE_MATCH_2})
  math(EXPR lintrow_ordinal "${lintrow_ordinal} + 1")
  list(APPEND LINTROW_EXPORT_NAMES ${name})
  string(APPEND lintrow_map_text "    ${name};\n")
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    string(APPEND lintrow_def_text "    ${name}@${argument_bytes} @${lintrow_ordinal}\n")
  else()
    string(APPEND lintrow_def_text "    ${name} @${lintrow_ordinal}\n")
  endif()
endforeach()
string(APPEND lintrow_map_text "  local:\n    *;\n};\n")
foreach(kind map def)
  file(WRITE ${CMAKE_BINARY_DIR}/Lintrow.${kind}.new "${lintrow_${kind}_text}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/Lintrow.${kind}.new ${CMAKE_BINARY_DIR}/Lintrow.${kind} ONLY_IF_DIFFERENT)
endforeach()
set(lintrow_map ${CMAKE_BINARY_DIR}/Lintrow.map)
set(lintrow_def ${CMAKE_BINARY_DIR}/Lintrow.def)
