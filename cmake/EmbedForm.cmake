# kelo_embed_forms(<target> <file.dfm> ...)
#
# Compiles form descriptions into <target>: each <Name>.dfm becomes a generated header
# <Name>.dfm.h in the build tree holding `inline constexpr char k<Name>Dfm[]`, the file's
# bytes unchanged (Windows-1252 text stays as it is) with a terminating zero. A form unit
# includes "<Name>.dfm.h" and passes k<Name>Dfm to InitInheritedComponent. The header is
# made again whenever the description changes.

set(_KELO_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedFormScript.cmake")

function(kelo_embed_forms target)
  set(outdir "${CMAKE_CURRENT_BINARY_DIR}/forms_${target}")
  file(MAKE_DIRECTORY "${outdir}")
  set(headers)
  foreach(dfm ${ARGN})
    get_filename_component(abs "${dfm}" ABSOLUTE)
    get_filename_component(name "${dfm}" NAME_WE)
    set(header "${outdir}/${name}.dfm.h")
    add_custom_command(
      OUTPUT "${header}"
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${header} -DSYMBOL=k${name}Dfm -P "${_KELO_EMBED_SCRIPT}"
      DEPENDS "${abs}" "${_KELO_EMBED_SCRIPT}"
      COMMENT "Embedding form description ${name}.dfm"
      VERBATIM)
    list(APPEND headers "${header}")
  endforeach()
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PRIVATE "${outdir}")
endfunction()
