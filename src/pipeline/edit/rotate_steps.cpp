#include "pipeline/edit/rotate_steps.h"

#include <cmath>

namespace qm {
namespace {
constexpr double kUnitsPerDegree = 10000.0;
}

double RotateSteps::ParseStep(const QString& text) {
    bool ok = false;
    // A decimal comma is taken like a point: "2,5" is typed where the desktop uses commas.
    QString number = text.trimmed();
    number.replace(u',', u'.');
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? std::abs(value) : 0.0;
}

double RotateSteps::Step(const QString& stepText, bool forward) {
    const long long step = std::llround(ParseStep(stepText) * kUnitsPerDegree);
    m_units += forward ? step : -step;
    return Angle();
}

double RotateSteps::Angle() const { return m_units == 0 ? 0.0 : m_units / kUnitsPerDegree; }

}  // namespace qm
