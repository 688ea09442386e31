# Install rules and the Debian package.
#
#   cmake --install <build> --prefix <dir>   bin/, share/man/man1/ and share/doc/nucleus/ under <dir>
#   cpack -G DEB (in the build directory)    nucleus_<version>_<arch>.deb
#
# What is installed follows NUCLEUS_PROGRAMS (top-level CMakeLists.txt): each
# program and its manual page man/<name>.1.

include(GNUInstallDirs)

# Manual pages and the changelog are installed compressed, as Debian wants
# them: gzip -9 at the highest level, -n without a name or time stamp, so the
# package is the same from one build to the next.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(nucleus_compressed_dir ${PROJECT_BINARY_DIR}/compressed)
set(nucleus_compressed_files)
function(nucleus_compress source name)
  set(copy ${nucleus_compressed_dir}/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${GZIP_PROGRAM} -9nf ${copy}
                     DEPENDS ${source}
                     COMMENT "Compressing ${name}"
                     VERBATIM)
  set(nucleus_compressed_files ${nucleus_compressed_files} ${copy}.gz PARENT_SCOPE)
endfunction()

foreach(program IN LISTS NUCLEUS_PROGRAMS)
  nucleus_compress(${PROJECT_SOURCE_DIR}/man/${program}.1 ${program}.1)
  install(FILES ${nucleus_compressed_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(TARGETS ${NUCLEUS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The changelog names the version it describes first; a release without its
# entry is an error here rather than a package that contradicts itself.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog nucleus_changelog_top LIMIT_COUNT 1)
if(NOT nucleus_changelog_top MATCHES "^nucleus \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with '${nucleus_changelog_top}': "
                      "give version ${PROJECT_VERSION} its entry first")
endif()
nucleus_compress(${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog)
install(FILES ${nucleus_compressed_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(compressed_docs ALL DEPENDS ${nucleus_compressed_files})

# Whoever builds a release signs it; the default only keeps the field well
# formed ("Name <address>", as dpkg expects it).
set(NUCLEUS_PACKAGE_MAINTAINER "nucleus developers <nucleus@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nucleus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${NUCLEUS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "find the period and the center of a component of the Mandelbrot set")
# Without this CPack would put its own generic template text into the
# package's long description.
set(CPACK_PACKAGE_DESCRIPTION [[
Three console programs for the hyperbolic components of the Mandelbrot set.
nucleus-ld and nucleus-mp show the orbit of 0 under z -> z^2 + c page by
page for a start point c, let the user read off the period of the
hyperbolic component near c, then compute the center of that component
with Newton's method and check the period there.
nucleus-ld computes in x87 extended precision; nucleus-mp computes with
176-bit reals (GNU MPFR) and prints the center to 37 digits after the
point.  nucleus-find needs no period: it finds the candidate periods in
the orbit itself and lists every component on the way with its center,
size and shape, as a table or as JSON, with an SVG picture of the orbit.]])
# Binaries in a .deb are stripped; the build tree keeps the debug info.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the libraries the programs link against, so the
# Depends line names libmpfr6, libc6 and the C++ runtime with the versions
# this build needs, instead of a hand-kept list that drifts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
