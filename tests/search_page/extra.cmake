# The detail page's rig (a state over the fake panel and movie database under an AppScope with a
# recording page host) and the remote's key helpers are shared with the search page's area.
target_sources(tst_search_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail/detail_rig.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_search_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail ${CMAKE_CURRENT_LIST_DIR}/../boot)
