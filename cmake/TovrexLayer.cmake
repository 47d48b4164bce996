# tovrex_layer(<target> [DEPS <targets...>])
# Builds every .cpp of the calling directory, src/<layer>/, into one static
# library. The library sees the headers of its own layer and of the layers it
# builds on (theirs too, and so on), included as "<layer>/<file>.h", and no
# others: an include that points to a higher layer does not build. It links
# the layers below it PRIVATE; the link itself carries them on.
function(tovrex_layer target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources} ${headers})
  tovrex_layer_headers(${target} ${layer} ${ARG_DEPS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
endfunction()

# tovrex_layer_headers(<target> <layer> <dependencies...>)
# Gives <target>, of src/<layer>/, a header folder of its own that holds the
# folders of its layer and of every layer below it (as links), and records
# those layers for the targets built on it.
function(tovrex_layer_headers target layer)
  set(layers ${layer})
  foreach(dependency ${ARGN})
    if(TARGET ${dependency})
      get_target_property(below ${dependency} TOVREX_LAYERS)
      if(below)
        list(APPEND layers ${below})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES layers)
  set_target_properties(${target} PROPERTIES TOVREX_LAYERS "${layers}")
  set(root ${CMAKE_BINARY_DIR}/layer-headers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(visible ${layers})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${visible} ${root}/${visible} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# tovrex_test(<target> [DEPS <targets...>])
# One GoogleTest executable from every .cpp of the calling directory. Tests
# see every layer's headers.
function(tovrex_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} Qt6::Core GTest::gtest GTest::gtest_main
                                          GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    TOVREX_EMULATOR_PATH="$<TARGET_FILE:camera-emulator>"
    TOVREX_CLI_PATH="$<TARGET_FILE:tovrex-cli>"
    TOVREX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TOVREX_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(${target} camera-emulator tovrex-cli)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
