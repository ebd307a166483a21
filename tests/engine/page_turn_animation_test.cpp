// The page-turn detector against the virtual camera's book: the animation turns pages
// at preview size with sensor noise, and the detector is fed the way the page-turn
// panel feeds it.

#include <gtest/gtest.h>

#include <vector>

#include "imaging/engine/page_turn.h"
#include "imaging/scene/book_animation.h"
#include "imaging/scene/gui_support.h"

using qm::engine::PageTurnDetector;
using namespace qm::scene;

namespace {

// The panel's timing: its thread waits 100 ms for each snapshot; after a capture it
// counts down for 3 x 666 ms, takes the still, and rests 4000 ms before it asks for
// the next snapshot.
constexpr double kSnapshotSeconds = 0.1;
constexpr double kCountdownSeconds = 3 * 0.666;
constexpr double kRestAfterCaptureSeconds = 4.0;

const cv::Size kPreview(640, 360);

struct Capture {
    double stillSeconds = 0;   // when the still was taken
    AnimationPhase phase;      // what lay under the camera then
};

// Runs the panel's loop over the animation from 0 to `endSeconds`.
std::vector<Capture> RunPanel(BookAnimation& animation, double endSeconds) {
    PageTurnDetector detector;
    std::vector<Capture> captures;
    for (double t = 0; t < endSeconds;) {
        const cv::Mat snapshot = animation.frameAt(t, kPreview);
        if (snapshot.empty()) {
            ADD_FAILURE() << "no frame at " << t;
            break;
        }
        if (detector.Feed(snapshot).capture) {
            const double still = t + kCountdownSeconds;
            captures.push_back({still, animation.phaseAt(still)});
            t = still + kRestAfterCaptureSeconds;
        } else {
            t += kSnapshotSeconds;
        }
    }
    return captures;
}

AnimationParams Book(std::uint64_t seed, double restSeconds, bool hands) {
    AnimationParams p;
    p.seed = seed;
    p.restSeconds = restSeconds;
    p.turnSeconds = 1.2;
    p.hands = hands;
    p.frameNoise = 2.0;
    p.scene.noise = 2.0;
    p.scene.leftKind = PageKind::LatinText;
    p.scene.rightKind = seed % 2 ? PageKind::ChineseText : PageKind::LatinText;
    return p;
}

}  // namespace

// N turns give N captures, each of the new spread lying still. With a rest of 5 s the
// operator turns while the panel still rests after the previous capture: the detector
// must take that turn when the panel looks again.
TEST(PageTurnOnVirtualCamera, NTurnsGiveNCapturesOfTheNewSpreads) {
    ASSERT_TRUE(ensureGuiApplication());
    struct Case {
        int turns;
        double restSeconds;
        bool hands;
    };
    for (const Case c : {Case{1, 8.0, false}, Case{3, 7.0, true}, Case{4, 5.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.turns << " turns, rest " << c.restSeconds << " s, hands " << c.hands);
        BookAnimation animation(Book(40 + static_cast<std::uint64_t>(c.turns), c.restSeconds, c.hands));
        // Stop shortly before turn N + 1 starts.
        const double cycle = c.restSeconds + animation.params().turnSeconds;
        const double end = c.turns * cycle + c.restSeconds - 0.5;
        ASSERT_EQ(animation.turnsStartedBy(end), c.turns);
        const std::vector<Capture> captures = RunPanel(animation, end);
        ASSERT_EQ(static_cast<int>(captures.size()), c.turns);
        for (int i = 0; i < c.turns; ++i) {
            const Capture& capture = captures[static_cast<std::size_t>(i)];
            EXPECT_EQ(capture.phase.spread, i + 1) << "capture " << i;
            EXPECT_FALSE(capture.phase.turning) << "capture " << i;
        }
    }
}

// The book lying open for a long while, with sensor noise and the operator's hands on
// the pages, is never taken.
TEST(PageTurnOnVirtualCamera, LongRestGivesNoCapture) {
    ASSERT_TRUE(ensureGuiApplication());
    for (const bool hands : {false, true}) {
        BookAnimation animation(Book(77, 120.0, hands));
        EXPECT_TRUE(RunPanel(animation, 60.0).empty()) << "hands " << hands;
    }
}
