cmake_minimum_required(VERSION 3.25)
# Fails when a source of layer LAYER includes a header of a layer it may not use, or includes Qt
# while it is part of the core. Run at build time, so a new include is checked when its file
# changes.
#   cmake -DLAYER=meter -DALLOWED=meter,shell -DCORE=ON -DDIR=<src> -DSTAMP=<file> -P CheckLayer.cmake
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
file(GLOB_RECURSE sources "${DIR}/${LAYER}/*.h" "${DIR}/${LAYER}/*.cpp")
set(errors "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/")
      if(NOT CMAKE_MATCH_1 IN_LIST ALLOWED)
        string(APPEND errors "${source}: '${LAYER}' may not include '${CMAKE_MATCH_1}/': ${line}\n")
      endif()
    elseif(CORE AND line MATCHES "#[ \t]*include[ \t]*<Q")
      string(APPEND errors "${source}: the core includes no Qt: ${line}\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
file(TOUCH "${STAMP}")
