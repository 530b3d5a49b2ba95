# The player page's rig (a state over the fake player server with its channel source) is shared
# with the player area, the state rig with the state area.
target_sources(tst_reminders PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player/player_rig.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/../state/state_rig.cpp)
target_include_directories(tst_reminders PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player ${CMAKE_CURRENT_LIST_DIR}/../state)
