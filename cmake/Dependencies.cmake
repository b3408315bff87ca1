# System libraries from Debian 12 and the packages scripts/setup unpacked from newer suites.
find_package(PkgConfig REQUIRED)

if(NOT VARANEL_DEPS)
  message(FATAL_ERROR "VARANEL_DEPS is not set: run scripts/setup and configure through scripts/build.")
endif()
set(VARANEL_JUCE_MODULES "${VARANEL_DEPS}/usr/share/juce/modules")
if(NOT EXISTS "${VARANEL_JUCE_MODULES}/juce_core/juce_core.h")
  message(FATAL_ERROR "JUCE modules not found under ${VARANEL_DEPS}: run scripts/setup.")
endif()

# RNNoise 0.2 with its built-in model, linked statically. The build refuses any other copy
# than the one scripts/setup unpacked and recorded.
set(rnnoise_header "${VARANEL_DEPS}/usr/include/rnnoise.h")
set(rnnoise_library "${VARANEL_DEPS}/usr/lib/x86_64-linux-gnu/librnnoise.a")
if(NOT EXISTS "${rnnoise_header}" OR NOT EXISTS "${rnnoise_library}" OR NOT EXISTS "${VARANEL_DEPS}/checksums.txt")
  message(FATAL_ERROR "RNNoise is missing under ${VARANEL_DEPS}: run scripts/setup.")
endif()
file(STRINGS "${VARANEL_DEPS}/versions.txt" rnnoise_version REGEX "^librnnoise-dev ")
if(NOT rnnoise_version MATCHES "^librnnoise-dev 0\\.2[+-]")
  message(FATAL_ERROR "RNNoise under ${VARANEL_DEPS} is '${rnnoise_version}', not 0.2: delete that folder and run scripts/setup.")
endif()
file(STRINGS "${VARANEL_DEPS}/checksums.txt" rnnoise_sums)
foreach(entry IN LISTS rnnoise_sums)
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" parsed "${entry}")
  file(SHA256 "${VARANEL_DEPS}/${CMAKE_MATCH_2}" actual)
  if(NOT actual STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "${VARANEL_DEPS}/${CMAKE_MATCH_2} is not the file scripts/setup fetched: delete ${VARANEL_DEPS} and run scripts/setup.")
  endif()
endforeach()
add_library(rnnoise STATIC IMPORTED GLOBAL)
set_target_properties(rnnoise PROPERTIES IMPORTED_LOCATION "${rnnoise_library}")
target_include_directories(rnnoise SYSTEM INTERFACE "${VARANEL_DEPS}/usr/include")
target_link_libraries(rnnoise INTERFACE m)

# The codecs JUCE's Debian package leaves out, plus what its Linux back ends need.
pkg_check_modules(JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg alsa freetype2 fontconfig x11 libcurl)

# zlib for the share codes (also what JUCE's zip streams use here).
find_package(ZLIB REQUIRED)
