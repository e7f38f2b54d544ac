# What a desk installs: the three programs, the media, the desktop entry and icons, the manual
# pages, and the Debian package made from them by CPack (scripts/package).
include(GNUInstallDirs)

set(CALDRIN_PACKAGE_MAINTAINER "Norvessa Ltda/ME <suporte@norvessa.com.br>" CACHE STRING
  "The Maintainer field of the Debian package")

# Manual pages from the programs' help source, gzipped as Debian wants them.
add_executable(caldrin-manpage tools/man/ManPage.cpp tools/Help.cpp)
target_link_libraries(caldrin-manpage PRIVATE caldrin_storage)
set_target_properties(caldrin-manpage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/man)
set(_manpages)
foreach(_page caldrin caldrin-admin caldrin-server)
  set(_out ${CMAKE_BINARY_DIR}/man/${_page}.1)
  add_custom_command(OUTPUT ${_out} ${_out}.gz
    COMMAND caldrin-manpage ${_page} ${PROJECT_VERSION} ${_out}
    COMMAND gzip -9nf -k ${_out}
    DEPENDS caldrin-manpage
    COMMENT "Manual page ${_page}(1)")
  list(APPEND _manpages ${_out}.gz)
endforeach()
add_custom_target(caldrin-manpages ALL DEPENDS ${_manpages})

# The administrator's guide: docs/administracao.md with caldrin-admin's reference generated
# into it from the same source, so that it follows every subcommand and option.
set(_guide ${CMAKE_BINARY_DIR}/docs/administracao.md)
add_custom_command(OUTPUT ${_guide}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
  COMMAND caldrin-manpage guide ${CMAKE_SOURCE_DIR}/docs/administracao.md ${_guide}
  DEPENDS caldrin-manpage ${CMAKE_SOURCE_DIR}/docs/administracao.md
  COMMENT "Administrator's guide")
add_custom_target(caldrin-guide ALL DEPENDS ${_guide})

# The Manual do Operador: each screen's page with a picture of the real screen, grabbed over a
# demo desk on the offscreen platform; made again whenever a screen changes (scripts/manual).
add_executable(caldrin-manual tools/manual/ManualPages.cpp)
target_link_libraries(caldrin-manual PRIVATE caldrin_app)
set_target_properties(caldrin-manual PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/man)
file(GLOB _manual_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual/*.css
  ${CMAKE_SOURCE_DIR}/docs/manual/telas/*.html)
set(_manual ${CMAKE_BINARY_DIR}/manual)
set(_demo ${CMAKE_BINARY_DIR}/manual-demo)
add_custom_command(OUTPUT ${_manual}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_demo} ${_manual}
  COMMAND ${CMAKE_COMMAND} -E env CALDRIN_ADMIN_PASSWORD=MANUAL $<TARGET_FILE:caldrin-admin>
    init --home ${_demo} --login ADMIN --name "Ana Demonstração" --department ATENDIMENTO
  COMMAND $<TARGET_FILE:caldrin-admin> seed --home ${_demo} --clients 40 --records 120 --seed 29
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:caldrin-manual>
    ${_demo} ${CMAKE_SOURCE_DIR} ${_manual}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_demo}
  DEPENDS caldrin-manual caldrin-admin ${_manual_texts}
  COMMENT "Manual do Operador (pictures of every screen)")
add_custom_target(caldrin-manual-pages ALL DEPENDS ${_manual}/index.html)

install(TARGETS caldrin caldrin-admin caldrin-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# caldrin-server's unit, shipped disabled: no maintainer script enables or starts it.
install(FILES packaging/caldrin-server.service DESTINATION /lib/systemd/system)
install(FILES ${_guide} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${_manual}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/manual)
install(FILES media/CALDRIN.wmv media/Lumetra.wmv media/Creditos.wmv media/Intro.wav
  media/Click.wav media/Fundo.png DESTINATION ${CMAKE_INSTALL_DATADIR}/caldrin/media)
install(FILES ${_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/caldrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/icons/caldrin.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES packaging/icons/caldrin-${_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
    RENAME caldrin.png)
endforeach()
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The machine's setting that names the desk's shared home, /var/lib/caldrin, which the
# maintainer script makes with the group caldrin.
install(FILES packaging/caldrin.conf DESTINATION /etc/caldrin)
# A nightly backup for the administrator to enable; nothing is enabled by the package.
install(FILES packaging/examples/caldrin-backup.service packaging/examples/caldrin-backup.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Debian's changelog, gzipped like the manual pages.
set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in ${_changelog} @ONLY)
add_custom_command(OUTPUT ${_changelog}.gz
  COMMAND gzip -9nf -k ${_changelog} DEPENDS ${_changelog})
add_custom_target(caldrin-changelog ALL DEPENDS ${_changelog}.gz)
install(FILES ${_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME caldrin)
set(CPACK_PACKAGE_VENDOR "Norvessa Ltda/ME")
set(CPACK_PACKAGE_CONTACT "${CALDRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "credit-information desk program")
set(CPACK_PACKAGE_DESCRIPTION
  "CALDRIN is the desktop program of a Brazilian credit-information desk.\n\
Operators register persons (CPF) and companies (CNPJ), record negative entries\n\
against them in six registries and answer the consultations of subscribing\n\
clients, which are logged for the access statistics. The user interface is in\n\
Brazilian Portuguese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries do not name: Qt's own Portuguese texts. The FFmpeg media plugin that plays
# the videos ships in libqt6multimedia6, which the binaries already pull in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# pg_dump and pg_restore, which backup, restore and upgrade run on a desk with a server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "postgresql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${CMAKE_SOURCE_DIR}/packaging/debian/postinst;${CMAKE_SOURCE_DIR}/packaging/debian/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Only what install() names above goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};caldrin;ALL;/")
include(CPack)
