# The test's own certificate authority is made with OpenSSL directly.
target_link_libraries(tst_sign_in PRIVATE OpenSSL::Crypto)
