// The geometry of a form on plain values: no window, no screen.
#include "platform/forms/FormGeometry.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

constexpr TwipsPerPixel k96Dpi{15.0f, 15.0f};
constexpr TwipsPerPixel k192Dpi{7.5f, 7.5f};

TEST(FormGeometry, OuterAndInnerSizesFollowFromTheFrame)
{
    FormGeometry geometry;
    geometry.width = 4800; // outer
    geometry.height = 2400; // inner
    geometry.heightIsInner = true;
    geometry.frame = QMargins(2, 20, 3, 5);
    EXPECT_FLOAT_EQ(geometry.outerWidth(k96Dpi), 4800);
    EXPECT_FLOAT_EQ(geometry.innerWidth(k96Dpi), 4800 - 5 * 15);
    EXPECT_FLOAT_EQ(geometry.innerHeight(k96Dpi), 2400);
    EXPECT_FLOAT_EQ(geometry.outerHeight(k96Dpi), 2400 + 25 * 15);
    EXPECT_EQ(geometry.targetSize(k96Dpi), QSize(320 - 5, 160));
    EXPECT_EQ(geometry.targetSize(k192Dpi), QSize(640 - 5, 320));
}

TEST(FormGeometry, TargetIsRoundedToPixelsAndNeverEmpty)
{
    FormGeometry geometry;
    geometry.left = 1007; // 67.13 pixels
    geometry.top = -8; // -0.53 pixels
    geometry.width = 10;
    geometry.height = 10;
    geometry.frame = QMargins(4, 30, 4, 4);
    EXPECT_EQ(geometry.targetPosition(k96Dpi), QPoint(67, -1));
    EXPECT_EQ(geometry.targetSize(k96Dpi), QSize(1, 1));
}

// A report changes only the measure that differs from the target: the other keeps its exact
// twips, which no pixel count would give back.
struct TakenReport {
    QSize size;
    QPoint corner;
    float width, height, left, top;
};

class TakenReports : public ::testing::TestWithParam<TakenReport> { };

TEST_P(TakenReports, ChangeOnlyTheMeasuresThatDiffer)
{
    FormGeometry geometry;
    geometry.left = 1001.5f;
    geometry.top = 2002.5f;
    geometry.width = 4807.5f; // outer: 320.5 pixels, 314 inside a frame of 3 + 3
    geometry.height = 3003.5f; // inner: 200.2 pixels
    geometry.heightIsInner = true;
    geometry.frame = QMargins(3, 20, 3, 3);
    ASSERT_EQ(geometry.targetSize(k96Dpi), QSize(315, 200));
    ASSERT_EQ(geometry.targetPosition(k96Dpi), QPoint(67, 134));
    geometry.takeSize(GetParam().size, k96Dpi);
    geometry.takePosition(GetParam().corner, k96Dpi);
    EXPECT_FLOAT_EQ(geometry.width, GetParam().width);
    EXPECT_FLOAT_EQ(geometry.height, GetParam().height);
    EXPECT_FLOAT_EQ(geometry.left, GetParam().left);
    EXPECT_FLOAT_EQ(geometry.top, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TakenReports,
    ::testing::Values(TakenReport{{315, 200}, {67, 134}, 4807.5f, 3003.5f, 1001.5f, 2002.5f}, // as stored
                      TakenReport{{400, 200}, {67, 134}, (400 + 6) * 15.0f, 3003.5f, 1001.5f, 2002.5f},
                      TakenReport{{315, 250}, {67, 134}, 4807.5f, 250 * 15.0f, 1001.5f, 2002.5f}, // inner stays inner
                      TakenReport{{315, 200}, {90, 134}, 4807.5f, 3003.5f, 90 * 15.0f, 2002.5f},
                      TakenReport{{315, 200}, {67, 10}, 4807.5f, 3003.5f, 1001.5f, 10 * 15.0f}));

TEST(PendingReports, AnAnswerDropsTheRequestsBeforeIt)
{
    PendingReports<QSize> pending;
    pending.add(QSize(100, 100), 0); // the size the window had
    pending.add(QSize(200, 200), 0); // the one asked for
    pending.add(QSize(300, 300), 0); // asked for next
    EXPECT_TRUE(pending.matches(QSize(200, 200), 10));
    EXPECT_FALSE(pending.matches(QSize(100, 100), 20)) << "an answer to an earlier request comes no more";
    EXPECT_TRUE(pending.matches(QSize(300, 300), 30));
    EXPECT_FALSE(pending.matches(QSize(250, 250), 40));
    EXPECT_FALSE(pending.empty(40)) << "a report that matches nothing drops nothing";
}

TEST(PendingReports, ExpireAfterTheirTime)
{
    PendingReports<QPoint> pending;
    pending.add(QPoint(1, 2), 1000);
    EXPECT_FALSE(pending.empty(1000 + kPendingMs));
    EXPECT_TRUE(pending.empty(1000 + kPendingMs + 1));
    pending.add(QPoint(1, 2), 5000);
    EXPECT_FALSE(pending.matches(QPoint(1, 2), 5000 + kPendingMs + 1)) << "a report after its time is no answer";
}

struct Judged {
    const char* what;
    QSize reported;
    bool placing;
    bool honoured; // the window was shown as stored since its show
    Report report;
    bool pendingLeft; // whether the request asked for is still owed afterwards
};

void PrintTo(const Judged& judged, std::ostream* os)
{
    *os << judged.what;
}

class JudgedReports : public ::testing::TestWithParam<Judged> { };

TEST_P(JudgedReports, TellTheWindowManagersAndStaleOnesFromTheUsers)
{
    const QSize target(300, 200);
    PendingReports<QSize> pending;
    pending.add(QSize(100, 100), 0);
    pending.add(target, 0);
    EXPECT_EQ(judge(GetParam().reported, target, GetParam().placing, GetParam().honoured, pending, 10),
              GetParam().report);
    EXPECT_EQ(pending.matches(target, 20), GetParam().pendingLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, JudgedReports,
    ::testing::Values(
        Judged{"as stored", {300, 200}, false, true, Report::AsStored, true},
        Judged{"as stored while placing", {300, 200}, true, false, Report::AsStored, true},
        Judged{"the window manager's placement", {310, 180}, true, false, Report::Placement, true},
        Judged{"the size before the request", {100, 100}, false, true, Report::Stale, true},
        Judged{"the size before the request, never honoured", {100, 100}, false, false, Report::Stale, true},
        Judged{"the user's", {310, 180}, false, true, Report::User, false},
        // A window manager that tiles, centres or frames windows its own way: after its
        // placement the window was never where the program put it.
        Judged{"the window manager's own, never as stored", {310, 180}, false, false, Report::WindowManagers, true}));

// Two monitors of 1280 by 1024 side by side, and the panels' bands on them.
struct FreePart {
    const char* what;
    std::vector<PanelBand> bands;
    QRect left, right;
};

void PrintTo(const FreePart& part, std::ostream* os)
{
    *os << part.what;
}

class FreeParts : public ::testing::TestWithParam<FreePart> { };

TEST_P(FreeParts, AreWhatThePanelsOnEachMonitorLeave)
{
    EXPECT_EQ(freePart(QRect(0, 0, 1280, 1024), GetParam().bands), GetParam().left);
    EXPECT_EQ(freePart(QRect(1280, 0, 1280, 1024), GetParam().bands), GetParam().right);
}

INSTANTIATE_TEST_SUITE_P(
    TwoMonitors, FreeParts,
    ::testing::Values(FreePart{"no panel", {}, QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)},
                      FreePart{"a bottom panel on the left monitor",
                               {{PanelBand::Bottom, QRect(0, 1000, 1280, 24)}},
                               QRect(0, 0, 1280, 1000),
                               QRect(1280, 0, 1280, 1024)},
                      FreePart{"a top panel across both",
                               {{PanelBand::Top, QRect(0, 0, 2560, 30)}},
                               QRect(0, 30, 1280, 994),
                               QRect(1280, 30, 1280, 994)},
                      FreePart{
                          "a dock at each outer edge",
                          {{PanelBand::Left, QRect(0, 0, 48, 1024)}, {PanelBand::Right, QRect(2500, 100, 60, 800)}},
                          QRect(48, 0, 1232, 1024),
                          QRect(1280, 0, 1220, 1024)}));

TEST(ScreenPixels, KeepEachMonitorsCornerAndScaleFromThere)
{
    const QRect right(1280, 0, 640, 512); // the right monitor at a scale of 2, in the program's pixels
    EXPECT_EQ(toScreenPixels(QPoint(1240, 100), right, 2.0), QPoint(1200, 200)) << "left of its corner";
    EXPECT_EQ(toScreenPixels(QPoint(600, 100), QRect(0, 0, 640, 512), 2.0), QPoint(1200, 200)) << "the same place";
    EXPECT_EQ(fromScreenPixels(QRect(1280, 0, 1280, 1000), right, 2.0), QRect(1280, 0, 640, 500));
    EXPECT_EQ(toScreenPixels(QPoint(-7, 9), QRect(0, 0, 1280, 1024), 1.0), QPoint(-7, 9));
}

// What the window system reports after a show, and whether it is the window manager's placement
// (which the runtime answers with the program's place) or not (the user's, which it keeps).
struct PlacementReport {
    qint64 msAfterShow;
    bool exposed;
    bool byWindowManager;
};

void PrintTo(const PlacementReport& report, std::ostream* os)
{
    *os << report.msAfterShow << " ms" << (report.exposed ? " exposed" : "")
        << (report.byWindowManager ? " placing" : "");
}

class PlacementReports : public ::testing::TestWithParam<std::vector<PlacementReport>> { };

TEST_P(PlacementReports, AreTheWindowManagersUpToTheFirstExposureOnly)
{
    constexpr qint64 shownAt = 50000;
    Placement placement;
    placement.shown(shownAt);
    for (const PlacementReport& report : GetParam())
        EXPECT_EQ(placement.byWindowManager(shownAt + report.msAfterShow, report.exposed), report.byWindowManager)
            << report.msAfterShow << " ms after the show";
}

INSTANTIATE_TEST_SUITE_P(AfterAShow, PlacementReports,
                         ::testing::Values(
                             // Moved off a panel before the exposure, then the exposure: the user's move after it.
                             std::vector<PlacementReport>{
                                 {5, false, true}, {8, true, true}, {9, true, false}, {300, true, false}},
                             // Placed with the exposure; a resize at once after it is the user's.
                             std::vector<PlacementReport>{{3, true, true}, {150, true, false}},
                             // Never exposed: placed for a second at most.
                             std::vector<PlacementReport>{{999, false, true}, {1000, false, false}}));

TEST(Placement, StartsAgainAtEachShow)
{
    Placement placement;
    EXPECT_FALSE(placement.byWindowManager(100, true)) << "never shown";
    placement.shown(200);
    EXPECT_TRUE(placement.byWindowManager(210, true));
    EXPECT_FALSE(placement.byWindowManager(220, true));
    placement.shown(5000);
    EXPECT_TRUE(placement.byWindowManager(5010, true));
}

} // namespace
