# Every static library of the kit linked whole into a small program with only the libraries it
# links itself: a call from a library into one it does not link fails the build here, even
# where no program or test happens to pull in the object that makes it.
function(qurel_collect_static_libraries dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qurel_collect_static_libraries(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

qurel_collect_static_libraries(${PROJECT_SOURCE_DIR} layer_libraries)
foreach(lib IN LISTS layer_libraries)
  add_executable(layer_link_${lib} ${PROJECT_SOURCE_DIR}/cmake/layer_link_main.cpp)
  target_link_libraries(layer_link_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  # Every object kept, so that each of its calls has to be resolved.
  target_link_options(layer_link_${lib} PRIVATE -Wl,--no-gc-sections)
  set_target_properties(layer_link_${lib} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/layer_links)
endforeach()
