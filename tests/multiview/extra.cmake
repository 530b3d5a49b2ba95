# The live page's rig (a state over temp stores under an AppScope) is shared with the live area.
target_sources(tst_multiview PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp)
target_include_directories(tst_multiview PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live)
