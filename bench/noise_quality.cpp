// Noise suppression on speech: German sentences from espeak-ng mixed with stationary noise at
// 0, 10 and 20 dB SNR, through each engine and level. For every case it prints how much the
// noise is lowered in the speech pauses and how much the speech level changes in the speech
// segments (output against the clean speech, the engine's delay taken out).
//
//   build/release/bench/noise_quality

#include "tests/support/NoiseQuality.h"

#include <cstdio>

int main()
{
    const auto rows = vrn::test::measureNoiseQuality();
    if (rows.empty())
    {
        std::fprintf(stderr, "noise_quality: espeak-ng is not installed (run scripts/setup)\n");
        return 1;
    }
    std::printf("| engine | level | SNR | noise in pauses | speech level |\n|---|---|---|---|---|\n");
    for (const auto& r : rows)
        std::printf("| %s | %d | %2.0f dB | %+6.1f dB | %+5.1f dB |\n", r.engine == 1 ? "AI" : "classic", r.level, r.snrDb,
                    r.pauseNoiseDb, r.speechChangeDb);
    return 0;
}
