# libspng, linked into the programs: mapping it as a shared library cost every start of
# a program about 0.1 ms (bench/startup_benchmark). Debian ships it as a shared library
# only, so its one source file is compiled here from the source release of the Debian
# release installed (scripts/debian_sources.sh fetches it once into a cache that every
# build shares). Without it (no network at the first build) the shared library serves.
# zlib stays the system's shared library, which Debian's security updates mend in
# place (a copy in the programs is an error to lintian). The target keeps the name
# PkgConfig::SPNG.
find_package(ZLIB REQUIRED)

execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/debian_sources.sh libspng
                OUTPUT_VARIABLE debian_sources OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fetched)
set(spng_source ${debian_sources}/libspng/spng/spng.c)
if(fetched EQUAL 0 AND EXISTS ${spng_source})
  add_library(spng_static STATIC ${spng_source})
  target_include_directories(spng_static SYSTEM PUBLIC ${debian_sources}/libspng/spng)
  # Position-independent, since the window display's module links it too. Without
  # SPNG_ENABLE_TARGET_CLONES: its resolvers would ask the processor at every start.
  set_target_properties(spng_static PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 99)
  target_compile_definitions(spng_static PUBLIC SPNG_STATIC)
  target_compile_options(spng_static PRIVATE -w)
  target_link_libraries(spng_static PUBLIC ZLIB::ZLIB m)
  add_library(PkgConfig::SPNG ALIAS spng_static)
  set(BIOMORPH_SPNG_LINKED_IN ON)
else()
  message(WARNING "libspng's source release could not be fetched: the programs load the shared libspng")
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
  set(BIOMORPH_SPNG_LINKED_IN OFF)
endif()
