# Warnings. Every target builds with -Wall -Wextra; the code of the programs,
# src/ and emulator/, also with -Wshadow -Wconversion -Wsign-conversion.
# TOVREX_WERROR turns every warning into an error: off by default, so that a
# newer compiler's new warning does not break a user's build; the test script
# turns it on.
set(TOVREX_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
  if(TOVREX_WERROR)
    add_compile_options(-Werror)
    # With the sanitizers' checks compiled in, gcc takes libstdc++'s own code
    # (the std::function inside std::regex) for reads of uninitialised
    # memory: that warning is still shown, but is no error there.
    if(TOVREX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-Wno-error=maybe-uninitialized)
    endif()
  endif()
endif()

# tovrex_strict_warnings(<folder>...)
# Puts the stricter warnings on every library and program built in the
# folders of the source tree (src, emulator) and the folders below them. Call
# it after the folders have been added.
function(tovrex_strict_warnings)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  set(roots)
  foreach(folder ${ARGN})
    list(APPEND roots ${PROJECT_SOURCE_DIR}/${folder})
  endforeach()
  set(directories ${PROJECT_SOURCE_DIR})
  while(directories)
    list(POP_FRONT directories directory)
    get_property(below DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${below})
    set(strict FALSE)
    foreach(root ${roots})
      if(directory STREQUAL root OR directory MATCHES "^${root}/")
        set(strict TRUE)
      endif()
    endforeach()
    if(NOT strict)
      continue()
    endif()
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
        target_compile_options(${target} PRIVATE ${TOVREX_STRICT_WARNINGS})
      endif()
    endforeach()
  endwhile()
endfunction()
