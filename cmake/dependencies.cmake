# The companion's libraries, all from Debian packages; nothing is downloaded. A missing
# one stops the configuration with the name of the package that provides it.

macro(kin_require_package name debian_package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR
      "${name} was not found: install the Debian package ${debian_package} "
      "(tools/install-deps installs every missing package).")
  endif()
endmacro()

kin_require_package(Eigen3 libeigen3-dev NO_MODULE)
kin_require_package(Ceres libceres-dev)
kin_require_package(Boost libboost-math-dev)
kin_require_package(CLI11 libcli11-dev)
kin_require_package(nlohmann_json nlohmann-json3-dev)
kin_require_package(fmt libfmt-dev)
find_package(Threads REQUIRED)

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
endif()
if(NOT CAIRO_FOUND)
  message(FATAL_ERROR
    "cairo was not found: install the Debian packages libcairo2-dev and pkg-config "
    "(tools/install-deps installs every missing package).")
endif()
