# Makes the office's navigation mesh file at build time, so that a first launch loads it
# instead of building the mesh: the game, started on an empty data directory, builds the
# mesh and keeps it beside its store, whence it is copied to OUT. The game checks the file
# against its own build's inputs at every load, so a stale one only costs that build.
#   cmake -DGAME=<office-boss> -DSCENE=<office.json> -DOUT=<file> -P bake_navmesh.cmake
foreach(var GAME SCENE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "bake_navmesh: ${var} is not set")
  endif()
endforeach()
# Without the old file beside the binary, so that the mesh is built afresh.
file(REMOVE ${OUT})
string(RANDOM LENGTH 12 tag)
get_filename_component(out_dir ${OUT} DIRECTORY)
set(data ${out_dir}/.navmesh-${tag})
file(MAKE_DIRECTORY ${data})
file(WRITE ${data}/commands.txt "quit\n")
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(
  COMMAND ${GAME} --headless --scene ${SCENE} --data-dir ${data}
  INPUT_FILE ${data}/commands.txt OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${data}/navmesh.cache)
  file(REMOVE_RECURSE ${data})
  message(FATAL_ERROR "bake_navmesh: the game (exit ${status}) left no mesh: ${err}")
endif()
file(RENAME ${data}/navmesh.cache ${OUT})
file(REMOVE_RECURSE ${data})
