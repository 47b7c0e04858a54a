# Adds every module folder below the current source folder (one or two levels down) that has its
# own CMakeLists.txt, in a stable order, skipping the folders named in the arguments. A new module
# joins the build by existing: nobody edits a shared list, so parallel work never collides here.
function(add_module_folders)
  file(GLOB _one RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  file(GLOB _two RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/*/CMakeLists.txt)
  set(_folders)
  foreach(_f IN LISTS _one _two)
    get_filename_component(_d ${_f} DIRECTORY)
    list(APPEND _folders ${_d})
  endforeach()
  list(SORT _folders)
  foreach(_d IN LISTS _folders)
    if(NOT _d IN_LIST ARGN)
      add_subdirectory(${_d})
    endif()
  endforeach()
endfunction()
