# Compiler settings for our own code: warnings as errors, and the sanitizers when asked for.
# JUCE itself is compiled without them (see Juce.cmake).
add_library(varanel_options INTERFACE)
target_compile_options(varanel_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror)

if(VARANEL_TSAN)
  target_compile_options(varanel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(varanel_options INTERFACE -fsanitize=thread)
  target_compile_definitions(varanel_options INTERFACE VARANEL_SANITIZED=1)
endif()

if(VARANEL_SANITIZE)
  target_compile_options(varanel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(varanel_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(varanel_options INTERFACE VARANEL_SANITIZED=1)
endif()

# Adds a library of our own code for one subsystem.
function(varanel_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC varanel_options)
endfunction()
