# The home screen's rig and the live page's rig under it are shared with the home and live areas.
target_sources(tst_home_dialogs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home/home_rig.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp)
target_include_directories(tst_home_dialogs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home ${CMAKE_CURRENT_LIST_DIR}/../live)
