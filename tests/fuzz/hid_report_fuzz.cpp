// Fuzz target of the key box's report parser: any bytes must parse or be refused
// without reading outside the report, and a parsed report must map to an action.
#include "pipeline/capture/key_reports.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qm::capture;
    const auto report = ParseHidReport(std::span<const uint8_t>(data, size));
    if (report) {
        // Parsing accepted it: the markers must be the ones of the format.
        if (size < 7 || data[1] != 0x5A || data[2] != 0xA5 || data[5] != 0x0B || data[6] != 0xB0) std::abort();
        const KeyAction action = HidKeyAction(*report);
        const KeyGateState states[] = {{false, 1, false}, {true, 1, false}, {false, 3, true}, {false, 5, false}};
        for (const KeyGateState& s : states) {
            const KeyAction gated = GateKeyAction(action, KeySource::Hid, s);
            if (s.browseFlag && gated != KeyAction::None) std::abort();
        }
    }
    return 0;
}
