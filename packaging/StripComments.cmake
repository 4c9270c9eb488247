# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack on the staged files before it packs them: the programs lose their .comment
# section (the names of the compilers that built their objects), as Debian's own packages
# do. CPACK_DORVANE_STRIP is the strip program CMake found.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_DORVANE_STRIP}" --remove-section=.comment "${program}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_DORVANE_STRIP} could not strip ${program}")
  endif()
endforeach()
