# The remote's key helpers are shared with the boot area.
target_sources(tst_settings_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_settings_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot)
