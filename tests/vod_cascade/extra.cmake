# The detail page's rig (a state over the fake panel and movie database under an AppScope with a
# recording page host) serves this area too.
target_sources(tst_vod_cascade PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail/detail_rig.cpp)
target_include_directories(tst_vod_cascade PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../detail)
