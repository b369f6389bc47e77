# Installation layout and the Debian packages (CPack): programs in bin, the suite's libraries (module
# and siblings) in a private folder found through the run path, the shipped settings, help, icons,
# desktop entry and manual pages in share; the network application server in a package of its own with
# its systemd unit and settings under /etc/zelto. `cmake --build build --target package` writes the .debs.

include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zelto)

set(ZELTO_PRIVATE_LIBDIR "lib/zelto")

# A text compressed as Debian wants it (manual pages, the changelog): `source` (under the sources)
# to `output` (under the build).
function(zelto_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
endfunction()
set(ZELTO_PROGRAMS zelto zelto-report zelto-avisos zelto-demodb)
set(ZELTO_SHARED_LIBS ZNmDipre ZBstr ZOpParams ZOpError ZOpManRepo ZOprGrafica ZOpCorreo zelto_wire)

foreach(program IN LISTS ZELTO_PROGRAMS)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZELTO_PRIVATE_LIBDIR}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT zelto)
  endif()
endforeach()
foreach(library IN LISTS ZELTO_SHARED_LIBS)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${ZELTO_PRIVATE_LIBDIR} COMPONENT zelto)
  endif()
endforeach()

# The shipped copy of a Zelto root: what a user's first run copies into a root that lacks it. It is
# also laid out in the build tree (build/share/zelto), so the programs find it there the same way.
set(ZELTO_SHIPPED_ROOT_FILES
  "module/Servidores.ini=Version/Servidores.ini"
  "library/GnLibre.ini=Version/GnLibre.ini")
set(ZELTO_BUILD_SHARE ${CMAKE_BINARY_DIR}/share/zelto)
foreach(entry IN LISTS ZELTO_SHIPPED_ROOT_FILES)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  configure_file(${PROJECT_SOURCE_DIR}/${source} ${ZELTO_BUILD_SHARE}/raiz/${target} COPYONLY)
endforeach()
install(DIRECTORY ${ZELTO_BUILD_SHARE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zelto COMPONENT zelto)

# The module's help document, beside the module as the help command looks for it.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Ayuda/ZNmDipre.pdf DESTINATION ${ZELTO_PRIVATE_LIBDIR}/Ayuda COMPONENT zelto)

# Manual pages made from each program's own --help (help2man) when the program is built, so that they
# list exactly the options it has; the page's prose and other sections come from packaging/man/<program>.h2m
# and the headings are put in Spanish. Compressed as Debian wants them; `out` receives the .gz.
find_program(HELP2MAN_PROGRAM help2man)
find_program(SED_PROGRAM sed REQUIRED)
if(NOT HELP2MAN_PROGRAM)
  message(FATAL_ERROR "help2man makes the manual pages: install it (scripts/deps.sh)")
endif()
function(zelto_manpage program out)
  set(dir ${CMAKE_BINARY_DIR}/man)
  set(page ${dir}/${program}.1)
  set(home ${dir}/home)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${home}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${home} ZELTO_ROOT=${home}/Zelto
            XDG_CONFIG_HOME=${home}/config ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_PROGRAM} --locale=C.UTF-8 --no-info --no-discard-stderr --section=1
            --include=${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m --output=${page}.help2man $<TARGET_FILE:${program}>
    COMMAND ${SED_PROGRAM} -f ${PROJECT_SOURCE_DIR}/packaging/man/es.sed ${page}.help2man > ${page}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${page} > ${page}.gz
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m ${PROJECT_SOURCE_DIR}/packaging/man/es.sed
    VERBATIM)
  set(${out} ${page}.gz PARENT_SCOPE)
endfunction()

# The network application server: its own package, which needs the libraries of the first.
if(TARGET zelto-appserver)
  set_target_properties(zelto-appserver PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZELTO_PRIVATE_LIBDIR}")
  install(TARGETS zelto-appserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT appserver)
  install(FILES suite/appserver/daemon/zelto-appserver.service DESTINATION /lib/systemd/system COMPONENT appserver)
  # The notification job's timer and service (installed, not enabled) and an example of its settings.
  install(FILES packaging/zelto-avisos.service packaging/zelto-avisos.timer DESTINATION /lib/systemd/system COMPONENT appserver)
  install(FILES packaging/Avisos.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelto-appserver/examples COMPONENT appserver)
  install(FILES packaging/zelto-appserver.ini DESTINATION /etc/zelto COMPONENT appserver
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  # The site command and the shell functions it shares with scripts/server.sh; its page is written
  # by hand (a shell script has no --version for help2man).
  install(PROGRAMS packaging/zelto-sitio DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT appserver)
  install(FILES packaging/zelto-sitio-comun.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/zelto-appserver COMPONENT appserver)
  zelto_manpage(zelto-appserver ZELTO_APPSERVER_MAN)
  set(ZELTO_SITIO_MAN ${CMAKE_BINARY_DIR}/man/zelto-sitio.8.gz)
  zelto_gzip(packaging/man/zelto-sitio.8 ${ZELTO_SITIO_MAN})
  add_custom_target(zelto_appserver_docs ALL DEPENDS ${ZELTO_APPSERVER_MAN} ${ZELTO_SITIO_MAN})
  install(FILES ${ZELTO_APPSERVER_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT appserver)
  install(FILES ${ZELTO_SITIO_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT appserver)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelto-appserver
          COMPONENT appserver)
endif()

install(FILES packaging/zelto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT zelto)
install(FILES packaging/zelto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT zelto)

# The programs' manual pages.
set(ZELTO_MANPAGES_GZ)
foreach(program IN LISTS ZELTO_PROGRAMS)
  zelto_manpage(${program} out)
  list(APPEND ZELTO_MANPAGES_GZ ${out})
endforeach()
set(ZELTO_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/doc/changelog.gz)
zelto_gzip(packaging/changelog ${ZELTO_CHANGELOG_GZ})
add_custom_target(zelto_docs ALL DEPENDS ${ZELTO_MANPAGES_GZ} ${ZELTO_CHANGELOG_GZ})
install(FILES ${ZELTO_MANPAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT zelto)
install(FILES packaging/copyright ${ZELTO_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT zelto)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Equipo Zelto <soporte@zelto.invalid>")
# One description per package, its first line the synopsis (no shared summary line: CPack would put it
# in front of both).
set(CPACK_DEBIAN_ZELTO_DESCRIPTION "módulo de pre-pensionados de la nómina Zelto HCM
Registro por empresa de los empleados próximos a pensionarse, el histórico de
sus semanas cotizadas y los informes que deciden, según el régimen de
pensiones, quién cumple los requisitos a una fecha de corte. Incluye el menú
zelto, el módulo ZNmDipre, las librerías del sistema, el informe sin pantalla
zelto-report y el generador de la base de demostración zelto-demodb.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Loaded at run time by Qt, so dpkg-shlibdeps cannot see them: the window platform and the SQLite driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zelto)
set(CPACK_DEBIAN_ZELTO_PACKAGE_NAME zelto)
set(CPACK_DEBIAN_ZELTO_FILE_NAME DEB-DEFAULT)
if(TARGET zelto-appserver)
  list(APPEND CPACK_COMPONENTS_ALL appserver)
  set(CPACK_DEBIAN_APPSERVER_PACKAGE_NAME zelto-appserver)
  set(CPACK_DEBIAN_APPSERVER_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_APPSERVER_PACKAGE_SECTION net)
  # adduser: the service's user (postinst); openssl: the site's certificates; PostgreSQL as Debian
  # runs it (postgresql-common's cluster tools) for zelto-sitio.
  set(CPACK_DEBIAN_APPSERVER_PACKAGE_DEPENDS "zelto (= ${PROJECT_VERSION}), adduser, openssl")
  set(CPACK_DEBIAN_APPSERVER_PACKAGE_RECOMMENDS "postgresql")
  set(CPACK_DEBIAN_APPSERVER_DESCRIPTION "servidor de aplicaciones en red de Zelto HCM
Atiende a varios usuarios de Zelto a la vez sobre una base PostgreSQL (o un
archivo SQLite): ingreso, consultas, grabaciones y funciones remotas por gRPC,
siempre con TLS. Trae la unidad de systemd, la configuración en /etc/zelto y
zelto-sitio, que prepara el sitio sobre el PostgreSQL de la distribución.")
  file(WRITE ${CMAKE_BINARY_DIR}/debian-appserver/conffiles "/etc/zelto/zelto-appserver.ini\n")
  # The maintainer scripts: the system user and group, the state folder, removed on purge.
  set(CPACK_DEBIAN_APPSERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian-appserver/conffiles
      ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/postinst ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/prerm
      ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/postrm)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries are private to the programs (run path): no shlibs file for other packages.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
