# Copies SRC to DST only when DST is missing, so that settings the program saved are kept. The copy
# is readable by its owner only: the settings file may hold the database key.
if(NOT EXISTS "${DST}")
  get_filename_component(folder "${DST}" DIRECTORY)
  file(COPY "${SRC}" DESTINATION "${folder}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
