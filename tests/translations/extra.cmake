# The check of the code's texts runs the project's scanner, a Python 3 script.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
target_compile_definitions(tst_translations PRIVATE LURO_PYTHON="${Python3_EXECUTABLE}")
