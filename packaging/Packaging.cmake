# The Debian packages, built by `cpack` (or `ninja package`) from what `cmake --install`
# installs; scripts/package.sh builds them as Debian does (prefix /usr, hardened) and checks them
# with lintian. Three packages, one per install component:
#   dorvane                 the programs, data files, launcher, manual page (component main)
#   dorvane-desktop-store   the module that reads the desktop's calendar store (desktop_store)
#   dorvane-caldav          the module of the CalDAV accounts (caldav)
# `dorvane` recommends the two modules and runs without them: a module that is wanted but not
# installed is reported with the package that brings it (platform/SharedModule.cpp). Library
# dependencies are read off each package's own files by dpkg-shlibdeps, so the desktop store's
# libraries come only with dorvane-desktop-store.

# Every package has its copyright file and changelog (gzip -9n: no name or time in the header,
# so the file is the same at every build).
set(package_docs ${PROJECT_BINARY_DIR}/packaging)
execute_process(COMMAND date -u -R -d "${DORVANE_RELEASE_DATE} 12:00"
  OUTPUT_VARIABLE DORVANE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${package_docs}/changelog @ONLY)
add_custom_command(OUTPUT ${package_docs}/changelog.gz
  COMMAND gzip -9 -n -k -f changelog
  DEPENDS ${package_docs}/changelog WORKING_DIRECTORY ${package_docs} VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${package_docs}/changelog.gz)
function(dorvane_package_docs component package)
  install(FILES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/copyright ${package_docs}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main)
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VENDOR "The Dorvane developers")
# Each package's description below starts with its own summary line. CPack would put the
# project's summary in front of each of them unless the summary is left at CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Dorvane developers <dorvane@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

dorvane_package_docs(main dorvane)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME dorvane)
set(CPACK_DEBIAN_MAIN_DESCRIPTION "Turns calendar events into a dated list to paste elsewhere
Dorvane reads calendars without ever changing them: iCalendar (.ics) files
and calendar folders, the desktop's calendar store and CalDAV accounts. It
turns the events of the calendars, dates and weekdays chosen into a dated
list, one heading per day and one line per event with its time and place,
and copies it as plain text, an HTML fragment or styled rich text with the
fonts and colours chosen.
.
The window (dorvane) and the command line (dorvane list) make the same list.
The desktop's calendar store and CalDAV accounts are read by modules of
their own, in the packages dorvane-desktop-store and dorvane-caldav.")
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see them: the display plug-ins.
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The modules; the fonts the default settings name; Qt's own translations, which give its
# standard buttons and dialogs the window's language.
set(dorvane_recommends "fonts-urw-base35, fonts-ebgaramond, fonts-dejavu-core, qt6-translations-l10n")

set(package_dependency "dorvane (= ${PROJECT_VERSION})")
if(DORVANE_HAVE_EDS)
  list(APPEND CPACK_COMPONENTS_ALL desktop_store)
  dorvane_package_docs(desktop_store dorvane-desktop-store)
  string(PREPEND dorvane_recommends "dorvane-desktop-store, ")
  set(CPACK_DEBIAN_DESKTOP_STORE_PACKAGE_NAME dorvane-desktop-store)
  set(CPACK_DEBIAN_DESKTOP_STORE_PACKAGE_DEPENDS "${package_dependency}")
  # The store itself: the calendars live in its services, which libecal talks to.
  set(CPACK_DEBIAN_DESKTOP_STORE_PACKAGE_RECOMMENDS evolution-data-server)
  set(CPACK_DEBIAN_DESKTOP_STORE_DESCRIPTION "desktop calendar store module for Dorvane
Lets Dorvane list the calendars of the desktop's calendar store, which the
desktop's calendar and online accounts fill, beside calendar files and CalDAV
accounts. Dorvane loads the module only when the store is wanted, so runs that
do not read the store do not load its libraries.")
endif()
if(DORVANE_HAVE_CALDAV)
  list(APPEND CPACK_COMPONENTS_ALL caldav)
  dorvane_package_docs(caldav dorvane-caldav)
  string(PREPEND dorvane_recommends "dorvane-caldav, ")
  set(CPACK_DEBIAN_CALDAV_PACKAGE_NAME dorvane-caldav)
  set(CPACK_DEBIAN_CALDAV_PACKAGE_DEPENDS "${package_dependency}")
  set(CPACK_DEBIAN_CALDAV_DESCRIPTION "CalDAV accounts module for Dorvane
Lets Dorvane keep local copies of the calendars of CalDAV accounts and of
published calendars (dorvane accounts add, dorvane accounts sync, and the
window's account commands) and list their events beside calendar files.
Passwords come from the secret service, a password command or a netrc file;
Dorvane never stores them.")
endif()
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "${dorvane_recommends}")
include(CPack)
