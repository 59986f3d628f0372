/*
 * Drives forms through the runtime's testing layer and checks what they raise and report. The
 * areas covered are position and size kept in twips across showing and hiding, the frame taken off
 * the outer size, Resize re-entry, QueryUnload and Unload on closes from the user and from code,
 * modal shows, and errors that end the program. RecordingForm counts each event it overrides and
 * lets a test hook QueryUnload and Resize. FormTest resets the testing layer before each test, and
 * settle delivers the window system's queued reports, so geometry read after a Show is final only
 * once settle has run.
 */
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/ErrorBoundary.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormPrivate.h"
#include "platform/forms/FormsError.h"
#include "platform/forms/Testing.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestPlatform.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace forms;
namespace ft = forms::testing;

namespace {

// A form that records what the runtime raises.
class RecordingForm : public Form {
public:
    // The border is sizable, so the widget takes the resizes the tests make;
    // ClientSizeIsKeptAsTheInnerSize switches to a fixed one before showing.
    RecordingForm() { setBorderStyle(BorderStyle::SizableToolWindow); }

    int loads = 0, resizes = 0, queryUnloads = 0, unloads = 0, clicks = 0;
    // depth counts the Resize handlers now on the stack and maxDepth the deepest nesting seen,
    // which is how a test proves that a handler setting a size re-enters once.
    int depth = 0, maxDepth = 0;
    std::vector<int16_t> unloadModes;
    // When set, every QueryUnload cancels, so a close from the user is refused.
    bool cancelQueryUnload = false;
    std::function<void()> onQueryUnload, onResize;
    std::vector<std::string> log;
    // A text box on the form, used by ChangeHandlerUnloadingItsOwnForm.
    TextBox txtBody{*this, true};

protected:
    void Form_Load() override
    {
        ++loads;
        log.push_back("Load");
    }
    void Form_Resize() override
    {
        ++resizes;
        log.push_back("Resize");
        // depth is raised before the hook and lowered after it, so a Resize raised from inside
        // onResize sees depth 2.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onResize)
            onResize();
        --depth;
    }
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override
    {
        ++queryUnloads;
        unloadModes.push_back(UnloadMode);
        if (onQueryUnload)
            onQueryUnload();
        if (cancelQueryUnload)
            Cancel = 1;
    }
    void Form_Unload(int16_t&) override { ++unloads; }
    void Form_Click() override { ++clicks; }
};

// The minimum size a note window keeps: more than 1860 twips wide, more than 1000 high.
class MinimumSizeForm : public RecordingForm {
public:
    MinimumSizeForm()
    {
        onResize = [this] {
            // The checks are not-greater, so a width of exactly 1860 is set once more; that set
            // changes nothing and raises no Resize, which ends the nesting after one level.
            if (!(Width() > 1860))
                setWidth(1860);
            if (!(Height() > 1000))
                setHeight(1000);
        };
    }
};

class FormTest : public ::testing::Test {
protected:
    // Each test starts with the testing layer holding no loaded forms and the screen at its real
    // size.
    void SetUp() override { ft::reset(); }
    // Delivers whatever the window system has reported about the windows so far.
    static void settle() { testsupport::deliverQueued(); }
};

struct Geometry {
    float top, left, width, height;
};

// Lets gtest print a parameter as top,left,width,height in failure messages.
void PrintTo(const Geometry& g, std::ostream* os)
{
    *os << g.top << "," << g.left << "," << g.width << "," << g.height;
}

class GeometryRoundTrip : public FormTest, public ::testing::WithParamInterface<Geometry> { };

// Fractional values and values that are not multiples of 15 twips check that no rounding to whole
// pixels leaks into the stored twips at any stage.
TEST_P(GeometryRoundTrip, ReadsBackExactlyWhatWasSetBeforeDuringAndAfterShowing)
{
    const Geometry g = GetParam();
    auto form = std::make_shared<RecordingForm>();
    form->setTop(g.top);
    form->setLeft(g.left);
    form->setHeight(g.height);
    form->setWidth(g.width);
    auto expectExact = [&] {
        EXPECT_EQ(form->Top(), g.top);
        EXPECT_EQ(form->Left(), g.left);
        EXPECT_EQ(form->Width(), g.width);
        EXPECT_EQ(form->Height(), g.height);
    };
    expectExact();
    form->Show();
    settle();
    expectExact();
    form->Hide();
    settle();
    expectExact();
    form->Show();
    settle();
    form->Unload();
    expectExact();
    // setHeight and setWidth each raise Resize once and the first Show once more; setTop, setLeft,
    // Hide, the second Show and Unload raise none.
    EXPECT_EQ(form->resizes, 3) << "two sizes set, and the first showing";
}

INSTANTIATE_TEST_SUITE_P(Values, GeometryRoundTrip,
                         ::testing::Values(Geometry{1000, 2000, 4260, 5680},
                                           Geometry{1999.5f, 1999.5f, 1999.5f, 1999.5f},
                                           Geometry{7.f, 13.f, 2222.2f, 1111.1f}, Geometry{0, 0, 1875, 1005},
                                           Geometry{9000, 14000, 3000, 2000}));

TEST_F(FormTest, InnerSizeIsOuterSizeLessTheFrame)
{
    auto form = std::make_shared<RecordingForm>();
    form->setWidth(3000);
    form->setHeight(2000);
    form->Show();
    settle();
    const QMargins frame = form->widget()->windowHandle()->frameMargins();
    const float tpp = Screen::TwipsPerPixelX();
    // ScaleWidth is the outer width less the frame in twips: with a frame of 1 pixel on each side
    // it would be 3000 - 2 * 15 = 2970.
    EXPECT_EQ(form->ScaleWidth(), 3000 - (frame.left() + frame.right()) * tpp);
    EXPECT_EQ(form->ScaleHeight(), 2000 - (frame.top() + frame.bottom()) * tpp);
    // The outer 3000 twips are 3000 / 15 = 200 pixels, and the widget is the client part of them,
    // without the frame.
    EXPECT_EQ(form->widget()->width(), qRound(3000 / tpp) - frame.left() - frame.right());
    form->Unload();
}

TEST_F(FormTest, ClientSizeIsKeptAsTheInnerSize)
{
    auto form = std::make_shared<RecordingForm>();
    form->setBorderStyle(BorderStyle::FixedToolWindow);
    // 6000 by 3225 twips at 15 twips a pixel is exactly 400 by 215 pixels, the size the client
    // widget gets whatever the frame is.
    form->setClientSize(6000, 3225);
    form->Show();
    settle();
    EXPECT_EQ(form->ScaleWidth(), 6000);
    EXPECT_EQ(form->ScaleHeight(), 3225);
    EXPECT_EQ(form->widget()->size(), QSize(400, 215));
    // A fixed border pins the widget: its minimum and maximum sizes are the same.
    EXPECT_EQ(form->widget()->minimumSize(), form->widget()->maximumSize()) << "a fixed border";
    form->Unload();
}

TEST_F(FormTest, OuterSizeSetToTheValueItHasIsKeptOnceTheFrameIsKnown)
{
    auto form = std::make_shared<RecordingForm>();
    form->setClientSize(2000, 2000); // outer 2000 too, until the frame is known
    // Setting the outer size to the 2000 it already reports must still be recorded, or the frame
    // learnt at the show would make the outer size 2000 plus the frame.
    form->setWidth(2000);
    form->setHeight(2000);
    form->Show();
    settle();
    EXPECT_EQ(form->Width(), 2000);
    EXPECT_EQ(form->Height(), 2000);
    form->Unload();
}

TEST_F(FormTest, TwipsFollowTheScreen)
{
    EXPECT_EQ(Screen::TwipsPerPixelX(), 15.0f) << "96 DPI offscreen";
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(Screen::Width(), screen.width() * 15.0f);
    EXPECT_EQ(Screen::Height(), screen.height() * 15.0f);
    // ft::setScreenSize overrides the screen size in twips until ft::reset restores the real one.
    ft::setScreenSize(19200, 10800);
    EXPECT_EQ(Screen::Width(), 19200);
    EXPECT_EQ(Screen::Height(), 10800);
    ft::reset();
    EXPECT_EQ(Screen::Width(), screen.width() * 15.0f);
}

TEST_F(FormTest, ResetLetsGoOfLoadedFormsWithoutTheirEvents)
{
    std::weak_ptr<RecordingForm> watch;
    {
        auto form = std::make_shared<RecordingForm>();
        form->onQueryUnload = [] { ADD_FAILURE() << "no event at reset"; };
        form->Show();
        watch = form;
    }
    ASSERT_FALSE(watch.expired()) << "a loaded form keeps itself";
    // ft::reset drops the form's reference to itself without raising QueryUnload or Unload, so the
    // form is destroyed.
    ft::reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(FormTest, ResizeHandlerThatKeepsAMinimumReEntersOncePerRealChange)
{
    auto form = std::make_shared<MinimumSizeForm>();
    // 2000 is above the minimum height, so only the width set below corrects anything; resizes is
    // cleared before it.
    form->setHeight(2000);
    form->resizes = 0;
    form->setWidth(1000); // too narrow: the handler sets 1860, which raises once more inside
    EXPECT_EQ(form->Width(), 1860);
    // Trace: setWidth(1000) raises Resize at depth 1, and the handler sets 1860, which raises
    // Resize at depth 2. There the width is 1860, not above 1860, so 1860 is set once more, which
    // changes nothing and raises nothing.
    EXPECT_EQ(form->resizes, 2);
    EXPECT_EQ(form->maxDepth, 2);

    form->resizes = 0;
    form->setWidth(1860); // the value it has
    // Setting Top to the value it has moves nothing and raises no Resize either.
    form->setTop(form->Top());
    EXPECT_EQ(form->resizes, 0);

    form->Show();
    settle();
    form->resizes = form->maxDepth = 0;
    form->setHeight(500); // shown: the same, and the window system's late reports raise nothing
    settle();
    // Trace: 500 raises Resize, and the handler sets 1000, raising it once more at depth 2, where
    // 1000 is set again to no effect.
    EXPECT_EQ(form->Height(), 1000);
    EXPECT_EQ(form->resizes, 2);
    EXPECT_EQ(form->maxDepth, 2);
    form->Unload();
}

TEST_F(FormTest, UserResizeRaisesResizeWithTheNewSize)
{
    auto form = std::make_shared<MinimumSizeForm>();
    form->setWidth(3000);
    form->setHeight(3000);
    form->Show();
    settle();
    const QMargins frame = form->widget()->windowHandle()->frameMargins();
    form->resizes = 0;
    float widthSeen = 0;
    // Replaces the minimum-size hook, so the user's size is not corrected here.
    form->onResize = [&] { widthSeen = form->ScaleWidth(); };
    // Resizing the widget stands for the user dragging the frame; 300 client pixels are 300 * 15 =
    // 4500 twips, the ScaleWidth that Resize sees.
    form->widget()->resize(300, 150);
    settle();
    EXPECT_EQ(form->resizes, 1);
    EXPECT_EQ(widthSeen, 4500);
    // The outer size is the new client size plus the frame, in twips.
    EXPECT_EQ(form->Width(), (300 + frame.left() + frame.right()) * 15.0f);
    EXPECT_EQ(form->Height(), (150 + frame.top() + frame.bottom()) * 15.0f);

    form->widget()->move(40, 60); // a move is no resize, but it is the new place
    settle();
    EXPECT_EQ(form->resizes, 1);
    // The move to 40,60 pixels reads back as 40 * 15 = 600 twips left and 60 * 15 = 900 twips top.
    EXPECT_EQ(form->Left(), 600);
    EXPECT_EQ(form->Top(), 900);
    form->Unload();
}

// A window manager that keeps a size of its own (a tiling one) changes the window before it
// settles: the controls fill the window it shows, the stored size stays, and the next show
// starts from the stored size.
TEST_F(FormTest, ASizeTheWindowManagerKeepsLaysOutTheControlsAndIsNeverStored)
{
    auto form = std::make_shared<RecordingForm>();
    form->setWidth(3000);
    form->setHeight(3000);
    float widthSeen = 0, heightSeen = 0;
    form->onResize = [&] {
        widthSeen = form->ScaleWidth();
        heightSeen = form->ScaleHeight();
    };
    form->Show(); // once before, so that the frame is known: a new frame sets the window's size again
    settle();
    form->Hide();
    form->Show();
    // The resize comes between Show and settle, so the window manager's size arrives with the
    // show, before the form's own size is settled.
    form->widget()->resize(400, 250);
    settle();
    // Resize saw the imposed 400 by 250 client pixels as 6000 by 3750 twips, yet the stored outer
    // size stays at 3000 by 3000.
    EXPECT_EQ(widthSeen, 400 * 15.0f);
    EXPECT_EQ(heightSeen, 250 * 15.0f);
    EXPECT_EQ(form->Width(), 3000);
    EXPECT_EQ(form->Height(), 3000);

    form->Hide();
    // The next show goes back to the stored 3000 twips, 200 pixels outside, so the client is 200
    // pixels less the frame each way.
    form->Show();
    settle();
    const QMargins frame = form->widget()->windowHandle()->frameMargins();
    EXPECT_EQ(widthSeen, 3000 - (frame.left() + frame.right()) * 15.0f);
    EXPECT_EQ(heightSeen, 3000 - (frame.top() + frame.bottom()) * 15.0f);
    EXPECT_EQ(form->widget()->size(),
              QSize(200, 200) - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    form->Unload();
}

TEST_F(FormTest, UserResizeOfOneMeasureKeepsTheOtherExactly)
{
    auto form = std::make_shared<RecordingForm>();
    // These are fractional twips that no whole pixel count gives, so a value recomputed from
    // pixels would differ from them.
    form->setLeft(1999.5f);
    form->setTop(2222.2f);
    form->setWidth(3333.3f);
    form->setHeight(2999.5f);
    form->Show();
    settle();
    // Only the height and the top change, by 10 pixels each.
    form->widget()->resize(form->widget()->width(), form->widget()->height() + 10);
    form->widget()->move(form->widget()->x(), form->widget()->y() + 10);
    settle();
    // The width and height sets and the first show raise three Resizes; the user's height change
    // raises the fourth, and the move raises none.
    EXPECT_EQ(form->resizes, 4);
    // The measures the user left alone keep their exact fractional values, while the changed ones
    // are read back from pixels.
    EXPECT_EQ(form->Width(), 3333.3f);
    EXPECT_EQ(form->Left(), 1999.5f);
    EXPECT_NE(form->Height(), 2999.5f);
    EXPECT_NE(form->Top(), 2222.2f);
    form->Unload();
}

TEST_F(FormTest, UserCloseAsksAndCancelKeepsTheWindow)
{
    auto form = std::make_shared<RecordingForm>();
    form->Show();
    form->cancelQueryUnload = true;
    // close returns false because QueryUnload cancelled: the form stays loaded and shown, and
    // Unload is not raised.
    EXPECT_FALSE(form->widget()->close());
    EXPECT_TRUE(form->IsLoaded());
    EXPECT_TRUE(form->widget()->isVisible());
    EXPECT_EQ(form->unloads, 0);

    form->cancelQueryUnload = false;
    EXPECT_TRUE(form->widget()->close());
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_FALSE(form->widget()->isVisible());
    EXPECT_EQ(form->unloads, 1);
    // Both closes came through the window's own close, reported as vbFormControlMenu.
    EXPECT_EQ(form->unloadModes, (std::vector<int16_t>{vbFormControlMenu, vbFormControlMenu}));

    form->Unload(); // unloading an unloaded form does nothing
    EXPECT_EQ(form->queryUnloads, 2);
}

TEST_F(FormTest, UnloadFromCodeRaisesQueryUnloadAndUnload)
{
    auto form = std::make_shared<RecordingForm>();
    form->Show();
    form->Unload();
    EXPECT_EQ(form->unloadModes, std::vector<int16_t>{vbFormCode});
    EXPECT_EQ(form->unloads, 1);
    // An unloaded form is not loaded anew by Show: Show throws FormsError.
    EXPECT_THROW(form->Show(), FormsError);
}

TEST_F(FormTest, HandlerUnloadingItsOwnFormDuringTheUsersCloseUnloadsOnce)
{
    std::weak_ptr<RecordingForm> watch;
    {
        auto form = std::make_shared<RecordingForm>();
        watch = form;
        form->Show();
    }
    auto form = watch.lock();
    bool aliveAfterNestedLoop = false;
    // Only the first QueryUnload, the user's, runs the body; the Unload inside it raises a second
    // QueryUnload with vbFormCode, which returns at once.
    form->onQueryUnload = [&] {
        if (form->queryUnloads != 1)
            return;
        form->Unload(); // as a deletion from inside the close does
        form.reset(); // nobody but the runtime refers to it now
        testsupport::deliverQueued(); // a message box's loop, with the form's handler still on the stack
        // Records whether the form survived the nested loop while only the runtime held it.
        aliveAfterNestedLoop = !watch.expired();
    };
    // The outer close raises QueryUnload once, and Unload happens only through the handler's
    // nested call, so it is counted once.
    watch.lock()->widget()->close();
    auto after = watch.lock();
    ASSERT_TRUE(after);
    EXPECT_TRUE(aliveAfterNestedLoop);
    EXPECT_FALSE(after->IsLoaded());
    EXPECT_EQ(after->queryUnloads, 2);
    EXPECT_EQ(after->unloads, 1);
    EXPECT_EQ(after->unloadModes, (std::vector<int16_t>{vbFormControlMenu, vbFormCode}));
    after.reset();
    // With the test's last pointer gone, the next pass over queued events releases the unloaded
    // form.
    testsupport::deliverQueued();
    EXPECT_TRUE(watch.expired()) << "released from the event loop once unloaded";
}

TEST_F(FormTest, ChangeHandlerUnloadingItsOwnForm)
{
    auto form = std::make_shared<RecordingForm>();
    form->txtBody.Change = [&] {
        if (form->txtBody.Text().isEmpty())
            form->Unload();
    };
    form->txtBody.setText(QStringLiteral("body"));
    form->Show();
    form->txtBody.widget()->setFocus();
    // Select-all then Delete empties the text; the Change handler sees it empty and unloads the
    // form while the key event is still being handled.
    QTest::keyClick(form->txtBody.widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->txtBody.widget(), Qt::Key_Delete);
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_EQ(form->unloads, 1);
}

TEST_F(FormTest, LoadRunsAtFirstUseOnly)
{
    auto form = std::make_shared<RecordingForm>();
    // Each of these settings can be made before Load, and none of them raises Load or loads the
    // form.
    form->setIcon(QIcon());
    form->setClientSize(100, 100);
    form->setBackColor(0x80FFFF);
    form->setCaption(QStringLiteral("Add jotlet")); // a design-time setting as well
    EXPECT_EQ(form->loads, 0) << "design-time settings do not load";
    EXPECT_FALSE(form->IsLoaded());
    // Load raises Form_Load without showing the form.
    form->Load();
    EXPECT_EQ(form->loads, 1);
    EXPECT_FALSE(form->Visible());
    // After Load, a setting and a Show reuse the loaded form, so loads stays at one.
    form->setTag(QStringLiteral("12"));
    EXPECT_EQ(form->loads, 1);
    EXPECT_EQ(form->Tag(), "12");
    form->Show();
    EXPECT_EQ(form->loads, 1);
    // Load came before any Resize that the Show raised.
    EXPECT_EQ(form->log.front(), "Load");
    form->Unload();
}

TEST_F(FormTest, FormMinimisedAtStartThatHidesItselfIsNeverMapped)
{
    class TrayOwner : public RecordingForm {
    public:
        // Starts minimised, so the first Resize, raised by Show, sees vbMinimized.
        TrayOwner() { setStartWindowState(vbMinimized); }
        WindowState stateSeen = vbNormal;

    protected:
        // Overrides RecordingForm's Resize, so its counters stay at zero here; it hides when
        // minimised and shows otherwise.
        void Form_Resize() override
        {
            stateSeen = windowState();
            if (windowState() == vbMinimized)
                Hide();
            else
                Show();
        }
    };
    auto form = std::make_shared<TrayOwner>();
    int shows = 0;
    struct ShowCounter : QObject {
        int& shows;
        explicit ShowCounter(int& s)
            : shows(s)
        {
        }
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts the Show events that reach the widget and lets every event through.
            shows += e->type() == QEvent::Show;
            return false;
        }
    } counter(shows);
    form->widget()->installEventFilter(&counter);
    // Show raises Resize in the minimised state and the handler hides the form, so the widget
    // never receives a Show event.
    form->Show();
    testsupport::deliverQueued();
    EXPECT_EQ(form->stateSeen, vbMinimized);
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->widget()->testAttribute(Qt::WA_WState_Created)) << "no native window";
    form->Unload();
}

TEST_F(FormTest, ModalShowEndsWhenTheFormIsHidden)
{
    auto form = std::make_shared<RecordingForm>();
    bool wasModal = false;
    // ft::onNextModal queues a handler for the next modal Show. This one checks that the form is
    // visible and modal, then hides it, which ends the modal Show.
    ft::onNextModal([&](Form& f) {
        wasModal = f.Visible() && f.widget()->isModal();
        f.Hide();
    });
    // Returns once the handler has hidden the form; the form stays loaded.
    form->Show(vbModal);
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(form->IsLoaded());
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(ft::modalsLeftOpen(), 0);
    form->Unload();
}

TEST_F(FormTest, ModalShowEndsWhenTheFormIsUnloaded)
{
    auto form = std::make_shared<RecordingForm>();
    // Unloading instead of hiding also ends the modal Show, and nothing is counted as left open.
    ft::onNextModal([](Form& f) { f.Unload(); });
    form->Show(vbModal);
    EXPECT_FALSE(form->IsLoaded());
    EXPECT_EQ(ft::modalsLeftOpen(), 0);
}

TEST_F(FormTest, ModalShowLeftOpenByTheTestIsHiddenAndCounted)
{
    auto form = std::make_shared<RecordingForm>();
    // With no handler queued, the testing layer hides the form itself so that Show returns, and
    // counts it in modalsLeftOpen.
    form->Show(vbModal); // no handler queued
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(ft::modalsLeftOpen(), 1);
    form->Unload();
}

TEST_F(FormTest, ErrorInAHandlerReachedFromQtIsReportedAndEndsTheProgram)
{
    auto form = std::make_shared<RecordingForm>();
    // The exception leaves the handler through Qt's close, where the runtime's guard catches it.
    form->onQueryUnload = [] { throw std::runtime_error("Record is deleted."); };
    form->Show();
    form->widget()->close();
    // The guard's message is recorded in guardedErrors, and the program end it asks for is counted
    // instead of leaving the process.
    EXPECT_EQ(ft::guardedErrors(), std::vector<QString>{QStringLiteral("Record is deleted.")});
    EXPECT_EQ(ft::programEnds(), 1);
    EXPECT_TRUE(form->IsLoaded()) << "the failed close went no further";
    // Cleared so that the final Unload's QueryUnload does not throw again.
    form->onQueryUnload = nullptr;
    form->Unload();
}

TEST_F(FormTest, AnErrorThatEndsTheProgramRunsTheLastHandlerOnceAfterItsBox)
{
    std::vector<QString> seen;
    // onEndOnError sets a handler for when an error ends the program; this one records how many
    // boxes had been shown by then, then fails itself.
    onEndOnError([&] {
        seen.push_back("handler after " + QString::number(ft::guardedErrors().size()) + " box");
        throw std::runtime_error("failing inside the handler");
    });
    guard([] { throw std::runtime_error("first"); });
    // The first guard shows its box and runs the handler, which throws; this second guard ends the
    // program again without running the handler a second time.
    guard([] { throw std::runtime_error("second"); });
    EXPECT_EQ(seen, std::vector<QString>{"handler after 1 box"}) << "an error in it does not run it again";
    EXPECT_EQ(ft::programEnds(), 2);
}

// A failure passed over, or one the program ends on, leaves a line in the log, with what was
// being done; a statement that works leaves none.
TEST_F(FormTest, EveryFailurePassedOverOrEndedOnIsLogged)
{
    // Captures the lines logged while it lives.
    testsupport::LogCapture log;
    // ResumeNext runs the statement, and if the statement throws it logs the failure with the
    // words saying what was being done, then goes on.
    ResumeNext("closing the database", [] {});
    EXPECT_TRUE(log.lines().isEmpty()) << "quiet when all is well";
    ResumeNext("closing the database", [] { throw std::runtime_error("disk I/O error"); });
    guard([] { throw std::runtime_error("Record is deleted."); });
    // The passed-over failure names its task, while the failure the guard ends on carries only its
    // message.
    EXPECT_EQ(log.lines(),
              QStringList({"vedivad.forms: Passed over a failure while closing the database: disk I/O error",
                           "vedivad.forms: Ending on a failure: Record is deleted."}));
}

TEST_F(FormTest, EndUnderTestingThrows)
{
    try {
        // Under testing, End throws ProgramEnded carrying the exit code instead of leaving the
        // process.
        End(3);
        FAIL() << "End returned";
    } catch (const ft::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 3);
    }
}

TEST_F(FormTest, ClickOnTheFormRaisesClick)
{
    auto form = std::make_shared<RecordingForm>();
    form->Show();
    // A left click two pixels inside the client area.
    QTest::mouseClick(form->widget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(form->clicks, 1);
    form->Unload();
}

TEST_F(FormTest, HandleFindsTheForm)
{
    auto form = std::make_shared<RecordingForm>();
    // windowFromHandle maps the handle back to the same form object, and handle 0 finds none.
    EXPECT_EQ(windowFromHandle(form->hWnd()), form);
    EXPECT_EQ(windowFromHandle(0), nullptr);
    form->Unload();
}

TEST_F(FormTest, AppKnowsItsVersionTitleAndDirectory)
{
    EXPECT_EQ(App::Major(), 2);
    EXPECT_EQ(App::Minor(), 2);
    EXPECT_EQ(App::Revision(), 12);
    EXPECT_EQ(App::Title(), "Vedivad");
    // The application folder is the folder of the file that /proc/self/exe links to, the running
    // executable.
    EXPECT_EQ(App::Path(), QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path());
    // ft::setAppPath overrides App::Path for the tests and is cleared again at the end.
    ft::setAppPath(QStringLiteral("/tmp/x"));
    EXPECT_EQ(App::Path(), "/tmp/x");
    ft::setAppPath(QString());
}

} // namespace
