# The live page's rig (a state over temp stores under an AppScope with a recording page host) is
# shared with the live area.
target_sources(tst_sport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp)
target_include_directories(tst_sport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live)
