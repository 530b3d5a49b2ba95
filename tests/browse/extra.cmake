# The browse page's rig builds on the detail page's and the film home's rigs.
target_sources(tst_browse PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail/detail_rig.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/../films/films_rig.cpp)
target_include_directories(tst_browse PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail ${CMAKE_CURRENT_LIST_DIR}/../films)
