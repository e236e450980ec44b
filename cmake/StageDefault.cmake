# Copies SRC to DST only when DST is missing, so that settings the program saved are kept.
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
