# Helpers shared by every folder of the build.

# brindle_plugin(NAME [TEST_ONLY] [VERSION_SCRIPT FILE] SOURCES...): a
# GModule plug-in, loaded by its file name, so without a SONAME (a shared
# library all the same, which the unit tests of its code may link). Its
# linker version script is FILE, or cmake/plugin_exports.map, which keeps
# every C++ symbol inside.
# Built with hidden visibility so that only the symbols marked BRINDLE_EXPORT leave it;
# the host functions it calls stay undefined and are resolved from the
# program that loads it. Installed into the plug-in folder, and listed in
# the global property BRINDLE_INSTALLED_PLUGINS for the tests of the
# installation, unless TEST_ONLY.
function(brindle_plugin name)
  cmake_parse_arguments(P "TEST_ONLY" "VERSION_SCRIPT" "" ${ARGN})
  add_library(${name} SHARED ${P_UNPARSED_ARGUMENTS})
  if(NOT P_TEST_ONLY)
    install(TARGETS ${name} LIBRARY DESTINATION ${BRINDLE_INSTALL_PLUGINDIR})
    set_property(GLOBAL APPEND PROPERTY BRINDLE_INSTALLED_PLUGINS ${name})
  elseif(NOT BRINDLE_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    NO_SONAME ON)
  if(NOT P_VERSION_SCRIPT)
    set(P_VERSION_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/plugin_exports.map)
  endif()
  target_link_options(${name} PRIVATE "LINKER:--version-script=${P_VERSION_SCRIPT}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${P_VERSION_SCRIPT})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE PkgConfig::GLIB)
  target_compile_options(${name} PRIVATE ${BRINDLE_WARNINGS})
endfunction()

# brindle_without_export_dynamic(IMPORTED_TARGET...): drops the
# --export-dynamic that a pkg-config file asks for through gmodule (libsoup's
# does): it would export every symbol of a program, which exports the host
# functions alone.
function(brindle_without_export_dynamic)
  foreach(target ${ARGN})
    get_target_property(options ${target} INTERFACE_LINK_OPTIONS)
    if(options)
      list(REMOVE_ITEM options "-Wl,--export-dynamic")
      set_target_properties(${target} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()

# brindle_program(NAME [INSTALLED] SOURCES...): an executable that carries
# the host layer and exports the host functions (host_exports.list) and no
# other symbol, so the plug-ins it loads find them. Programs that only ever run from the build tree (tests,
# benchmarks, fuzzers) know its plug-in folder as BRINDLE_PLUGIN_DIR; an
# INSTALLED program does not, so no path of the build machine is inside it.
function(brindle_program name)
  cmake_parse_arguments(P "INSTALLED" "" "" ${ARGN})
  add_executable(${name} ${P_UNPARSED_ARGUMENTS})
  set(exports ${PROJECT_SOURCE_DIR}/host/platform/host_exports.list)
  target_link_options(${name} PRIVATE "LINKER:--dynamic-list=${exports}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include
                                             ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE brindle_host PkgConfig::GLIB)
  target_compile_options(${name} PRIVATE ${BRINDLE_WARNINGS})
  if(NOT P_INSTALLED)
    target_compile_definitions(${name} PRIVATE
      BRINDLE_PLUGIN_DIR="${BRINDLE_OUT_DIR}")
  endif()
endfunction()

# brindle_test(NAME SOURCES... [LIBS libs...] [PLUGINS plugins...]): a
# GoogleTest program built as a host program, so it can load the real
# plug-ins; PLUGINS names those it loads, so they are built first.
function(brindle_test name)
  cmake_parse_arguments(T "" "" "LIBS;PLUGINS" ${ARGN})
  brindle_program(${name} ${T_UNPARSED_ARGUMENTS})
  if(NOT BRINDLE_TESTS)
    # Declared, so that a folder's settings for it still apply, but never built.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  target_link_libraries(${name} PRIVATE brindle_testsupport GTest::gtest GTest::gtest_main ${T_LIBS})
  if(T_PLUGINS)
    add_dependencies(${name} ${T_PLUGINS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C;G_SLICE=always-malloc")
endfunction()

# brindle_test_library(TARGET): a helper library of the tests; it links
# GoogleTest, and is built only with BRINDLE_TESTS.
function(brindle_test_library target)
  if(BRINDLE_TESTS)
    target_link_libraries(${target} PUBLIC GTest::gtest)
  else()
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# brindle_optimise_across_files(TARGETS...): link-time optimisation for the
# plug-ins whose every line crosses several source files (the tokenizer and
# the classifier; the dispatch, the handlers and the registry), where the
# compiler supports it: by default in Release builds; BRINDLE_IPO turns it
# on or off for any build type (the Debian packages' build type is None).
# Sanitizer and fuzz builds keep their plain compile.
include(CheckIPOSupported)
check_ipo_supported(RESULT BRINDLE_IPO_SUPPORTED OUTPUT BRINDLE_IPO_MESSAGE LANGUAGES CXX)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(brindle_ipo_default ON)
else()
  set(brindle_ipo_default OFF)
endif()
option(BRINDLE_IPO "Link-time optimisation of the plug-ins' files" ${brindle_ipo_default})
function(brindle_optimise_across_files)
  if(BRINDLE_IPO_SUPPORTED AND BRINDLE_IPO
     AND NOT BRINDLE_SANITIZE AND NOT BRINDLE_TSAN AND NOT BRINDLE_FUZZ)
    foreach(target ${ARGN})
      set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    endforeach()
  endif()
endfunction()
