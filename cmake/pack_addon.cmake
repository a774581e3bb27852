# cmake -DBUILD_DIR=... -DARCHIVE=... -DEPOCH=... -P pack_addon.cmake
# The add-on as the install rules lay it out (component "addon"), packed so that the same sources give the same
# bytes: the files in name order, each dated EPOCH (seconds, UTC), with no owner, no extra attributes and no
# folder entries (Info-ZIP's zip -X -D).
set(stage ${ARCHIVE}.stage)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component addon --prefix ${stage}
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the add-on could not be installed into ${stage}")
endif()
file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/*)
list(SORT files)
string(REPLACE ";" "\n" list "${files}")
file(WRITE ${stage}.list "${list}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -h -d @${EPOCH} ${files} WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC sh -c "zip -q -X -D -@ \"$0\" < \"$1\"" ${ARCHIVE} ${stage}.list
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
endif()
file(REMOVE_RECURSE ${stage})
file(REMOVE ${stage}.list)
if(failed)
  file(REMOVE ${ARCHIVE})
  message(FATAL_ERROR "the archive ${ARCHIVE} could not be written (zip, Debian package zip)")
endif()
list(LENGTH files count)
message(STATUS "${ARCHIVE}: ${count} files")
