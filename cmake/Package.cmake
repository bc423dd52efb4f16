# The Debian package of the installed game (cpack -G DEB in a build folder). Its dependencies are
# the packages of the shared libraries the executable links, found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME "tether")
set(CPACK_PACKAGE_VENDOR "Tether")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Superhero action game in a city of pedestrians, traffic and police")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tether developers")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a GL driver, which SDL loads at run time, and draws its texts in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1, libegl1, libgl1-mesa-dri, fonts-dejavu-core")
include(CPack)
