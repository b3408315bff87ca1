// gate_fixture: today's voice gate against the one keyed by the network's voice probability, on
// the gate's fixture set (single words in German and English after pauses, in pink and fan
// noise at 20 and 10 dB SNR, with keyboard and mouth clicks alone in pauses). For each case it
// prints the median loss of the words' first 10 ms, the words losing more than 3 dB, and the
// clicks that open the gate, for keying thresholds from 0.3 to 0.9.
//
//   build/release/bench/gate_fixture

#include "dsp/ChainParams.h"
#include "tests/support/GateFixture.h"

#include <cstdio>

int main()
{
    using vrn::test::FixtureNoise;
    std::printf("| noise | SNR | gate | median onset loss | words > 3 dB | click openings |\n|---|---|---|---|---|---|\n");
    for (const auto noise : {FixtureNoise::pink, FixtureNoise::fan})
        for (const double snr : {20.0, 10.0})
        {
            const auto fixture = vrn::test::makeGateFixture(noise, snr);
            if (fixture.audio.empty())
            {
                std::fprintf(stderr, "gate_fixture: espeak-ng is not installed (run scripts/setup)\n");
                return 1;
            }
            const char* noiseName = noise == FixtureNoise::pink ? "pink" : "fan";
            auto params = vrn::standardParams();  // AI noise suppression, voice activation at -45 dB
            params.gate.voiceKey = false;
            const auto today = vrn::test::measureGate(fixture, params);
            std::printf("| %s | %2.0f dB | today | %+5.1f dB | %d of %zu | %d of %zu |\n", noiseName, snr, today.medianOnsetLossDb,
                        today.wordsLosingMoreThan3Db, fixture.wordOnsets.size(), today.clickOpenings, fixture.clickStarts.size());
            params.gate.voiceKey = true;
            for (const float p : {0.5f, 0.7f, 0.8f, 0.9f, 0.95f})
            {
                vrn::test::GateMeasurement keyed = vrn::test::measureGateKeyedAt(fixture, params, p);
                std::printf("| %s | %2.0f dB | keyed p %.2f | %+5.1f dB | %d of %zu | %d of %zu |\n", noiseName, snr, p,
                            keyed.medianOnsetLossDb, keyed.wordsLosingMoreThan3Db, fixture.wordOnsets.size(), keyed.clickOpenings,
                            fixture.clickStarts.size());
            }
        }
    return 0;
}
