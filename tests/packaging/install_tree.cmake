# Installs the build into a scratch prefix and checks the tree self-update swaps as one folder:
# the program, its helper and libraries, and what a Linux desktop expects of an installed program.
# Run as: cmake -DBUILD_DIR=<build folder> -DSCRATCH=<empty folder> -P install_tree.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/brintle
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
set(expected bin/brintle bin/brintle-update lib/libApp.so lib/libapp_state.so lib/libapp_services.so
    lib/libapp_models.so lib/libbrintle_engine.so
    share/applications/brintle.desktop)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/brintle.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${SCRATCH}/brintle/${file})
    message(FATAL_ERROR "missing from the installed tree: ${file}")
  endif()
endforeach()
execute_process(COMMAND desktop-file-validate ${SCRATCH}/brintle/share/applications/brintle.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()
# The program finds its libraries inside the tree, wherever the tree is.
execute_process(COMMAND readelf -d ${SCRATCH}/brintle/bin/brintle OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "\\$ORIGIN/\\.\\./lib")
  message(FATAL_ERROR "bin/brintle does not look for its libraries in ../lib")
endif()
# Each of our libraries finds the others inside the tree too, not in the build folder.
foreach(library App app_state app_services app_models)
  execute_process(COMMAND ldd ${SCRATCH}/brintle/lib/lib${library}.so OUTPUT_VARIABLE linked)
  string(REGEX MATCHALL "lib(App|app_[a-z]+|brintle_engine)\\.so => [^\n]*" ours "${linked}")
  foreach(line ${ours})
    string(FIND "${line}" "=> ${SCRATCH}/brintle/lib/" inside)
    if(inside EQUAL -1)
      message(FATAL_ERROR "lib${library}.so: ${line}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${SCRATCH}/brintle)
