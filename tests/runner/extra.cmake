# The runner's rules and host live in static libraries of runner/.
target_link_libraries(tst_${area} PRIVATE luro_runner_host)
# The check of the main window's identity asks the X server where the keyboard focus is.
if(UNIX AND NOT APPLE)
  pkg_check_modules(LURO_XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(tst_${area} PRIVATE PkgConfig::LURO_XCB)
endif()
