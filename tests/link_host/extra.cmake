# The host runs over the content tests' rig: its catalogue, Kids mode, lock and locked group.
target_sources(tst_link_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../remote_content/content_rig.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/../remote_content/fake_kids_content.cpp)
target_include_directories(tst_link_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../remote_content)
# One play opens the program's player on the real engine, over the player area's rig.
target_sources(tst_link_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player/player_rig.cpp)
target_include_directories(tst_link_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../player)
