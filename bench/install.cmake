# The packaged-add-on copy of the installer bridge; bench/install_bench.sh compares it with cp.
if(TARGET app)
    maroway_bench(install_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_bench.cpp LIBS app)
endif()
