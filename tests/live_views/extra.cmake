# The live page's rig (a state over temp stores under an AppScope with a recording page host) is
# shared with the live area.
target_sources(tst_live_views PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live/live_rig.cpp)
target_include_directories(tst_live_views PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../live)
# The showcase tests play previews on real engines. mpv runs a script thread in each engine whose
# allocations outlive an engine released while it starts; only full stack walks show that thread,
# so this area walks stacks in full and adds its own suppression to the common ones.
set(LURO_LIVE_VIEWS_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER CALL set_tests_properties live_views PROPERTIES ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${LURO_LIVE_VIEWS_DIR}/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0;ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0:fast_unwind_on_malloc=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
