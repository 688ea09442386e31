# Finds GNU MPC (libmpc-dev on Debian), which ships no CMake or pkg-config
# file of its own.  Defines MPC_FOUND and the imported target MPC::MPC, which
# brings its include directory and GNU MPFR, on which every MPC call rests.
find_path(MPC_INCLUDE_DIR mpc.h)
find_library(MPC_LIBRARY mpc)
mark_as_advanced(MPC_INCLUDE_DIR MPC_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPC REQUIRED_VARS MPC_LIBRARY MPC_INCLUDE_DIR)

if(MPC_FOUND AND NOT TARGET MPC::MPC)
  add_library(MPC::MPC UNKNOWN IMPORTED)
  set_target_properties(MPC::MPC PROPERTIES
    IMPORTED_LOCATION "${MPC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MPC_INCLUDE_DIR}")
  if(TARGET PkgConfig::MPFR)
    target_link_libraries(MPC::MPC INTERFACE PkgConfig::MPFR)
  endif()
endif()
