# The home's rig (a state over temp stores under an AppScope with a page host, and the home
# screen on it) is shared with the home and live areas.
target_sources(tst_home_headers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp ${CMAKE_CURRENT_LIST_DIR}/../home/home_rig.cpp)
target_include_directories(tst_home_headers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live ${CMAKE_CURRENT_LIST_DIR}/../home)
