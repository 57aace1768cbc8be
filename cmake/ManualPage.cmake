# add_manual_page(<name>): section-1 manual page <name>.1 from the current source folder, with
# @PROJECT_VERSION@ filled in, compressed (gzip -9n, as Debian ships manual pages) and installed
# under share/man/man1 with the programs. With tests on, a test lints it: with mandoc where it
# is installed (CI installs it), otherwise with groff's own warnings.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
find_program(MANDOC_EXECUTABLE mandoc)
find_program(GROFF_EXECUTABLE groff)

function(add_manual_page name)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  configure_file(${name}.1 ${page} @ONLY)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}(1)")
  add_custom_target(${name}_manual ALL DEPENDS ${page}.gz)
  if(BRENLOW_SKARDE_INSTALL)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  endif()
  if(NOT BRENLOW_SKARDE_BUILD_TESTS)
    return()
  endif()
  if(MANDOC_EXECUTABLE)
    # -W warning: any warning (not only errors) fails the test.
    add_test(NAME manpage.${name} COMMAND ${MANDOC_EXECUTABLE} -T lint -W warning ${page})
  elseif(GROFF_EXECUTABLE)
    # groff exits 0 after a warning, so any output at all fails the test.
    add_test(NAME manpage.${name} COMMAND ${GROFF_EXECUTABLE} -man -ww -z ${page})
    set_tests_properties(manpage.${name} PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
endfunction()
