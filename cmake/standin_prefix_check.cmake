# Run by `cmake --install <build> --component standin` before it copies anything: the stand-in lays out its own
# simulator's files (Orbiter.cfg, Orbiter_NG.cfg, Config/Earth.cfg, textures), so it must never be installed into
# the simulator's own folder, whose files of the same names it would overwrite. A folder holding a simulator
# program, or a main configuration that is not the stand-in's, is refused. A folder holding the add-on alone, or a
# stand-in installed before, is not.
#   KQ2_STANDIN_CONFIGS  the stand-in's own configuration files (in the source's assets/)
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(found "")
file(GLOB entries RELATIVE "${prefix}" "${prefix}/*" "${prefix}/Modules/Server/*")
foreach(entry IN LISTS entries)
  string(TOLOWER "${entry}" name)
  if(name MATCHES "^(orbiter|orbiter_ng|modules/server/orbiter)\\.exe$")
    set(found "${entry}, a simulator program")
    break()
  endif()
endforeach()
if(NOT found)
  foreach(ours IN LISTS KQ2_STANDIN_CONFIGS)
    get_filename_component(config "${ours}" NAME)
    if(EXISTS "${prefix}/${config}")
      file(STRINGS "${ours}" our_first LIMIT_COUNT 1)
      file(STRINGS "${prefix}/${config}" their_first LIMIT_COUNT 1)
      if(NOT their_first STREQUAL our_first)
        set(found "${config}, not the stand-in's")
        break()
      endif()
    endif()
  endforeach()
endif()
# The leading space keeps CMake from wrapping the line.
if(found)
  message(FATAL_ERROR " ${prefix} holds the simulator (${found}): the stand-in installs into a folder of its "
                      "own (--prefix); nothing was installed")
endif()
