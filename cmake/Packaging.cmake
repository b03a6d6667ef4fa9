# What the install step puts where, and the packages CPack makes of it: on
# Linux a .deb whose dependencies dpkg-shlibdeps reads from the libraries
# the program links; for Windows a .zip with Snipwood.exe, the README and
# the scheduling examples, named win32 or win64 after the build's processor,
# and the target `msi` a Windows Installer package of the same files.
# `cpack` in a build folder makes the .deb or the .zip that fits.
if(WIN32)
  install(TARGETS snipwood RUNTIME DESTINATION .)
  # Signed as installed, after the strip, so that the .zip and the .msi hold
  # the signed program (unsigned, saying so, without a certificate in the
  # environment: scripts/sign-windows.sh).
  install(CODE "execute_process(COMMAND bash \"${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh\"
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Snipwood.exe\" COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/schtasks.cmd
                ${PROJECT_SOURCE_DIR}/examples/Snipwood-task.xml
                ${PROJECT_SOURCE_DIR}/examples/install-msi.cmd
          DESTINATION examples)

  # Snipwood-<version>-x64.msi or -x86.msi, built by wixl from what the
  # install step puts into a folder of its own (stripped and signed as for
  # the .zip); the package itself is signed last.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(SNIPWOOD_MSI_ARCH x64)
  else()
    set(SNIPWOOD_MSI_ARCH x86)
  endif()
  set(SNIPWOOD_MSI_STAGE ${CMAKE_BINARY_DIR}/msi-stage)
  add_custom_target(msi
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SNIPWOOD_MSI_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${SNIPWOOD_MSI_STAGE} --strip
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-msi.sh ${SNIPWOOD_MSI_STAGE} ${SNIPWOOD_MSI_ARCH}
            ${PROJECT_VERSION}
            ${CMAKE_BINARY_DIR}/Snipwood-${PROJECT_VERSION}-${SNIPWOOD_MSI_ARCH}.msi
    DEPENDS snipwood
    COMMENT "Windows Installer package Snipwood-${PROJECT_VERSION}-${SNIPWOOD_MSI_ARCH}.msi"
    VERBATIM)
else()
  set(SNIPWOOD_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/snipwood)
  install(TARGETS snipwood RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${SNIPWOOD_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/examples/snipwood-trim.service
                ${PROJECT_SOURCE_DIR}/examples/snipwood-trim.timer
                ${PROJECT_SOURCE_DIR}/examples/snipwood.cron
          DESTINATION ${SNIPWOOD_DOC_DIR}/examples)
endif()

set(CPACK_PACKAGE_NAME snipwood)
set(CPACK_PACKAGE_VENDOR "Brannock, Ostholm")
set(CPACK_PACKAGE_CONTACT "Brannock, Ostholm <snipwood@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://snipwood.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delete old files in a folder tree")
# The long description, in lines short enough for a terminal.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Snipwood walks a folder and its subfolders and deletes every file that"
       "matches one of the given wildcards and was last written before a cut-off"
       "given in days (from midnight UTC) or in minutes. It is made to run"
       "unattended, from cron or a systemd timer, and shows a small report"
       "window, or writes its report as lines where there is no display.")
# Debug information stays in the build folder, not in the package.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME Snipwood-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME Snipwood-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()

include(CPack)
