# zlib and libspng, linked into the programs: mapping them as shared libraries cost
# every start of a program about 0.3 ms (bench/startup_benchmark). zlib's static
# library comes with zlib1g-dev; Debian ships libspng as a shared library only, so its
# one source file is compiled here from the source release of the Debian release
# installed (scripts/debian_sources.sh fetches it once into a cache that every build
# shares). Without it (no network at the first build) the shared library serves.
# Both keep their target names, ZLIB::ZLIB and PkgConfig::SPNG.
find_library(BIOMORPH_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(BIOMORPH_ZLIB_INCLUDE NAMES zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${BIOMORPH_ZLIB_STATIC}
                      INTERFACE_INCLUDE_DIRECTORIES ${BIOMORPH_ZLIB_INCLUDE})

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
