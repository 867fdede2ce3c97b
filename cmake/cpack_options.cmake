# Read by cpack for each package it makes. A Debian package of a build folder made
# for /usr/local would put its files there, and lintian and Debian's policy want /usr;
# it is refused rather than made with help and man page naming the wrong folder.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR
    "the Debian package is made from a build folder of its own, made for /usr: "
    "cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build-deb -j "
    "&& (cd build-deb && cpack -G DEB); this one is made for ${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
