#pragma once

// What the automatic calibration measured and derived from three takes of the microphone:
// room and voice figures, the suggested chain parameters, the learnt noise spectrum, before
// and after figures and the German result lines. Only a valid report may be applied.

#include "dsp/ChainParams.h"

#include <string>
#include <vector>

namespace vrn
{

struct CalibrationReport
{
    float noiseFloorDb = -90.0f;
    bool humDetected = false;
    float humFreqHz = 0.0f;
    bool rumbleDetected = false;
    float speechDb = -90.0f;
    float speechPeakDb = -90.0f;
    float crestDb = 0.0f;
    float voicedFraction = 0.0f;
    float lowDb = 0.0f;
    float lowMidDb = 0.0f;
    float presenceDb = 0.0f;
    float airDb = 0.0f;
    std::vector<float> resonancesHz;
    float sibilanceHz = 6500.0f;
    float loudPeakDb = -90.0f;
    bool overdriven = false;
    bool clipped = false;
    float snrDb = 0.0f;
    float inputGainDb = 0.0f;
    bool valid = false;
    float bandwidthHz = 20000.0f;
    bool bandLimited = false;
    bool clicksDetected = false;
    std::string micCharacter;
    std::vector<float> bandFreqsHz;
    std::vector<float> voiceCurveBefore;
    std::vector<float> targetCurve;
    std::vector<float> voiceCurveAfter;
    float deviationBeforeDb = 0.0f;
    float deviationAfterDb = 0.0f;
    float voiceToNoiseAfterDb = 0.0f;
    float pauseNoiseBeforeDb = -120.0f;
    float pauseNoiseAfterDb = -120.0f;
    float variationBeforeDb = 0.0f;
    float variationAfterDb = 0.0f;
    std::vector<std::string> messages;
    ChainParams params;
    std::vector<float> noiseProfile;
};

}  // namespace vrn
