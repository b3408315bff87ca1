#pragma once

#include "dsp/ChainParams.h"

namespace vrn::test
{

// Every stage switched off: the chain is input gain, output gain and nothing else.
inline ChainParams allStagesOff()
{
    ChainParams p = standardParams();
    p.highPass.enabled = false;
    p.hum.enabled = false;
    p.noise.level = 0;
    p.gate.enabled = false;
    p.leveler.enabled = false;
    p.eq.enabled = false;
    p.deEsser.enabled = false;
    p.comp.enabled = false;
    p.enhancer.enabled = false;
    p.limiter.enabled = false;
    return p;
}

// Every stage switched on with settings that make each one do real work.
inline ChainParams everyStageOn()
{
    ChainParams p = standardParams();
    p.hum.enabled = true;
    p.hum.harmonics = 6;
    p.noise.level = 3;
    p.leveler.enabled = true;
    p.eq.band[2].gainDb = 4.0f;
    p.eq.band[6].gainDb = -3.0f;
    p.eq.band[9].gainDb = 2.0f;
    p.enhancer.exciter = 0.4f;
    p.enhancer.saturation = 0.3f;
    p.comp.autoMakeup = true;
    return p;
}

}  // namespace vrn::test
