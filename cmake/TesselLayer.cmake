# One static library per layer, made by the layer's own CMakeLists.txt with tessel_layer(). A layer
# links only the layers below it, and a build-time check refuses an include of a layer above (or
# of Qt in the core). SOURCES are relative to the layer's folder.
function(tessel_layer name)
  cmake_parse_arguments(LAYER "QT" "" "SOURCES;USES;PUBLIC_LINKS;LINKS" ${ARGN})
  add_library(tessel_${name} STATIC ${LAYER_SOURCES})
  target_include_directories(tessel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(used IN LISTS LAYER_USES)
    target_link_libraries(tessel_${name} PUBLIC tessel_${used})
  endforeach()
  # What its headers show (Qt) is public; every other library is its own affair.
  target_link_libraries(tessel_${name} PUBLIC ${LAYER_PUBLIC_LINKS} PRIVATE ${LAYER_LINKS})
  set_target_properties(tessel_${name} PROPERTIES AUTOMOC ${LAYER_QT})
  file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.h
       ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/layer-${name}.checked)
  string(JOIN "," allowed ${name} ${LAYER_USES})
  set(core ON)
  if(LAYER_QT)
    set(core OFF)
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DALLOWED=${allowed} -DCORE=${core}
            -DDIR=${CMAKE_SOURCE_DIR}/src -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
    DEPENDS ${layer_files} ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
    COMMENT "Checking the includes of layer ${name}")
  add_custom_target(tessel_${name}_layer_check DEPENDS ${stamp})
  add_dependencies(tessel_${name} tessel_${name}_layer_check)
endfunction()
