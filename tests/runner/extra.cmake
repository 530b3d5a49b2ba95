# The runner's rules and host live in static libraries of runner/.
target_link_libraries(tst_${area} PRIVATE luro_runner_host)
