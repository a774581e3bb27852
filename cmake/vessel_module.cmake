# kq2_add_vessel_module(<name> <source>...)
#
# A vessel module of the add-on: the library the simulator loads from its Modules/ folder for every vessel whose
# class file says "Module = <name>". It is built into the root folder the build assembles and installed into the
# add-on's Modules/. Declaring a module with this function is all it takes to ship it.
function(kq2_add_vessel_module name)
  add_library(${name} MODULE ${ARGN})
  # The glue carries the module version (GetModuleVersion) and the run-time lookup of the optional add-ons.
  target_link_libraries(${name} PRIVATE kq2_host_glue)
  target_compile_options(${name} PRIVATE ${KQ2_MODULE_WARNINGS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_STANDARD 17
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${KQ2_ROOT_DIR}/Modules)
  # The glue's call into the SDK's static library, which brings in its start-up object (GetModuleVersion).
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/glue/sdk_start.cpp)
  if(KQ2_WINDOWS_CROSS)
    # No C runtime start-up: the module starts in the glue's DllMain (host/glue/windows_start.cpp).
    target_link_options(${name} PRIVATE "LINKER:/entry:DllMain")
  elseif(NOT WIN32)
    # The version script keeps the glue's other functions out of the module's exports. (On Windows DLLCLBK
    # exports the entry points and nothing else.)
    set(exports ${CMAKE_SOURCE_DIR}/cmake/vessel_module_exports.map)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${exports}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION Modules COMPONENT addon)
  set_property(GLOBAL APPEND PROPERTY KQ2_VESSEL_MODULES ${name})
endfunction()
