# The password copies of the format tests are built with OpenSSL directly, apart from the code
# that reads them.
target_link_libraries(tst_backup PRIVATE OpenSSL::Crypto)
