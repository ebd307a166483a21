#pragma once

// The rotate panel's angle: "<" subtracts and ">" adds the step typed in the step field.

#include <QString>

namespace qm {

class RotateSteps {
public:
    // The step field's value as a step: a decimal number whose sign is ignored ("-5"
    // steps like "5"); 0 for text that is no number.
    static double ParseStep(const QString& text);

    // One press of "<" (forward false) or ">" (forward true) with the step field's text.
    // Returns the new cumulative angle. Kept in ten-thousandths of a degree, so steps
    // back and forth by the same amount return to exactly 0.
    double Step(const QString& stepText, bool forward);

    double Angle() const;
    void Reset() { m_units = 0; }

private:
    long long m_units = 0;  // 1/10000 degree
};

}  // namespace qm
