# The window's translations, with Qt's lupdate and lrelease (Debian: qt6-l10n-tools).
#
# translations/dorvane.ts is the template: every text of the window, untranslated, for a new
# language to start from. dorvane_<language>.ts hold the translations. `ninja update_translations`
# reads the window's sources again and updates all of them; the build compiles each translation
# to a .qm file and embeds it in the window program under :/i18n.

find_program(DORVANE_LUPDATE lupdate PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
             NO_DEFAULT_PATH REQUIRED)
find_program(DORVANE_LRELEASE lrelease PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
             NO_DEFAULT_PATH REQUIRED)

set(DORVANE_TRANSLATIONS_DIR ${PROJECT_SOURCE_DIR}/translations)
set(DORVANE_TRANSLATION_TEMPLATE ${DORVANE_TRANSLATIONS_DIR}/dorvane.ts)
set(DORVANE_TRANSLATIONS ${DORVANE_TRANSLATIONS_DIR}/dorvane_de.ts)
# What lupdate reads: the folders of the window's code and its interface files, whatever parts
# this build leaves out. No line numbers are kept, so a .ts file changes only when a text does.
# The tests run lupdate with the same arguments.
function(dorvane_lupdate_arguments out)
  set(${out}
    -I ${PROJECT_SOURCE_DIR}/src -locations none -no-obsolete -silent
    ${PROJECT_SOURCE_DIR}/src/app/gui ${PROJECT_SOURCE_DIR}/src/mainwindow
    ${PROJECT_SOURCE_DIR}/src/preferences ${PROJECT_SOURCE_DIR}/resources
    PARENT_SCOPE)
endfunction()

dorvane_lupdate_arguments(lupdate_arguments)
add_custom_target(update_translations
  COMMAND ${DORVANE_LUPDATE} ${lupdate_arguments}
          -ts ${DORVANE_TRANSLATION_TEMPLATE} ${DORVANE_TRANSLATIONS}
  COMMENT "Updating the translations from the window's sources"
  VERBATIM)

# Compiles every translation and embeds it in `target`.
function(dorvane_embed_translations target)
  set(qm_files)
  foreach(ts_file ${DORVANE_TRANSLATIONS})
    get_filename_component(name ${ts_file} NAME_WE)
    set(qm_file ${CMAKE_CURRENT_BINARY_DIR}/i18n/${name}.qm)
    add_custom_command(OUTPUT ${qm_file}
      COMMAND ${DORVANE_LRELEASE} -silent ${ts_file} -qm ${qm_file}
      DEPENDS ${ts_file}
      VERBATIM)
    list(APPEND qm_files ${qm_file})
  endforeach()
  qt_add_resources(${target} dorvane_translations PREFIX /i18n
    BASE ${CMAKE_CURRENT_BINARY_DIR}/i18n FILES ${qm_files})
endfunction()
