/*
 * Program entry point: the framework macro creates and runs VaranelApplication.
 */
#include "app/VaranelApplication.h"

START_JUCE_APPLICATION(vrn::VaranelApplication)
