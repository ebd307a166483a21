#pragma once

// The laser section of bench-flatten: thick and curved books photographed with the
// stand's laser line and without it, flattened from the outline alone and with the
// laser's measured profile.

namespace qm::bench {

// Prints the laser_* figures for `scenes` scenes (4608 x 3456 pictures).
void MeasureLaser(int scenes);

}  // namespace qm::bench
