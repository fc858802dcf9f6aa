# Packaging: the documents installed with the library, and CPack's ZIP,
# tarball and Debian packages. Included by the top-level CMakeLists.txt.
if(WIN32)
  install(FILES ${lintrow_def} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(FILES README.md LICENSE DESTINATION . COMPONENT runtime)
elseif(LINTROW_DEBIAN_PACKAGES)
  # Each Debian package documents itself in /usr/share/doc/<package>: the
  # licence as its copyright file and the Debian changelog, compressed.
  execute_process(COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/changelog
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  foreach(component_package IN ITEMS runtime:liblintrow${PROJECT_VERSION_MAJOR} development:liblintrow-dev)
    string(REPLACE ":" ";" component_package ${component_package})
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} RENAME copyright COMPONENT ${component})
    install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component})
  endforeach()
else()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
endif()

# `cpack` from the build directory: a ZIP for Windows, a tarball elsewhere,
# and with LINTROW_DEBIAN_PACKAGES (configured with the prefix /usr) the two
# Debian packages: `cpack -G DEB`.
set(CPACK_PACKAGE_VENDOR "The Lintrow developers")
set(CPACK_PACKAGE_CONTACT "The Lintrow developers <lintrow@lintrow.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
configure_file(packaging/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake COPYONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Lintrow-${PROJECT_VERSION}-${lintrow_windows_arch})
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SOURCE liblintrow)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lintrow.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liblintrow${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liblintrow-dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/multiarch.cmake)
set(lintrow_debian_description "Lintrow is a small library that reads a delimited text file (CSV,
tab-separated, logs) one line at a time and takes each line apart into
fields. It allocates nothing, never prints and never aborts; every copy
goes into a buffer the host owns.")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "read delimited text files line by line - shared library
${lintrow_debian_description}

This package holds the shared library.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "read delimited text files line by line - development files
${lintrow_debian_description}

This package holds the header, the CMake package and the pkg-config file.")
# The loader's cache is refreshed by libc's trigger (CPack's own scripts
# call ldconfig as well, which is harmless).
file(WRITE ${CMAKE_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
# The shlibs entry is written here, not by CPack, whose entry pins the exact
# package version (1.0.0-1), so that everything built against it would break
# at the next update of the same SONAME: a package built against this
# version asks for it or any later one.
file(WRITE ${CMAKE_BINARY_DIR}/debian/shlibs
     "libLintrow ${PROJECT_VERSION_MAJOR} liblintrow${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/triggers;${CMAKE_BINARY_DIR}/debian/shlibs")
if(NOT WIN32 AND CMAKE_CROSSCOMPILING)
  # The Debian architecture of the target (arm64 for aarch64-linux-gnu).
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
elseif(NOT WIN32)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
include(CPack)
