# The helpers that the rooms' CMakeLists.txt build with.

# advert_library(NAME KIND SOURCES...) and advert_executable(NAME SOURCES...):
# add_library and add_executable with the project's warnings (ADVERT_WARNINGS,
# errors with ADVERT_WERROR).
function(advert_library name)
  add_library(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${ADVERT_WARNINGS})
endfunction()

function(advert_executable name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${ADVERT_WARNINGS})
endfunction()

# advert_show_sources(SOURCES...): sources of the show, compiled unchanged
# for every target. They join the show's library (advert_show, made in
# sequence/) and the list that the DOS build and the web page compile
# again (the global property ADVERT_SHOW_SOURCES, in the order given).
function(advert_show_sources)
  foreach(source ${ARGN})
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    set_property(GLOBAL APPEND PROPERTY ADVERT_SHOW_SOURCES "${path}")
    target_sources(advert_show PRIVATE "${path}")
  endforeach()
endfunction()

# advert_target_sources(OUT TARGET): the target's source files as full
# paths (objects of other targets left out).
function(advert_target_sources out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(paths "")
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${folder}/${source}")
    endif()
    list(APPEND paths "${source}")
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
