# Install rules. Component "dev": the ledger alone, its headers, library (static, or shared with
# its soname links under -DBUILD_SHARED_LIBS=ON), CMake package and pkg-config file. Component "programs": brenlow, skarde and their manual pages. Both carry
# the licence and the change log under share/doc/<package>/, as the Debian packages need them.
include(CMakePackageConfigHelpers)

set(BRENLOW_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brenlow)

install(TARGETS brenlow_ledger
  EXPORT brenlowTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT brenlowTargets
  NAMESPACE brenlow::
  DESTINATION ${BRENLOW_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/brenlowConfig.cmake.in
  ${PROJECT_BINARY_DIR}/brenlowConfig.cmake
  INSTALL_DESTINATION ${BRENLOW_CMAKE_DIR}
  NO_SET_AND_CHECK_MACRO)
# 0.x: a minor version may break the interface, so only the same minor version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/brenlowConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/brenlowConfig.cmake ${PROJECT_BINARY_DIR}/brenlowConfigVersion.cmake
  DESTINATION ${BRENLOW_CMAKE_DIR}
  COMPONENT dev)

# pkg-config wants absolute paths, and the prefix is only known when installing (cmake --install
# --prefix, or the packages' /usr): the file is written then.
set(prefix "@prefix@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/brenlow.pc.in ${PROJECT_BINARY_DIR}/brenlow.pc.in @ONLY)
unset(prefix)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/brenlow.pc.in\" \"${PROJECT_BINARY_DIR}/brenlow.pc\" @ONLY)
" COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/brenlow.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

if(BRENLOW_SKARDE_BUILD_PROGRAMS)
  install(TARGETS brenlow skarde RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endif()

# share/doc/<package>/: the licence in Debian's machine-readable copyright format, and the
# Debian change log, compressed as Debian ships it.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${PROJECT_BINARY_DIR}/changelog
  COMMAND ${GZIP_EXECUTABLE} -9nf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian change log")
add_custom_target(brenlow_skarde_changelog ALL DEPENDS ${changelog})
set(docs dev libbrenlow-dev)
if(BRENLOW_SKARDE_BUILD_PROGRAMS)
  list(APPEND docs programs brenlow-skarde)
endif()
while(docs)
  list(POP_FRONT docs component package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    COMPONENT ${component})
endwhile()
