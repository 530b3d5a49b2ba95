# The settings page's world and the remote's key helpers are shared with their areas.
target_sources(tst_settings_sections PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../settings_page/settings_rig.cpp
                                             ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_settings_sections PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../settings_page
                                                         ${CMAKE_CURRENT_LIST_DIR}/../boot)
