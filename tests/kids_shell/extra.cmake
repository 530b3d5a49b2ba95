# The screenshots are taken with the key journeys' helpers.
target_sources(tst_kids_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_kids_shell PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot)
