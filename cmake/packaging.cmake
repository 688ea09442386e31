# Install rules and the Debian package.
#
#   cmake --install <build> --prefix <dir>   bin/ and share/man/man1/ under <dir>
#   cpack -G DEB (in the build directory)    nucleus_<version>_<arch>.deb

include(GNUInstallDirs)

install(TARGETS nucleus-ld nucleus-mp
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/nucleus-ld.1 ${PROJECT_SOURCE_DIR}/man/nucleus-mp.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
Two console programs that show the orbit of 0 under z -> z^2 + c page by
page for a start point c, let the user read off the period of the
hyperbolic component near c, then compute the center of that component
with Newton's method and check the period there.
nucleus-ld computes in x87 extended precision; nucleus-mp computes with
176-bit reals (GNU MPFR) and prints the center to 37 digits after the
point.]])
# Binaries in a .deb are stripped; the build tree keeps the debug info.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# dpkg-shlibdeps reads the libraries the programs link against, so the
# Depends line names libmpfr6, libc6 and the C++ runtime with the versions
# this build needs, instead of a hand-kept list that drifts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
