# The message template and the compiled catalogues.
#   pot        <build>/po/quillon.pot from the code and the interface
#              descriptions (a test compares it with po/quillon.pot)
#   update-po  copies it to po/quillon.pot and merges it into every po/*.po
#   translations  <build>/locale/<lang>/LC_MESSAGES/quillon.mo, installed
find_program(QL_XGETTEXT xgettext REQUIRED)
find_program(QL_MSGFMT msgfmt REQUIRED)
find_program(QL_MSGMERGE msgmerge REQUIRED)

file(GLOB_RECURSE QL_I18N_CODE CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
list(SORT QL_I18N_CODE)
file(GLOB QL_I18N_UI CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/data/*.glade ${CMAKE_SOURCE_DIR}/data/*.ui)
list(SORT QL_I18N_UI)
set(QL_I18N_SOURCES ${QL_I18N_CODE} ${QL_I18N_UI})
list(TRANSFORM QL_I18N_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE QL_I18N_PATHS)

set(QL_POT ${CMAKE_BINARY_DIR}/po/quillon.pot)
add_custom_command(OUTPUT ${QL_POT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  COMMAND ${QL_XGETTEXT} --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=NC_:1c,2
          --keyword=g_dngettext:2,3 --keyword=Plural:1,2 --add-comments=TRANSLATORS: --package-name=Quillon
          --package-version=${PROJECT_VERSION} --sort-by-file --no-wrap
          --directory=${CMAKE_SOURCE_DIR} --output=${QL_POT} ${QL_I18N_SOURCES}
  DEPENDS ${QL_I18N_PATHS}
  COMMENT "Extracting the messages into po/quillon.pot"
  VERBATIM)
add_custom_target(pot ALL DEPENDS ${QL_POT})

file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS QL_LINGUAS REGEX "^[^#]")
set(QL_CATALOGUES)
foreach(lang ${QL_LINGUAS})
  set(mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/quillon.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${QL_MSGFMT} --check --output-file=${mo} ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po
    COMMENT "Compiling the ${lang} catalogue"
    VERBATIM)
  list(APPEND QL_CATALOGUES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(translations ALL DEPENDS ${QL_CATALOGUES})

set(QL_PO_UPDATES)
foreach(lang ${QL_LINGUAS})
  list(APPEND QL_PO_UPDATES COMMAND ${QL_MSGMERGE} --quiet --update --backup=none --no-wrap
       ${CMAKE_SOURCE_DIR}/po/${lang}.po ${QL_POT})
endforeach()
add_custom_target(update-po
  COMMAND ${CMAKE_COMMAND} -E copy ${QL_POT} ${CMAKE_SOURCE_DIR}/po/quillon.pot
  ${QL_PO_UPDATES}
  DEPENDS ${QL_POT}
  VERBATIM)
