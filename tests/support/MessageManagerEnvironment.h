#pragma once

// A message manager for a whole test program: timers, device managers and settings files need
// one. No loop runs unless a test pumps it. Register it once per program:
//   const auto* const environment = testing::AddGlobalTestEnvironment(new test::MessageManagerEnvironment);

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace vrn::test
{

class MessageManagerEnvironment : public testing::Environment
{
public:
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override { juce::MessageManager::deleteInstance(); }
};

}  // namespace vrn::test
