# The progress window (Qt Widgets), the engine's ProgressTarget in the programs.
add_library(velk_progress_dlg STATIC
  Progress_Dlg.cpp
)
set_target_properties(velk_progress_dlg PROPERTIES AUTOMOC ON)
target_link_libraries(velk_progress_dlg PUBLIC velk_progress velk_platform Qt6::Widgets)
