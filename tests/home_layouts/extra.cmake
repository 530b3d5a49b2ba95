# The home's rig (over the live page's rig) is shared with the home area.
target_sources(tst_home_layouts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home/home_rig.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp)
target_include_directories(tst_home_layouts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../home ${CMAKE_CURRENT_LIST_DIR}/../live)
