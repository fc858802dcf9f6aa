# The reader: state, scanner, copy-out and search, over the platform layer of
# the system being built for. The shared library and the tests both use it.
if(WIN32)
  set(lintrow_platform_source src/platform/win32.cpp)
else()
  set(lintrow_platform_source src/platform/posix.cpp)
endif()
# Vector kernels on x86, each compiled for its own instruction set and chosen
# at run time, and NEON on ARM64, which every ARM64 CPU has; the library
# itself is built for the baseline CPU. LINTROW_SCAN_PATHS names the paths
# this build has, for the tests (the names are those of kScanPaths).
set(lintrow_src ${CMAKE_CURRENT_SOURCE_DIR}/src)
# LINTROW_PORTABLE_KERNEL_SOURCES is the portable path alone (the ARM64 DLL's
# portable twin is built from it).
set(lintrow_scan ${lintrow_src}/reader/scan)
set(LINTROW_PORTABLE_KERNEL_SOURCES ${lintrow_scan}/portable.cpp ${lintrow_scan}/select_portable.cpp)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(lintrow_kernel_sources ${lintrow_scan}/portable.cpp ${lintrow_scan}/select_x86.cpp ${lintrow_scan}/sse2.cpp
                             ${lintrow_scan}/avx2.cpp)
  set_source_files_properties(${lintrow_scan}/sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2")
  set_source_files_properties(${lintrow_scan}/avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mpopcnt;-mbmi")
  set(LINTROW_SCAN_PATHS scalar sse2 avx2)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(lintrow_kernel_sources ${lintrow_scan}/portable.cpp ${lintrow_scan}/select_arm64.cpp ${lintrow_scan}/neon.cpp)
  set(LINTROW_SCAN_PATHS scalar neon)
else()
  set(lintrow_kernel_sources ${LINTROW_PORTABLE_KERNEL_SOURCES})
  set(LINTROW_SCAN_PATHS scalar)
endif()
# The core without its kernels: the reader, the choice of path, the platform.
set(LINTROW_READER_SOURCES
  ${lintrow_src}/reader/file_control.cpp
  ${lintrow_src}/reader/scanner.cpp
  ${lintrow_src}/reader/copy_out.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/${lintrow_platform_source})
set(LINTROW_CORE_SOURCES ${LINTROW_READER_SOURCES} ${lintrow_kernel_sources})
# The exports: the ten over the module's reader, and the reader objects.
set(lintrow_exports_source ${lintrow_src}/module/exports.cpp ${lintrow_src}/module/reader_objects.cpp)
include(cmake/exports.cmake)
# The core: every operation on the reader state it is given, no exports.
# The module and the Python binding are built over it.
add_library(lintrow_core STATIC ${LINTROW_CORE_SOURCES})
target_include_directories(lintrow_core PUBLIC include src)
target_compile_options(lintrow_core PRIVATE ${lintrow_warnings} -fno-exceptions -fno-rtti)
# The ten exports over the core, linked into the test programs and the
# benchmark as the module would be.
add_library(lintrow_reader STATIC ${lintrow_exports_source})
target_compile_options(lintrow_reader PRIVATE ${lintrow_warnings} -fno-exceptions -fno-rtti)
target_link_libraries(lintrow_reader PUBLIC lintrow_core)
set_target_properties(lintrow_core lintrow_reader PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

if(WIN32)
  # The DLL and the test programs side by side, as Windows finds DLLs.
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

if(LINTROW_BUILD_FUZZER)
  # The reader again, with coverage feedback for libFuzzer.
  add_library(lintrow_reader_fuzz STATIC ${LINTROW_CORE_SOURCES} ${lintrow_exports_source})
  target_include_directories(lintrow_reader_fuzz PUBLIC include PRIVATE src)
  target_compile_options(lintrow_reader_fuzz PRIVATE ${lintrow_warnings} -fsanitize=fuzzer-no-link)
endif()


# The loadable module: Lintrow.dll on Windows (cmake/windows-dll.cmake),
# libLintrow.so elsewhere.
if(WIN32)
  include(cmake/windows-dll.cmake)
else()
  add_library(Lintrow SHARED ${lintrow_exports_source})
  target_link_options(Lintrow PRIVATE -Wl,--version-script=${lintrow_map})
  if(NOT LINTROW_SANITIZE AND NOT LINTROW_THREAD_SANITIZER)
    # A sanitized library takes its runtime from the host program.
    target_link_options(Lintrow PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET Lintrow APPEND PROPERTY LINK_DEPENDS ${lintrow_map})
endif()
target_link_libraries(Lintrow PRIVATE lintrow_core)
target_compile_options(Lintrow PRIVATE -fno-exceptions -fno-rtti)
target_include_directories(Lintrow PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
if(NOT WIN32)
  set_target_properties(Lintrow PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# Installed as C and C++ hosts expect: the header, the library, a CMake
# package (find_package(Lintrow CONFIG), target Lintrow::Lintrow) and a
# pkg-config file. On Windows also the .def and the MSVC import library.
# Two components, as Debian splits a library: `runtime` (the shared object
# and its soname link) and `development` (everything a build needs).
install(TARGETS Lintrow EXPORT LintrowTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/Lintrow.h include/lintrow.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
set(lintrow_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Lintrow)
install(EXPORT LintrowTargets NAMESPACE Lintrow:: DESTINATION ${lintrow_cmake_dir} COMPONENT development)
configure_package_config_file(packaging/LintrowConfig.cmake.in ${CMAKE_BINARY_DIR}/LintrowConfig.cmake
  INSTALL_DESTINATION ${lintrow_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/LintrowConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/LintrowConfig.cmake ${CMAKE_BINARY_DIR}/LintrowConfigVersion.cmake
  DESTINATION ${lintrow_cmake_dir} COMPONENT development)
# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH lintrow_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(packaging/lintrow.pc.in ${CMAKE_BINARY_DIR}/lintrow.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lintrow.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
