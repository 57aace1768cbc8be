# Two Debian packages, one per install component (cmake --workflow --preset package):
# brenlow-skarde, the programs and their manual pages, and libbrenlow-dev, the ledger for
# building against. The package preset links the programs dynamically, so their library
# dependencies are computed (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenlow-skarde)
set(CPACK_PACKAGE_VENDOR "The brenlow and skarde developers")
set(CPACK_PACKAGE_CONTACT "The brenlow and skarde developers <developers@brenlow-skarde.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME brenlow-skarde)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "two exact narrations of resource allocation under unbounded demand\n\
brenlow narrates a room allocator that is full from the start and still\n\
admits a guest, a bus, an infinite bus and countably many infinite buses\n\
without evicting anyone. skarde simulates container processes flooded\n\
with virtual work that is held as counters only.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libbrenlow-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# A static library has no shared-library dependencies to compute: it needs the C++ library it
# was compiled against, whose headers and archive every consumer links with.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libstdc++-${gcc_major}-dev")
endif()
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "room ledger of brenlow (static library and headers)\n\
A C++20 library that admits parties into a hotel whose rooms are all\n\
taken, by stacking renumberings, and answers where a member sits in O(1)\n\
and who holds a room in O(log n) admissions. This package holds the\n\
headers, the static library, a CMake package and a pkg-config file.")
# Timestamps from SOURCE_DATE_EPOCH, or else the last commit: the packages build bit for bit
# the same from the same commit.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProject.cmake)
include(CPack)
