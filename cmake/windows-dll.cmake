# The Windows DLL, Lintrow.dll: the exports over the core, with the
# module entry, the .def export list and the version record; no C runtime
# start-up code. Included by the top-level CMakeLists.txt when building for
# Windows.
# The export list, ${lintrow_def}, is made by cmake/exports.cmake.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "ARM64")
    set(lintrow_windows_arch winarm64)
    set(lintrow_machine arm64)
    set(lintrow_windows_description ARM64)
  else()
    set(lintrow_windows_arch win64)
    set(lintrow_machine i386:x86-64)
    set(lintrow_windows_description 64-bit)
  endif()
  set(lintrow_entry DllMain)
else()
  set(lintrow_windows_arch win32)
  set(lintrow_machine i386)
  set(lintrow_windows_description 32-bit)
  set(lintrow_entry _DllMain@12)
endif()
# The version record shown in the file's properties.
enable_language(RC)
configure_file(src/module/version.rc.in ${CMAKE_BINARY_DIR}/lintrow_version.rc @ONLY)
add_library(Lintrow SHARED src/module/dll_entry.cpp ${lintrow_exports_source} ${lintrow_def} ${CMAKE_BINARY_DIR}/lintrow_version.rc)
target_compile_options(Lintrow PRIVATE ${lintrow_warnings})
# No C runtime start-up code: the entry does no work, the library allocates
# only the reader objects a host creates (msvcrt's malloc), and the DLL
# imports only KERNEL32 and msvcrt.
find_program(LINTROW_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
if(lintrow_windows_arch STREQUAL "winarm64")
  # No mingw-w64 runtime or import libraries exist here for ARM64: the
  # system's are made from the lists of what is imported.
  foreach(system_dll kernel32 msvcrt)
    set(import_library ${CMAKE_BINARY_DIR}/lib${system_dll}.a)
    add_custom_command(OUTPUT ${import_library}
      COMMAND ${LINTROW_LLVM_DLLTOOL} -m arm64 -d ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-arm64/${system_dll}.def -l ${import_library}
      DEPENDS cmake/windows-arm64/${system_dll}.def VERBATIM)
    list(APPEND lintrow_system_imports ${import_library})
  endforeach()
  add_custom_target(lintrow_system_imports DEPENDS ${lintrow_system_imports})
  add_dependencies(Lintrow lintrow_system_imports)
  target_link_options(Lintrow PRIVATE -Wl,--entry,${lintrow_entry})
  target_link_libraries(Lintrow PRIVATE ${lintrow_system_imports})
  set(lintrow_dlltool ${LINTROW_LLVM_DLLTOOL} -m arm64)
else()
  target_link_options(Lintrow PRIVATE
    -nostartfiles -Wl,--entry,${lintrow_entry} -Wl,--kill-at
    -static -static-libgcc -static-libstdc++)
  find_program(LINTROW_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool REQUIRED)
  set(lintrow_dlltool ${LINTROW_DLLTOOL})
endif()
set_target_properties(Lintrow PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
# Import libraries made from the .def, so that a 32-bit host declaring the
# functions __stdcall (and so asking for _GetLine@8) binds to the
# undecorated exports: one for mingw's ld, one in the MSVC format.
add_custom_command(TARGET Lintrow POST_BUILD
  COMMAND ${lintrow_dlltool} -d ${lintrow_def} -D Lintrow.dll -k -l $<TARGET_LINKER_FILE:Lintrow>
  COMMAND ${LINTROW_LLVM_DLLTOOL} -m ${lintrow_machine} -d ${lintrow_def} -D Lintrow.dll -k -l $<TARGET_FILE_DIR:Lintrow>/Lintrow.lib
  VERBATIM)
install(FILES $<TARGET_FILE_DIR:Lintrow>/Lintrow.lib DESTINATION lib COMPONENT development)
