# encrypt, decrypt and wipe: the engine with a terminal progress line and
# terminal questions.
target_sources(velk-cli PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TerminalMessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminalProgress.cpp
)
target_link_libraries(velk-cli PRIVATE velk_batch velk_config velk_engine velk_progress velk_signals)
