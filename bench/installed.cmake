# Reading what a games folder holds (My add-ons, `maroway list`); bench/installed_bench.sh compares
# it with du -s of the same folder.
if(TARGET desktop)
    maroway_bench(installed_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/installed_bench.cpp LIBS desktop)
endif()
