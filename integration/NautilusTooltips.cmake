# The Nautilus extension's tooltips are the entries' descriptions in MenuTexts.h, read
# here so that each text is written once: the line "    # @VELK_MENU_DESCRIPTIONS@"
# of the extension's source (VELK_NAUTILUS_EXTENSION) becomes one line per entry.
# The complete extension also goes to velk_menu.py in this build folder, for the
# system-wide install (packaging/nautilus) and the tests.
set(VELK_MENU_TEXTS_FILE ${CMAKE_CURRENT_LIST_DIR}/MenuTexts.h)
file(READ ${VELK_MENU_TEXTS_FILE} menu_texts)
string(REGEX MATCHALL "MenuText k[A-Za-z]+Text{[^}]*}" menu_entries "${menu_texts}")
list(LENGTH menu_entries menu_entry_count)
if(NOT menu_entry_count EQUAL 4)
  message(FATAL_ERROR "${VELK_MENU_TEXTS_FILE}: found ${menu_entry_count} menu texts, not 4")
endif()
set(menu_descriptions "")
foreach(entry IN LISTS menu_entries)
  string(REGEX MATCHALL "\"[^\"]*\"" texts "${entry}")
  list(LENGTH texts text_count)
  if(NOT text_count EQUAL 3 OR entry MATCHES "\\\\")
    message(FATAL_ERROR "${VELK_MENU_TEXTS_FILE}: not three plain string literals: ${entry}")
  endif()
  list(GET texts 0 menu_text)
  list(GET texts 2 description)
  string(APPEND menu_descriptions "    ${menu_text}: ${description},\n")
endforeach()

set(descriptions_line "    # @VELK_MENU_DESCRIPTIONS@\n")
string(FIND "${VELK_NAUTILUS_EXTENSION}" "${descriptions_line}" descriptions_at)
if(descriptions_at EQUAL -1)
  message(FATAL_ERROR "${VELK_NAUTILUS_EXTENSION_FILE} has no line '${descriptions_line}'")
endif()
string(REPLACE "${descriptions_line}" "${menu_descriptions}" VELK_NAUTILUS_EXTENSION
               "${VELK_NAUTILUS_EXTENSION}")

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/velk_menu.py.new "${VELK_NAUTILUS_EXTENSION}")
file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/velk_menu.py.new ${CMAKE_CURRENT_BINARY_DIR}/velk_menu.py
     ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELK_MENU_TEXTS_FILE})
