# The keys-only journey drives the program's own host window.
target_link_libraries(tst_${area} PRIVATE luro_runner_host)
