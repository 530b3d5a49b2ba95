# The kids screens run over the live page's rig (state, page stack, window) and drive it with keys.
target_sources(tst_kids_looks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_kids_looks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live ${CMAKE_CURRENT_LIST_DIR}/../boot)
