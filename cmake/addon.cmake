# The add-on as a pilot installs it: what is copied into the simulator's folder, nothing of the simulator's own.
#   cmake --install <build> --prefix <simulator folder>     (component "addon", the default)
#   cmake --build <build> --target package                  (the same tree as a ZIP archive)
#
# Modules/    the vessel modules (kq2_add_vessel_module in cmake/vessel_module.cmake)
# Config/Vessels/KQ2/, Meshes/KQ2/, Textures/KQ2/, Sound/_CustomVesselsSounds/KQ2/, Scenarios/KQ2/, Script/KQ2/ ...
#             every file of assets/ inside a KQ2 folder; the files of assets/ outside one (Orbiter.cfg,
#             Orbiter_NG.cfg, the simulator's own textures, the sound add-on's Sound/Vessel/) belong to the
#             simulator or the sound add-on and are there for the stand-in
# Doc/KQ2/    the pilot's guide and its pictures
#
# Anything else that is installed (the stand-in simulator) is in a component of its own, left out of a plain
# install and of the archive.

include(${CMAKE_CURRENT_LIST_DIR}/vessel_module.cmake)

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  # The add-on's folders belong in a simulator folder, never in /usr/local or Program Files.
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/addon CACHE PATH "Simulator folder the add-on is installed into" FORCE)
endif()

file(GLOB_RECURSE KQ2_ASSET_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*)
foreach(file IN LISTS KQ2_ASSET_FILES)
  get_filename_component(folder ${file} DIRECTORY)
  if("/${folder}/" MATCHES "/KQ2/")
    install(FILES assets/${file} DESTINATION ${folder} COMPONENT addon)
  else()
    list(APPEND KQ2_SIMULATOR_FILES ${file})
  endif()
endforeach()

install(FILES docs/pilots-guide.md DESTINATION Doc/KQ2 COMPONENT addon)
# The pictures the guide shows (tools/make_pictures.sh draws them), beside it as it links them; the others of
# docs/pictures are the sources' own (the README's, docs/missions.md's).
file(STRINGS ${CMAKE_SOURCE_DIR}/docs/pilots-guide.md KQ2_GUIDE_LINKS REGEX "\\(pictures/[^)]*\\.png\\)")
set(KQ2_GUIDE_PICTURES)
foreach(line IN LISTS KQ2_GUIDE_LINKS)
  string(REGEX MATCHALL "\\(pictures/[^)]*\\.png\\)" links "${line}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\(pictures/(.*)\\)$" "\\1" name "${link}")
    list(APPEND KQ2_GUIDE_PICTURES ${CMAKE_SOURCE_DIR}/docs/pictures/${name})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES KQ2_GUIDE_PICTURES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/pilots-guide.md)
install(FILES ${KQ2_GUIDE_PICTURES} DESTINATION Doc/KQ2/pictures COMPONENT addon)

set(CPACK_PACKAGE_NAME KQ2)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KQ2 crewed capsule for the simulator")
set(CPACK_GENERATOR ZIP)
# Unpacked in the simulator's folder, the archive's Modules/, Config/ ... land where the simulator looks for them.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};addon;/")
include(CPack)
