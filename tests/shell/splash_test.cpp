// The splash: its counter, the credit line's colours and the single hand-over to the login.
#include "shell/Screens.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntLogin.h"
#include "storage/DeskHome.h"
#include "support/gui/ScreenFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <stdexcept>

using namespace caldrin;
using namespace caldrin::test;
using shell::TFrmInicial;

namespace {

// Moves the splash's counter forward and watches the label colour, the splash's visibility and the
// number of login windows. One test calls TempoTimer() directly to reach exact values without
// waiting, another lets the real timer run to the end. The fake platform records the videos and
// sounds asked for, and can be told that a video is missing.
class SplashTest : public ScreenTest
{
protected:
    static int loginWindows()
    {
        // Counts visible logins instead of stopping at the first, so a repeated hand-over would
        // show as 2.
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<shell::TFrmLogin *>(w) && w->isVisible())
                ++n;
        return n;
    }
    static QColor colour(TFrmInicial *s)
    {
        return get<QLabel>(s, "Label1")->palette().color(QPalette::WindowText);
    }
};

} // namespace

TEST_F(SplashTest, ShowPlaysTheVideoAndTheIntroSound)
{
    auto *s = new TFrmInicial;
    EXPECT_EQ(fake.videosOpened,
              QStringList{QString::fromStdString(caldrin::homeFile("Medias/CALDRIN.wmv"))});
    EXPECT_EQ(s->windowTitle(), ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(get<QTimer>(s, "Tempo")->interval(), 45);
    EXPECT_TRUE(get<QTimer>(s, "Tempo")->isActive());
    EXPECT_FALSE(get<QProgressBar>(s, "Flash")->isVisible());
    s->show();
    EXPECT_EQ(fake.videoPlays, 1);
    EXPECT_EQ(fake.sounds,
              QStringList{QString::fromStdString(caldrin::homeFile("Medias/Intro.wav"))});
}

TEST_F(SplashTest, CounterColoursAndOneHandOver)
{
    auto *s = new TFrmInicial;
    s->show();
    const QColor start = colour(s);
    struct Step
    {
        int value;
        QColor colour;
    };
    // Values must ascend because the loop below only moves forward. The colour changes on the tens
    // and holds between them (10 and 19 are both blue); 98 turns red before the next ten.
    const Step steps[] = {{9, start},     {10, Qt::blue}, {19, Qt::blue}, {20, Qt::red},
                          {30, Qt::blue}, {40, Qt::red},  {90, Qt::blue}, {97, Qt::blue},
                          {98, Qt::red},  {99, Qt::red}};
    for (const Step &step : steps) {
        // Control does not go back to the event loop here, so the active timer adds no ticks
        // between these direct calls.
        while (get<QProgressBar>(s, "Flash")->value() < step.value)
            s->TempoTimer();
        EXPECT_EQ(colour(s), step.colour) << "at " << step.value;
    }
    EXPECT_EQ(loginWindows(), 0);
    s->TempoTimer(); // 100
    EXPECT_EQ(loginWindows(), 1);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FALSE(get<QTimer>(s, "Tempo")->isActive());
    EXPECT_EQ(colour(s), QColor(Qt::red)); // keeps its last colour
    ASSERT_TRUE(shell::FrmLogin);
    EXPECT_EQ(shell::FrmLogin->windowModality(), Qt::ApplicationModal);

    // Late ticks after the hand-over must neither push the bar past 100 nor open a second login.
    for (int i = 0; i < 20; ++i)
        s->TempoTimer();
    EXPECT_EQ(get<QProgressBar>(s, "Flash")->value(), 100);
    EXPECT_EQ(loginWindows(), 1);
}

TEST_F(SplashTest, TheRunningTimerHandsOverOnceAfterAboutFourAndAHalfSeconds)
{
    auto *s = new TFrmInicial;
    s->show();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([] { return loginWindows() > 0; }, 10000));
    const qint64 elapsed = clock.elapsed();
    // 100 ticks of 45 ms make 4500 ms; the allowance of 200 lowers the bound to 4300.
    EXPECT_GE(elapsed, 100 * 45 - 200);
    settleEvents(300);
    EXPECT_EQ(loginWindows(), 1);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(SplashTest, MissingVideoStopsCreation)
{
    // Set before construction, because the constructor is what opens the video.
    fake.missingVideos << "CALDRIN.wmv";
    EXPECT_THROW(new TFrmInicial, std::runtime_error);
}
