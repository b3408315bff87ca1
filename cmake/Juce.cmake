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

# A static library of every unity file of the given modules, compiled without our warnings.
function(varanel_juce_library name)
  set(sources "")
  foreach(module IN LISTS ARGN)
    file(GLOB unity_files "${VARANEL_JUCE_MODULES}/${module}/${module}*.cpp" "${VARANEL_JUCE_MODULES}/${module}/${module}*.c")
    list(APPEND sources ${unity_files})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE -w)
endfunction()

varanel_juce_library(juce ${VARANEL_JUCE_MODULE_LIST})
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
target_link_libraries(juce PUBLIC PkgConfig::JUCE_SYSTEM_LIBS pthread dl rt)

# The interface modules, in a library of their own so that the engine, the tools and their tests
# build and link without them. The X11 libraries are opened by JUCE at run time; only their
# headers are needed here.
set(VARANEL_JUCE_GUI_MODULE_LIST juce_graphics juce_gui_basics juce_gui_extra)
varanel_juce_library(juce_gui ${VARANEL_JUCE_GUI_MODULE_LIST})
set(juce_gui_definitions "")
foreach(module IN LISTS VARANEL_JUCE_GUI_MODULE_LIST)
  list(APPEND juce_gui_definitions JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(juce_gui PUBLIC ${juce_gui_definitions})
target_link_libraries(juce_gui PUBLIC juce)
