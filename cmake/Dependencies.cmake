# System libraries from Debian 12 and the packages scripts/setup unpacked from newer suites.
find_package(PkgConfig REQUIRED)

if(NOT VARANEL_DEPS)
  message(FATAL_ERROR "VARANEL_DEPS is not set: run scripts/setup and configure through scripts/build.")
endif()
set(VARANEL_JUCE_MODULES "${VARANEL_DEPS}/usr/share/juce/modules")
if(NOT EXISTS "${VARANEL_JUCE_MODULES}/juce_core/juce_core.h")
  message(FATAL_ERROR "JUCE modules not found under ${VARANEL_DEPS}: run scripts/setup.")
endif()

# The codecs JUCE's Debian package leaves out, plus what its Linux back ends need.
pkg_check_modules(JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
  flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg alsa freetype2 fontconfig x11 libcurl)
