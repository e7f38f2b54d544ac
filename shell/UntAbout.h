// The About window: the credits video for 25 seconds, then it hides itself.
#pragma once

#include "platform/Platform.h"
#include "shell/Screen.h"

#include <QPointer>

#include <memory>

class QFrame;
class QTimer;

namespace caldrin::shell {

class TFrmAbout : public Screen
{
    Q_OBJECT
public:
    /// Opens the credits video; throws std::runtime_error when it is missing or unplayable.
    TFrmAbout();
    ~TFrmAbout() override;

    void TimerTimer();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    std::unique_ptr<platform::VideoPlayer> MediaPlayer;

    QFrame *Panel1 = nullptr;
    QTimer *Timer = nullptr;
};

/// The About instance of the run.
extern QPointer<TFrmAbout> FrmAbout;
/// The About window, created on first use (start-up creates it up front).
TFrmAbout *aboutWindow();

} // namespace caldrin::shell
