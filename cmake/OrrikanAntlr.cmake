# Generating the script grammars with ANTLR 2 at build time; nothing generated is kept in the
# sources.
find_program(RUNANTLR runantlr REQUIRED)

# The one token vocabulary that every grammar imports, so the token numbers never drift.
set(ORX_SCRIPT_VOCABULARY ${PROJECT_SOURCE_DIR}/lang/script_vocabulary.txt)

# orx_antlr_library(<target> DIR <folder> LINK <library> GRAMMARS <file>... CLASSES <class>...)
# Generates the class of each grammar (in the same order) into the folder and builds the
# generated sources as the OBJECT library <target>. Generated code is not ours: it is compiled
# without our warning flags, and its folder is a SYSTEM include so its headers do not warn in our
# code either.
function(orx_antlr_library target)
  cmake_parse_arguments(ARG "" "DIR;LINK" "GRAMMARS;CLASSES" ${ARGN})
  # ANTLR finds an imported vocabulary only under its fixed name in the folder it generates into.
  set(imported ${ARG_DIR}/ScriptTokenTypes.txt)
  add_custom_command(
    OUTPUT ${imported}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${ORX_SCRIPT_VOCABULARY} ${imported}
    DEPENDS ${ORX_SCRIPT_VOCABULARY}
    COMMENT "Copying the script token vocabulary into ${ARG_DIR}"
    VERBATIM)
  set(sources)
  foreach(grammar class IN ZIP_LISTS ARG_GRAMMARS ARG_CLASSES)
    set(outputs ${ARG_DIR}/${class}.cpp ${ARG_DIR}/${class}.hpp ${ARG_DIR}/${class}TokenTypes.hpp
                ${ARG_DIR}/${class}TokenTypes.txt)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${RUNANTLR} -o ${ARG_DIR} ${grammar}
      DEPENDS ${grammar} ${imported}
      COMMENT "Generating ${class} with ANTLR"
      VERBATIM)
    list(APPEND sources ${ARG_DIR}/${class}.cpp)
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_LINK})
  target_include_directories(${target} SYSTEM PUBLIC ${ARG_DIR})
  target_compile_options(${target} PRIVATE -w)
endfunction()
