#include "dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vrn
{

BiquadCoefficients designBiquad(int type, double sampleRate, double freq, double q, double gainDb)
{
    if (type < 0 || type > 6 || !(sampleRate > 0.0))
        return {};

    const double fc = std::clamp(freq, 5.0, 0.49 * sampleRate);
    const double w0 = 2.0 * std::numbers::pi * fc / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * std::max(q, 0.05));
    const double A = std::pow(10.0, gainDb / 40.0);

    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (static_cast<EqFilterType>(type))
    {
        case EqFilterType::Bell:
            b0 = 1 + alpha * A;
            b1 = -2 * cosW;
            b2 = 1 - alpha * A;
            a0 = 1 + alpha / A;
            a1 = -2 * cosW;
            a2 = 1 - alpha / A;
            break;
        case EqFilterType::LowShelf:
        {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) - (A - 1) * cosW + s);
            b1 = 2 * A * ((A - 1) - (A + 1) * cosW);
            b2 = A * ((A + 1) - (A - 1) * cosW - s);
            a0 = (A + 1) + (A - 1) * cosW + s;
            a1 = -2 * ((A - 1) + (A + 1) * cosW);
            a2 = (A + 1) + (A - 1) * cosW - s;
            break;
        }
        case EqFilterType::HighShelf:
        {
            const double s = 2 * std::sqrt(A) * alpha;
            b0 = A * ((A + 1) + (A - 1) * cosW + s);
            b1 = -2 * A * ((A - 1) + (A + 1) * cosW);
            b2 = A * ((A + 1) + (A - 1) * cosW - s);
            a0 = (A + 1) - (A - 1) * cosW + s;
            a1 = 2 * ((A - 1) - (A + 1) * cosW);
            a2 = (A + 1) - (A - 1) * cosW - s;
            break;
        }
        case EqFilterType::HighPass:
        case EqFilterType::LowPass:
        case EqFilterType::BandPass:
        case EqFilterType::Notch:
            a0 = 1 + alpha;
            a1 = -2 * cosW;
            a2 = 1 - alpha;
            if (type == static_cast<int>(EqFilterType::HighPass))
            {
                b0 = b2 = (1 + cosW) / 2;
                b1 = -(1 + cosW);
            }
            else if (type == static_cast<int>(EqFilterType::LowPass))
            {
                b0 = b2 = (1 - cosW) / 2;
                b1 = 1 - cosW;
            }
            else if (type == static_cast<int>(EqFilterType::BandPass))
            {
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
            }
            else
            {
                b0 = b2 = 1;
                b1 = -2 * cosW;
            }
            break;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double responseDb(const BiquadCoefficients& c, double freq, double sampleRate)
{
    const double w = 2.0 * std::numbers::pi * freq / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const double num = std::abs(c.b0 + c.b1 * z1 + c.b2 * z2);
    const double den = std::abs(1.0 + c.a1 * z1 + c.a2 * z2);
    return 20.0 * std::log10(std::max(num / std::max(den, 1e-12), 1e-12));
}

double eqResponseDb(const EqParams& eq, double freq, double sampleRate)
{
    if (!eq.enabled)
        return 0.0;
    double sum = 0.0;
    for (const auto& band : eq.band)
        if (band.enabled)
            sum += responseDb(designBiquad(band.type, sampleRate, band.freq, band.q, band.gainDb), freq, sampleRate);
    return sum;
}

}  // namespace vrn
