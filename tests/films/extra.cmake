# The detail page's rig (a state over the fake panel and movie database under an AppScope with a
# recording page host) is shared with the films area.
target_sources(tst_films PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail/detail_rig.cpp)
target_include_directories(tst_films PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail)
