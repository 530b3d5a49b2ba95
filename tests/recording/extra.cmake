# The record flow and the recordings page run over the player page's rig (a state over the fake
# player server with its channel source).
target_sources(tst_recording PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player/player_rig.cpp)
target_include_directories(tst_recording PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player)
