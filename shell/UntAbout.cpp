// The About window.
#include "shell/UntAbout.h"

#include "shell/Screens.h"

#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace caldrin::shell {

// Plays the credits video and closes its window after 25 seconds. Activation starts the video and
// the timer together, the timeout asks for the close, and closing stops the timer so that no late
// tick reaches a hidden window.
QPointer<TFrmAbout> FrmAbout;

TFrmAbout::TFrmAbout()
{
    setObjectName("FrmAbout");
    setWindowTitle("About CALDRIN");
    setHideOnClose(true);
    setCentered(true);
    setFixedSize(480, 360); // the credits video is 4:3

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    MediaPlayer = platform::services().media->openVideo(mediaFile("Creditos.wmv"), Panel1);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(25000);
    on(Timer, &QTimer::timeout, &TFrmAbout::TimerTimer);

    FrmAbout = this;
}

TFrmAbout::~TFrmAbout() = default;

void TFrmAbout::FormActivate()
{
    MediaPlayer->play();
    Timer->start();
}

void TFrmAbout::TimerTimer()
{
    close();
}

void TFrmAbout::FormClose()
{
    Timer->stop();
}

TFrmAbout *aboutWindow()
{
    // The constructor stores itself in FrmAbout, so the result of new needs no variable here.
    if (!FrmAbout)
        new TFrmAbout;
    return FrmAbout;
}

} // namespace caldrin::shell
