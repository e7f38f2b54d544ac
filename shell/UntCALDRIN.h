// The splash window shown at start-up: the program's video, a credit line that changes colour
// and a counter that hands over to the login window at 100.
#pragma once

#include "platform/Platform.h"
#include "shell/Screen.h"

#include <QPointer>

#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

namespace caldrin::shell {

class TFrmInicial : public Screen
{
    Q_OBJECT
public:
    /// Opens the splash video; throws std::runtime_error when it is missing or unplayable.
    TFrmInicial();
    ~TFrmInicial() override;

    /// One step of the counter (the 45 ms timer's handler).
    void TempoTimer();

protected:
    void FormShow() override;

private:
    void handOver();
    std::unique_ptr<platform::VideoPlayer> MediaPlayer;

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *Flash = nullptr;
    QTimer *Tempo = nullptr;

    bool m_handedOver = false;
};

/// The splash instance of the run.
extern QPointer<TFrmInicial> FrmInicial;

} // namespace caldrin::shell
