# The sheets open items on the state tests' stand-in page stack.
target_sources(tst_remote_content PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../state/stand_in_pages.cpp)
target_include_directories(tst_remote_content PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../state)
