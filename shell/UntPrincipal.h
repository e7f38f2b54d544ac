// The main window: the menu that opens every screen, the status bar with the operator and the
// clock, the company video, and the ways out of the program.
#pragma once

#include "platform/Platform.h"
#include "shell/Screen.h"

#include <QPointer>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace caldrin::shell {

class TFrmPrincipal : public Screen
{
    Q_OBJECT
public:
    /// Opens the company video; throws std::runtime_error when it is missing or unplayable.
    TFrmPrincipal();
    ~TFrmPrincipal() override;

    static constexpr int panelCount = 10;
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    /// The action of the menu named `name` (ConfSis, BackUp, ..., About).
    QAction *action(const QString &name) const;

    // Handlers of the actions and timers.
    void ConfSisExecute();
    void BackUpExecute();
    void LogoffExecute();
    void EncerrarSistemaExecute();
    void CadUsuExecute();
    void ParLegaisExecute();
    void ConsBaseDadosExecute();
    void AjudaExecute();
    void AboutExecute();
    void HoraTimer();
    void PrimeiroTempoTimer();

protected:
    void FormShow() override;
    void FormActivate() override;
    bool FormCloseQuery() override;

private:
    void buildMenu();
    void confirmExit();
    /// The access gate: true for level "AVANÇADO", else the refusal message.

    QMenuBar *BarradeMenu = nullptr;
    QLabel *Fundo = nullptr;
    QFrame *Panel1 = nullptr;
    QStatusBar *StatusBar = nullptr;
    QTimer *Hora = nullptr;
    QTimer *PrimeiroTempo = nullptr;
    std::unique_ptr<platform::VideoPlayer> MediaPlayer;
    QObject *Acoes = nullptr;
    QLabel *m_panels[panelCount] = {};
};

/// The main window of the run.
extern QPointer<TFrmPrincipal> FrmPrincipal;
/// The main window, created on first use (start-up creates it up front).
TFrmPrincipal *mainWindow();

} // namespace caldrin::shell
