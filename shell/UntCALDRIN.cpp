// The splash window.
#include "shell/UntCALDRIN.h"

#include "shell/Screens.h"
#include "shell/UntLogin.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace caldrin::shell {

// Runs the splash from its first showing to the login window. A 45 ms timer started in the
// constructor advances a counter, which recolours the credit line at set values and hands over at
// 100, after about 100 x 45 ms = 4.5 seconds of ticks. The hand-over hides the splash, which keeps
// existing, and opens a fresh login.
QPointer<TFrmInicial> FrmInicial;

TFrmInicial::TFrmInicial()
{
    setObjectName("FrmInicial");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(platform::applicationTitle());
    // Never freed: the splash stays hidden from the hand-over to the end.
    setHideOnClose(true);
    setCentered(true);
    setCursor(Qt::WaitCursor);
    setFixedSize(480, 384); // the 4:3 video and the credit line

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setCursor(Qt::WaitCursor);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Panel1, 1);

    // Below the video rather than over it: a video surface covers the widgets above it.
    Label1 = new QLabel("Sistema Desenvolvido por Lumetra", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    Label1->setAutoFillBackground(true);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0)); // silver
    pal.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(pal);
    Label1->setMinimumHeight(24);
    outer->addWidget(Label1);

    // Serves as the counter alone: hidden and in no layout, its value is what TempoTimer advances
    // and tests.
    Flash = new QProgressBar(this);
    Flash->setObjectName("Flash");
    Flash->setRange(0, 100);
    Flash->setValue(0);
    Flash->hide();

    MediaPlayer = platform::services().media->openVideo(mediaFile("CALDRIN.wmv"), Panel1);

    Tempo = new QTimer(this);
    Tempo->setObjectName("Tempo");
    Tempo->setInterval(45);
    on(Tempo, &QTimer::timeout, &TFrmInicial::TempoTimer);
    Tempo->start();

    FrmInicial = this;
}

TFrmInicial::~TFrmInicial() = default;

void TFrmInicial::FormShow()
{
    MediaPlayer->rewindAndPlay();
    platform::services().sound->play(mediaFile("Intro.wav"));
}

void TFrmInicial::TempoTimer()
{
    // A tick or direct call after the hand-over must not open a second login window.
    if (m_handedOver)
        return;
    Flash->setValue(std::min(Flash->value() + 1, 100));
    const int v = Flash->value();
    QPalette pal = Label1->palette();
    switch (v) {
    case 10:
    case 30:
    case 50:
    case 70:
    case 90:
        pal.setColor(QPalette::WindowText, Qt::blue);
        Label1->setPalette(pal);
        break;
    case 20:
    case 40:
    case 60:
    case 80:
    // The last red comes at 98, since 100 is taken by the hand-over; it shows for two ticks, about
    // 90 ms.
    case 98:
        pal.setColor(QPalette::WindowText, Qt::red);
        Label1->setPalette(pal);
        break;
    case 100:
        handOver();
        break;
    default:
        break;
    }
}

void TFrmInicial::handOver()
{
    // The flag and the stopped timer come before the login is shown, so no tick can arrive here
    // again while it is open.
    m_handedOver = true;
    Tempo->stop();
    hide();
    showFreshLogin();
}

} // namespace caldrin::shell
