# Compiles the JUCE modules the program uses into one static library, `juce`, once per build
# folder. Every unity file of each module is compiled (some modules split their code in several).
set(VARANEL_JUCE_MODULE_LIST
  juce_core
  juce_events
  juce_data_structures
  juce_audio_basics
  juce_audio_formats
  juce_audio_devices
)

set(juce_sources "")
foreach(module IN LISTS VARANEL_JUCE_MODULE_LIST)
  file(GLOB unity_files "${VARANEL_JUCE_MODULES}/${module}/${module}*.cpp" "${VARANEL_JUCE_MODULES}/${module}/${module}*.c")
  list(APPEND juce_sources ${unity_files})
endforeach()

add_library(juce STATIC ${juce_sources})
target_include_directories(juce SYSTEM PUBLIC "${VARANEL_JUCE_MODULES}")

set(juce_definitions
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  $<$<CONFIG:Debug>:DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>
)
foreach(module IN LISTS VARANEL_JUCE_MODULE_LIST)
  list(APPEND juce_definitions JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(juce PUBLIC ${juce_definitions})
target_compile_options(juce PRIVATE -w)
target_link_libraries(juce PUBLIC PkgConfig::JUCE_SYSTEM_LIBS pthread dl rt)
