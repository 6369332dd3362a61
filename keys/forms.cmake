# The keys window and the two steps of the new-key wizard.
add_library(velk_keys_forms STATIC
  Keys_Manag.cpp
  NewKey_Dialog.cpp
  okcancl1.cpp
  NewKey_Dialog_2.cpp
  CursorPositionSource.cpp
  KeyRandomSource.cpp
  CreationDate.cpp
)
set_target_properties(velk_keys_forms PROPERTIES AUTOMOC ON)
# velk_config is defined in config/, added later; names resolve at generate time.
target_link_libraries(velk_keys_forms PUBLIC velk_keys Qt6::Widgets
                                      PRIVATE velk_config velk_launch velk_paths velk_ui_qt)
