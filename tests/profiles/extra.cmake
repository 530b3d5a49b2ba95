# The remote's key helpers are shared with the boot area; the password copies are built with
# OpenSSL directly, as the backup format tests build them.
target_sources(tst_profiles PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot/keys_journey.cpp)
target_include_directories(tst_profiles PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../boot)
target_link_libraries(tst_profiles PRIVATE OpenSSL::Crypto)
