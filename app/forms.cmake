# Options window and about box.
add_library(velk_app_forms STATIC
  Options.cpp
  about.cpp
)
set_target_properties(velk_app_forms PROPERTIES AUTOMOC ON)
velk_own_headers(velk_app_forms)
target_link_libraries(velk_app_forms PUBLIC Qt6::Widgets
                                     PRIVATE velk_config velk_integration velk_keys_forms velk_keystore velk_launch
                                             velk_paths velk_ui_qt)

# The help pages lie in help/ beside the program in the build tree and in
# share/velk/help once installed; OpenHelpPage looks in both places.
foreach(page index.htm choose.htm)
  configure_file(${CMAKE_SOURCE_DIR}/help/${page} ${CMAKE_CURRENT_BINARY_DIR}/help/${page} COPYONLY)
  install(FILES ${CMAKE_SOURCE_DIR}/help/${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/velk/help)
endforeach()
